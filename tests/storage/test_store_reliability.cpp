// The store under faults, with real child processes (this program run again with an
// argument): a process killed in the middle of its saves, two processes saving at once, an
// archive or member that cannot be read, a read-only folder and a full disk. After each,
// the archive that was readable before still opens. Runs with and without a password.
#include "StoreFixture.h"

#include "platform/ArchiveLock.h"
#include "storage/MemberCodec.h"
#include "storage/ZipArchive.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <unistd.h>

using namespace tessarin;
using namespace tessarin::test;

namespace
{

// Rows written for each version in the kill test. storedVersion compares a member's record count
// with this, so a member left with any other count reads as broken (-1).
constexpr int kLoopRows = 1500;
// Rows written per save in the two-process test. They are checked against the record count in the
// same way.
constexpr int kMemberRows = 200;

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare equal in the byte-for-byte checks of the archive.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open writes nothing and reports nothing. The fault test that uses it then checks that
// the load of the archive fails.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

void say(const QString &line)
{
    // Each line is flushed at once because the parent reads this output through a pipe and then
    // kills the child with SIGKILL. A line still in the stdio buffer would be lost, and the
    // parent's record of completed saves would lag behind the archive, failing its check.
    fputs(qPrintable(line + u'\n'), stdout);
    fflush(stdout);
}

// Child: saves members A and B of <folder>/user.gdb over and over, each time with a new
// version, and says "A <version>" / "B <version>" after each completed save. Runs until killed.
int saveLoop(const QString &folder, const QString &password)
{
    // Opens the archive in the folder the parent passes, so child and parent work on the same
    // file.
    StoreFixture store(password, folder);
    auto a = store.table(QStringLiteral("A"), QStringLiteral("A"), versionedFields());
    auto b = store.table(QStringLiteral("B"), QStringLiteral("B"), versionedFields());
    if (!a->OpenTable() || !b->OpenTable()) return 1;
    // Starts one above the higher of the two stored versions, the same `start` the parent
    // computes. For example, A holding 4 and B holding 5 gives 6 to A, 6 to B, then 7 to A, and so
    // on. No save repeats a version a member already held.
    for (int version = std::max(versionOf(*a), versionOf(*b)) + 1;; ++version) {
        // A is saved before B for each version, so after a kill A may be one version ahead of B.
        for (TGnTbl *t : {a.get(), b.get()}) {
            // Any failure ends the child with 1. The parent then sees it no longer running and
            // fails, showing its standard error.
            if (!writeVersion(*t, kLoopRows, version) || !t->SaveTable()) return 1;
            // Printed only after SaveTable returned, so each reported version is one whose save
            // completed.
            say(QStringLiteral("%1 %2").arg(t->name()).arg(version));
        }
    }
}

// Child: waits until `startMs` (ms since the epoch), then saves member `name` `count` times.
int saveMember(const QString &folder, const QString &password, const QString &name, qint64 startMs, int count)
{
    // Opens the table before waiting, so the time spent opening does not delay the start of the
    // saves.
    StoreFixture store(password, folder);
    auto t = store.table(name, name, versionedFields());
    if (!t->OpenTable()) return 1;
    // Both children get the same startMs, so their saves begin together instead of one finishing
    // before the other has started.
    while (QDateTime::currentMSecsSinceEpoch() < startMs)
        QThread::msleep(1);
    // Versions run from 1 to count. After all saves succeed, the member holds version count, which
    // the parent compares with kSaves.
    for (int version = 1; version <= count; ++version) {
        if (!writeVersion(*t, kMemberRows, version)) return 1;
        if (const Status s = t->SaveTable(); !s) {
            // Written to standard output, where the parent shows it when the exit code is not 0.
            say(s.message());
            return 1;
        }
    }
    return 0;
}

// A small tmpfs mounted over a folder for the life of the object (needs root).
class Tmpfs
{
public:
    // Mounts with "-o size=<size>". m_mounted stays false when not running as root or when mount
    // fails, and the folder then stays an ordinary folder.
    Tmpfs(const QString &folder, const QString &size) : m_folder(folder)
    {
        m_mounted = run({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         QStringLiteral("size=") + size, QStringLiteral("tmpfs"), folder});
    }
    // Unmounts only what this object mounted, which discards whatever was written in the tmpfs.
    ~Tmpfs()
    {
        if (m_mounted) QProcess::execute(QStringLiteral("umount"), {m_folder});
    }
    bool mounted() const { return m_mounted; }
    // Remounts the same tmpfs read-only. Like run, it fails when not root.
    bool makeReadOnly() { return run({QStringLiteral("-o"), QStringLiteral("remount,ro"), m_folder}); }

private:
    static bool run(const QStringList &args)
    {
        // The effective user id check keeps non-root runs from calling mount at all, so both mount
        // and remount report false for them.
        return geteuid() == 0 && QProcess::execute(QStringLiteral("mount"), args) == 0;
    }
    QString m_folder;
    bool m_mounted = false;
};

} // namespace

class TestStoreReliability : public QObject
{
    Q_OBJECT
private:
    // Reads the current row of initTestCase_data, so every test runs once with a password and once
    // without.
    QString password() const
    {
        QFETCH_GLOBAL(QString, password);
        return password;
    }

    // The version member `name` holds, checking that it decodes, is whole and is of one
    // version: 0 for an absent member, -1 for a broken one.
    static int storedVersion(StoreFixture &store, const QString &name, int rows)
    {
        // Opens a new table object through the given fixture, so the result comes from what the
        // archive holds.
        auto t = store.table(name, name, versionedFields());
        const Status s = t->OpenTable();
        // A member that fails to open counts as broken: -1, with the reason logged.
        if (!s) {
            qWarning() << s.message();
            return -1;
        }
        if (t->RecordCount() == 0) return 0; // not saved yet
        // Any record count other than rows, such as what part of a save would leave, gives -1. A
        // full member gives the version versionOf reads from it.
        return t->RecordCount() == rows ? versionOf(*t) : -1;
    }

private Q_SLOTS:
    void initTestCase_data()
    {
        // Each test function runs once per row here.
        QTest::addColumn<QString>("password");
        QTest::newRow("with password") << QStringLiteral("tessarinuZS");
        QTest::newRow("without password") << QString();
    }

    // Every test must end with ArchiveLock::depth() back at 0, so a save or load that fails
    // part-way must still give up the lock it took.
    void cleanup() { QCOMPARE(ArchiveLock::depth(), 0); }

    // A process killed at a random moment of a loop of saves leaves every member whole,
    // holding what its last completed save wrote or what the interrupted one was writing.
    void killedInTheMiddleOfSavesLeavesEveryMemberWhole()
    {
        StoreFixture store(password());
        const QStringList names{QStringLiteral("A"), QStringLiteral("B")};
        // Holds the version read back from each member in the previous round. Both start at 0, as
        // for members not saved yet.
        QHash<QString, int> stored{{names[0], 0}, {names[1], 0}};
        // Twelve rounds, each with a new child killed at a new random moment, on the archive the
        // earlier rounds left behind.
        for (int round = 0; round < 12; ++round) {
            // The child writes version `start` first, then one more each time round its loop.
            const int start = std::max(stored[names[0]], stored[names[1]]) + 1;
            // Maps a member name to the last version the child reported as saved.
            QHash<QString, int> printed;
            // Parses lines such as "A 6". Later lines overwrite earlier ones, so printed ends with
            // the last completed save of each member.
            const auto readLines = [&](QProcess &child) {
                while (child.canReadLine()) {
                    const QList<QByteArray> parts = child.readLine().trimmed().split(' ');
                    printed[QString::fromLatin1(parts.value(0))] = parts.value(1).toInt();
                }
            };
            QProcess child;
            // Runs this test program again; main sends "--save-loop" to saveLoop.
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--save-loop"), store.dir.path(), password()});
            QVERIFY(child.waitForStarted());
            // Wait for the first completed save of the round, then kill during a later one.
            QVERIFY(child.waitForReadyRead(20000));
            QElapsedTimer sinceFirst;
            sinceFirst.start();
            // bounded(150) gives 0 to 149, so the kill comes 10 to 159 ms after the first line
            // arrived.
            const int killAfter = 10 + int(QRandomGenerator::global()->bounded(150));
            while (sinceFirst.elapsed() < killAfter) {
                // A child that stopped early fails the test here, showing what it wrote to
                // standard error.
                QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
                // Short waits keep collecting lines while the time runs out, so printed stays
                // current up to the kill.
                child.waitForReadyRead(5);
                readLines(child);
            }
            ::kill(pid_t(child.processId()), SIGKILL);
            // Lines the child wrote before dying are still readable, so readLines collects them
            // after it has finished.
            QVERIFY(child.waitForFinished());
            readLines(child);

            for (const QString &member : names) {
                // A member the child reported may hold its last reported version, or the next one
                // if the kill came during that save: printed A = 7 allows 7 or 8. A member never
                // reported, such as B when only A's first save completed, may hold what it held
                // before the round or start: stored B = 5 and start = 6 allow 5 or 6.
                const QList<int> allowed = printed.contains(member)
                                               ? QList<int>{printed[member], printed[member] + 1}
                                               : QList<int>{stored[member], start};
                // A new fixture over the same folder for each check, opened after the child is
                // gone.
                StoreFixture reader(password(), store.dir.path());
                const int version = storedVersion(reader, member, kLoopRows);
                QVERIFY2(allowed.contains(version),
                         qPrintable(QStringLiteral("round %1, member %2: version %3")
                                        .arg(QString::number(round), member, QString::number(version))));
                // The version read becomes the base for the next round's start and allowed values.
                stored[member] = version;
            }
        }
    }

    void twoProcessesSavingDifferentMembersBothKeepTheirs()
    {
        StoreFixture store(password());
        constexpr int kSaves = 15;
        // Both children start saving 1.5 s from now, leaving that time for both to launch and open
        // their table.
        const qint64 start = QDateTime::currentMSecsSinceEpoch() + 1500;
        QProcess one, two;
        // Two copies of this program, through main's "--save-member", save members One and Two of
        // the same archive at the same time.
        for (const auto &[child, name] :
             {qMakePair(&one, QStringLiteral("One")), qMakePair(&two, QStringLiteral("Two"))})
            child->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--save-member"), store.dir.path(), password(), name,
                          QString::number(start), QString::number(kSaves)});
        for (QProcess *child : {&one, &two}) {
            // On a non-zero exit, saveMember's status message is in standard output and is shown.
            QVERIFY(child->waitForFinished(60000));
            QVERIFY2(child->exitCode() == 0, child->readAllStandardOutput().constData());
        }
        // Each member must hold its own last version with all its rows. If one process saved the
        // archive without the other's latest save, that member would be left below kSaves.
        QCOMPARE(storedVersion(store, QStringLiteral("One"), kMemberRows), kSaves);
        QCOMPARE(storedVersion(store, QStringLiteral("Two"), kMemberRows), kSaves);
    }

    void unreadableMemberIsNeverSavedOver_data()
    {
        // Names the damage applied to the archive or to member Task before Task is opened again.
        QTest::addColumn<QString>("fault");
        QTest::newRow("truncated archive") << QStringLiteral("truncate");
        QTest::newRow("not an archive") << QStringLiteral("garbage");
        QTest::newRow("wrong password") << QStringLiteral("password");
        QTest::newRow("member is not a table image") << QStringLiteral("not image");
        QTest::newRow("member image damaged") << QStringLiteral("damaged image");
    }

    void unreadableMemberIsNeverSavedOver()
    {
        QFETCH(QString, fault);
        // Without a password any password reads the archive, so a wrong one makes no fault.
        if (fault == QLatin1String("password") && password().isEmpty())
            QSKIP("an archive without a password reads with any password");
        StoreFixture store(password());
        const QString archive = store.db.archivePath();
        {
            // Inside a scope so these tables are gone before the damage is applied and Task is
            // opened again.
            auto task = store.table(QStringLiteral("Task"), QStringLiteral("Task"), versionedFields());
            auto other = store.table(QStringLiteral("Other"), QStringLiteral("Other"), versionedFields());
            QVERIFY(task->OpenTable());
            QVERIFY(other->OpenTable());
            QVERIFY(writeVersion(*task, 30, 1));
            QVERIFY(writeVersion(*other, 30, 1));
            QVERIFY(task->SaveTable());
            QVERIFY(other->SaveTable());
        }
        QByteArray member;
        // Task's member bytes as written, kept to build the damaged image from.
        QVERIFY(ZipArchive::readMember(archive, QStringLiteral("Task"), password(), &member));
        // truncate keeps the first two thirds of the archive, and garbage replaces it with 5000
        // bytes. password opens it with a different password. not image writes a readable member
        // holding one line of text. damaged image keeps the member's first 1024 bytes and
        // overwrites the rest.
        if (fault == QLatin1String("truncate"))
            writeFile(archive, readFile(archive).left(int(QFileInfo(archive).size() * 2 / 3)));
        else if (fault == QLatin1String("garbage"))
            writeFile(archive, QByteArray(5000, '\x13'));
        else if (fault == QLatin1String("password"))
            store.db.password = QStringLiteral("not the password");
        else if (fault == QLatin1String("not image"))
            QVERIFY(ZipArchive::writeMember(archive, QStringLiteral("Task"), "Key,Value\n", password()));
        else
            QVERIFY(ZipArchive::writeMember(archive, QStringLiteral("Task"),
                                            member.left(1024) + QByteArray(member.size() - 1024, '\x7f'),
                                            password()));
        // The archive after the damage; nothing below may change these bytes.
        const QByteArray before = readFile(archive);

        auto task = store.table(QStringLiteral("Task"), QStringLiteral("Task"), versionedFields());
        const Status load = task->OpenTable();
        QVERIFY(!load);
        // The message names TGnTbl::maxAttempts, so the load tried that many times before failing.
        QVERIFY2(load.message().contains(QStringLiteral("%1 attempts").arg(TGnTbl::maxAttempts)),
                 qPrintable(load.message()));
        // Neither the password the archive was written with nor the one tried may appear in the
        // message.
        for (const QString &secret : {password(), store.db.password}) {
            if (!secret.isEmpty()) QVERIFY(!load.message().contains(secret));
        }
        // loadFailed marks the table whose load failed. The steps below show that its save and
        // close are then refused.
        QVERIFY(task->loadFailed());
        QCOMPARE(ArchiveLock::depth(), 0);

        // The empty table in memory must not replace the member, by a save or by closing.
        QVERIFY(writeVersion(*task, 1, 2));
        QVERIFY(!task->SaveTable());
        QVERIFY(!task->CloseTable());
        QCOMPARE(readFile(archive), before);

        // Other tables of a readable archive are still saved.
        if (fault == QLatin1String("not image") || fault == QLatin1String("damaged image")) {
            auto other = store.table(QStringLiteral("Other"), QStringLiteral("Other"), versionedFields());
            QVERIFY(other->OpenTable());
            QVERIFY(writeVersion(*other, 30, 2));
            QVERIFY(other->SaveTable());
            // Other now holds version 2 with its 30 rows.
            QCOMPARE(storedVersion(store, QStringLiteral("Other"), 30), 2);
        }
    }

    void readOnlyFolderKeepsTheArchive()
    {
        StoreFixture store(password());
        const QString folder = store.dir.filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(folder));
        // As root, the tmpfs is remounted read-only. As another user, the permission bits of the
        // folder are enough, and mounted() is false.
        Tmpfs tmpfs(folder, QStringLiteral("1m"));
        // Root ignores permission bits, so without a mount the save could not be made to fail.
        if (geteuid() == 0 && !tmpfs.mounted())
            QSKIP("running as root without mount: a read-only folder cannot be made");
        StoreFixture inFolder(password(), folder);
        auto t = inFolder.table(QStringLiteral("Task"), QStringLiteral("Task"), versionedFields());
        QVERIFY(t->OpenTable());
        QVERIFY(writeVersion(*t, 20, 1));
        QVERIFY(t->SaveTable());
        const QByteArray before = readFile(inFolder.db.archivePath());

        // Either way, creating or renaming a file in the folder must now fail.
        if (tmpfs.mounted())
            QVERIFY(tmpfs.makeReadOnly());
        else
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(writeVersion(*t, 20, 2));
        const Status s = t->SaveTable();
        // Permissions are restored before any check below. A failing QVERIFY returns at once, and
        // the temporary folder could then not be emptied.
        if (!tmpfs.mounted())
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!s);
        QCOMPARE(ArchiveLock::depth(), 0);
        QCOMPARE(readFile(inFolder.db.archivePath()), before);
        // The member still reads as version 1 with its 20 rows.
        QCOMPARE(storedVersion(inFolder, QStringLiteral("Task"), 20), 1);
    }

    void fullDiskKeepsTheArchiveAndLeavesNoTemporaryFile()
    {
        StoreFixture store(password());
        const QString folder = store.dir.filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(folder));
        // 64 KiB leaves room for the small Task archive but not for the picture below.
        Tmpfs tmpfs(folder, QStringLiteral("64k"));
        if (!tmpfs.mounted()) QSKIP("a small disk needs root and mount");
        StoreFixture inFolder(password(), folder);
        auto task = inFolder.table(QStringLiteral("Task"), QStringLiteral("Task"), versionedFields());
        QVERIFY(task->OpenTable());
        QVERIFY(writeVersion(*task, 20, 1));
        QVERIFY(task->SaveTable());
        const QByteArray before = readFile(inFolder.db.archivePath());

        auto photo = inFolder.table(QStringLiteral("Photo"), QStringLiteral("Photo"),
                                    {field(QStringLiteral("Data"), FieldKind::Picture)});
        QVERIFY(photo->OpenTable());
        // 200 KiB of random words, which compression cannot shrink, so the archive with this
        // member is larger than the 64 KiB disk. fillRange writes 51200 quint32 values.
        QByteArray noise(200 * 1024, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        QVERIFY(appendRow(*photo, {{QStringLiteral("Data"), noise}}));
        // The save fails for lack of room, and the lock must be given up again.
        QVERIFY(!photo->SaveTable());
        QCOMPARE(ArchiveLock::depth(), 0);
        QCOMPARE(readFile(inFolder.db.archivePath()), before);
        // Only the archive is left in the folder, so no partly written temporary file remains.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("user.gdb")});

        // The disk has room again for what fits.
        QVERIFY(writeVersion(*task, 20, 2));
        // The failed save's space was freed, so the smaller Task member saves again.
        QVERIFY(task->SaveTable());
        QCOMPARE(storedVersion(inFolder, QStringLiteral("Task"), 20), 2);
    }

    // While another process holds the lock a save waits, timers keep running, and the save
    // completes once the lock is free.
    void saveWaitsForTheLockAndKeepsEventsRunning()
    {
        StoreFixture store(password());
        auto t = store.table(QStringLiteral("Task"), QStringLiteral("Task"), versionedFields());
        QVERIFY(t->OpenTable());
        QVERIFY(writeVersion(*t, 5, 1));
        // A separate process that takes the archive lock; holds() is true once it has it.
        test::LockHolder holder;
        QVERIFY(holder.holds());

        // Counts timer ticks while this process has not taken the lock, which shows that the save
        // is still waiting.
        int ticksWhileWaiting = 0;
        bool released = false;
        QTimer timer;
        // The timer fires while SaveTable is running, so the save runs the event loop while it
        // waits. On the third waiting tick, the holder is told to let go.
        connect(&timer, &QTimer::timeout, this, [&] {
            if (ArchiveLock::depth() == 0 && ++ticksWhileWaiting == 3) {
                holder.release();
                released = true;
            }
        });
        timer.start(20);
        // Returns only after the lock was released and the save was done.
        QVERIFY(t->SaveTable());
        timer.stop();
        QVERIFY(released); // saved only after the holder was told to let go
        // The holder process must then have exited.
        QVERIFY(holder.waitForExit());
        QCOMPARE(storedVersion(store, QStringLiteral("Task"), 5), 1);
    }
};

int main(int argc, char **argv)
{
    // Checked before QCoreApplication is made. A run as lock holder ends here with 0.
    if (test::runLockHolder(argc, argv)) return 0;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // An empty password is still passed as its own argument, so a save-loop child always has 4
    // arguments and a save-member child has 7.
    if (args.size() == 4 && args[1] == QLatin1String("--save-loop")) return saveLoop(args[2], args[3]);
    if (args.size() == 7 && args[1] == QLatin1String("--save-member"))
        return saveMember(args[2], args[3], args[4], args[5].toLongLong(), args[6].toInt());
    // Any other arguments run the tests.
    TestStoreReliability t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_store_reliability.moc"
