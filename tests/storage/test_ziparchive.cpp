// The archive container: members replaced one at a time, names without regard to case,
// damage refused without touching the file, and Info-ZIP reading and writing the same
// archives. Every test runs with and without a password.
#include "storage/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using namespace tessarin;

namespace
{

QByteArray readFile(const QString &path)
{
    // Empty on failure to open, like an absent file.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failure here is recorded and returns from this helper only; the calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Bytes that deflate compresses, and a few that it does not.
QByteArray sampleBytes(int size, char seed)
{
    // Every seventh byte jumps by i * 31, and the rest step through 13 values. With seed 'a', i =
    // 1 gives 'a' + 1, and i = 7 gives 'a' + 217, wrapped to a char.
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char(seed + (i % 7 == 0 ? i * 31 : i % 13)));
    return bytes;
}

int modeOf(const QString &path)
{
    struct stat info;
    // Keeps only the permission bits, including setuid, setgid and sticky; returns -1 when stat
    // fails.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

void ageFile(const QString &path, int seconds)
{
    // Access and modification times are both set that many seconds back.
    const time_t when = time(nullptr) - seconds;
    const struct utimbuf times {
        when, when
    };
    QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
}

#if defined(__SANITIZE_ADDRESS__)
// True when built with AddressSanitizer, detected by GCC's macro or by Clang's __has_feature.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

} // namespace

class TestZipArchive : public QObject
{
    Q_OBJECT
private:
    // One folder for all tests; init removes the archive so each test starts without one.
    QTemporaryDir m_dir;
    QString archive() const { return m_dir.filePath(QStringLiteral("store.gdb")); }
    QString password() const
    {
        QFETCH_GLOBAL(QString, password);
        return password;
    }

private Q_SLOTS:
    void initTestCase_data()
    {
        QTest::addColumn<QString>("password");
        // Every test runs once per row.
        QTest::newRow("with password") << QStringLiteral("kwortulbex");
        QTest::newRow("without password") << QString();
    }

    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(archive());
    }

    void absentArchiveAndMemberReadEmpty_data()
    {
        QTest::addColumn<bool>("zeroBytes");
        QTest::newRow("no file") << false;
        QTest::newRow("a file of zero bytes") << true;
    }

    // Both no file and a zero-byte file read as an archive with no members.
    void absentArchiveAndMemberReadEmpty()
    {
        QFETCH(bool, zeroBytes);
        if (zeroBytes) writeFile(archive(), QByteArray());
        // Preset to "x", so the test sees readMember clear its output rather than leave it as it
        // was.
        QByteArray bytes = "x";
        QVERIFY(ZipArchive::readMember(archive(), QStringLiteral("Task"), password(), &bytes));
        QVERIFY(bytes.isEmpty());
        QStringList names{QStringLiteral("x")};
        QVERIFY(ZipArchive::listMembers(archive(), &names));
        QVERIFY(names.isEmpty());

        // Once the archive exists, a name it does not hold still reads as empty, with success.
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("Task"), "abc", password()));
        bytes = "x";
        QVERIFY(ZipArchive::readMember(archive(), QStringLiteral("Notes"), password(), &bytes));
        QVERIFY(bytes.isEmpty());
    }

    void replacesOneMemberAndKeepsTheOthers()
    {
        const QByteArray a = sampleBytes(50000, 'a'), b = sampleBytes(3000, 'b'),
                         a2 = sampleBytes(70000, 'A');
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("Task"), a, password()));
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("User"), b, password()));
        // "task" is the member "Task": replaced in place, not added beside it.
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("task"), a2, password()));
        // A member of zero bytes is still a member and is listed.
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("Empty"), QByteArray(), password()));

        QStringList names;
        // The listing has User first: the replaced member comes after the member that was kept,
        // and Empty comes last.
        QVERIFY(ZipArchive::listMembers(archive(), &names));
        // The replaced member keeps the name the archive gave it.
        QCOMPARE(names,
                 (QStringList{QStringLiteral("User"), QStringLiteral("Task"), QStringLiteral("Empty")}));
        QByteArray bytes;
        // Names are read back without regard to case: "TASK" reads the member written as "Task"
        // and replaced as "task".
        QVERIFY(ZipArchive::readMember(archive(), QStringLiteral("TASK"), password(), &bytes));
        QCOMPARE(bytes, a2);
        QVERIFY(ZipArchive::readMember(archive(), QStringLiteral("user"), password(), &bytes));
        QCOMPARE(bytes, b);
        QVERIFY(ZipArchive::readMember(archive(), QStringLiteral("Empty"), password(), &bytes));
        QVERIFY(bytes.isEmpty());
        // Nothing but the archive is left in its folder (no temporary file).
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("store.gdb")});
    }

    void blankAndFolderNamesWriteNothing()
    {
        // Blank names succeed and write nothing, so no file is created.
        QVERIFY(ZipArchive::writeMember(archive(), QString(), "abc", password()));
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("  "), "abc", password()));
        QVERIFY(!QFile::exists(archive()));
        QByteArray bytes = "x";
        QVERIFY(ZipArchive::readMember(archive(), QStringLiteral(" "), password(), &bytes));
        QVERIFY(bytes.isEmpty());

        // Names containing ".." or a backslash are refused.
        QVERIFY(!ZipArchive::writeMember(archive(), QStringLiteral("../Task"), "abc", password()));
        QVERIFY(!ZipArchive::writeMember(archive(), QStringLiteral("dat\\Task"), "abc", password()));
        QVERIFY(!QFile::exists(archive()));
    }

    void deleteMember()
    {
        // deleteMember treats an absent name as success and matches "a" to "A". The file is
        // removed when its last member goes.
        QVERIFY(ZipArchive::writeMembers(archive(), {{QStringLiteral("A"), "1"}, {QStringLiteral("B"), "2"}},
                                         password()));
        QVERIFY(ZipArchive::deleteMember(archive(), QStringLiteral("absent")));
        QVERIFY(ZipArchive::deleteMember(archive(), QStringLiteral("a")));
        QStringList names;
        QVERIFY(ZipArchive::listMembers(archive(), &names));
        QCOMPARE(names, QStringList{QStringLiteral("B")});
        QVERIFY(ZipArchive::deleteMember(archive(), QStringLiteral("B")));
        QVERIFY(!QFile::exists(archive()));
    }

    void wrongPasswordIsAnError()
    {
        if (password().isEmpty()) QSKIP("an archive without a password reads with any password");
        const QByteArray content = sampleBytes(20000, 'w');
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("Task"), content, password()));
        // Traditional encryption checks only one byte of the password; trying many wrong ones
        // makes sure the ones that pass that check are caught by the CRC.
        for (int i = 0; i < 600; ++i) {
            QByteArray bytes;
            const Status s = ZipArchive::readMember(archive(), QStringLiteral("Task"),
                                                    QStringLiteral("wrong%1").arg(i), &bytes);
            QVERIFY2(!s, qPrintable(QString::number(i)));
            QVERIFY(bytes.isEmpty());
        }
        QByteArray bytes;
        // An empty password is also wrong for an encrypted member.
        QVERIFY(!ZipArchive::readMember(archive(), QStringLiteral("Task"), QString(), &bytes));
    }

    void damagedArchiveIsRefusedAndKept_data()
    {
        // For cut, -20 chops 20 bytes off the end, -2 keeps half, 0 replaces the archive with
        // text, and -1 keeps it whole. flipAt overwrites 64 bytes starting there.
        QTest::addColumn<int>("cut");    // keep this many bytes (-1: all)
        QTest::addColumn<int>("flipAt"); // overwrite bytes here (-1: none)
        QTest::newRow("truncated in the directory") << -20 << -1;
        QTest::newRow("truncated to half") << -2 << -1;
        QTest::newRow("not a zip file") << 0 << -1;
        QTest::newRow("member data overwritten") << -1 << 200;
    }

    void damagedArchiveIsRefusedAndKept()
    {
        QFETCH(int, cut);
        QFETCH(int, flipAt);
        const QByteArray content = sampleBytes(40000, 'd');
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("Task"), content, password()));
        QByteArray damaged = readFile(archive());
        if (cut == -2)
            damaged.truncate(damaged.size() / 2);
        else if (cut < -2)
            damaged.chop(-cut);
        else if (cut == 0)
            damaged = QByteArray("this is not an archive at all\n").repeated(40);
        if (flipAt >= 0) damaged.replace(flipAt, 64, QByteArray(64, '\x5a'));
        writeFile(archive(), damaged);

        QByteArray bytes;
        const Status read = ZipArchive::readMember(archive(), QStringLiteral("Task"), password(), &bytes);
        QVERIFY(!read);
        QVERIFY(!read.message().isEmpty());
        // The message must not contain the password of the first data row.
        QVERIFY(!read.message().contains(QStringLiteral("kwortulbex")));
        QVERIFY(bytes.isEmpty());
        // Only with the directory damaged must list, write and delete be refused; a damaged member
        // leaves the directory readable.
        if (flipAt < 0) {
            // The directory is unreadable: nothing may be written over the archive.
            QStringList names;
            QVERIFY(!ZipArchive::listMembers(archive(), &names));
            QVERIFY(!ZipArchive::writeMember(archive(), QStringLiteral("User"), "x", password()));
            QVERIFY(!ZipArchive::deleteMember(archive(), QStringLiteral("Task")));
        }
        // In every row, the file keeps exactly the damaged bytes.
        QCOMPARE(readFile(archive()), damaged);
    }

    // Bytes the directory does not account for make the archive damaged: an end record
    // appended after the real one would otherwise make it read as empty, and the next save
    // would write an archive without its members.
    void unaccountedBytesAreDamage_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // A 4-byte end-record signature and 18 zero bytes: 22 bytes, an end record with no comment
        // that counts zero members.
        const QByteArray emptyEnd = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
        QTest::newRow("an empty end record appended") << QByteArray() << emptyEnd;
        QTest::newRow("bytes appended") << QByteArray() << QByteArray("trailing bytes");
        QTest::newRow("bytes put in front") << QByteArray("leading bytes") << QByteArray();
        QTest::newRow("an empty archive with its members in front") << QByteArray() << emptyEnd;
    }

    void unaccountedBytesAreDamage()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QVERIFY(ZipArchive::writeMembers(
            archive(), {{QStringLiteral("Task"), sampleBytes(5000, 't')}, {QStringLiteral("User"), "u"}},
            password()));
        QByteArray bytes = readFile(archive());
        // For the last row, the real end record is cut off and the empty one appended. The archive
        // then says it holds nothing while member data stands in front of it.
        if (QByteArray(QTest::currentDataTag()).startsWith("an empty archive"))
            bytes.chop(22); // the members without their directory, then an empty one
        // before and after wrap the untouched archive bytes.
        const QByteArray damaged = before + bytes + after;
        writeFile(archive(), damaged);

        QByteArray read;
        const Status s = ZipArchive::readMember(archive(), QStringLiteral("Task"), password(), &read);
        QVERIFY(!s);
        // Every row must be refused as damaged and, after the failed write and delete, be left
        // byte for byte as it was.
        QVERIFY2(s.message().contains(QStringLiteral("damaged")), qPrintable(s.message()));
        QStringList names;
        QVERIFY(!ZipArchive::listMembers(archive(), &names));
        QVERIFY(!ZipArchive::writeMember(archive(), QStringLiteral("Task"), "new", password()));
        QVERIFY(!ZipArchive::deleteMember(archive(), QStringLiteral("User")));
        QCOMPARE(readFile(archive()), damaged);
    }

    // Members whose names differ only in letter case: a save would replace one and the next
    // load read the other.
    void caseTwinMembersAreDamage()
    {
        // "Tbsk" has the same length as "Task", so renaming it in place keeps every offset and
        // size in the archive valid.
        QVERIFY(ZipArchive::writeMembers(
            archive(), {{QStringLiteral("Task"), "one"}, {QStringLiteral("Tbsk"), "two"}}, password()));
        QByteArray bytes = readFile(archive());
        QCOMPARE(bytes.count("Tbsk"), 2); // the local header and the directory entry
        // Both copies become "TASK", so the directory holds Task and TASK.
        bytes.replace("Tbsk", "TASK");
        writeFile(archive(), bytes);

        QByteArray read;
        const Status s = ZipArchive::readMember(archive(), QStringLiteral("task"), password(), &read);
        QVERIFY(!s);
        QVERIFY2(s.message().contains(QStringLiteral("letter case")), qPrintable(s.message()));
        QVERIFY(!ZipArchive::writeMember(archive(), QStringLiteral("Task"), "new", password()));
        QCOMPARE(readFile(archive()), bytes);
    }

    void memberBeyondTheSizeLimitIsAnError()
    {
        // 2 MiB, twice the 1 MiB limit passed to the first read.
        const QByteArray content(2 << 20, 'z');
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("Big"), content, password()));
        QByteArray read;
        // The last argument limits the member's size. Without it, the same member reads whole.
        const Status s = ZipArchive::readMember(archive(), QStringLiteral("Big"), password(), &read, 1 << 20);
        QVERIFY(!s);
        QVERIFY2(s.message().contains(QStringLiteral("more than")), qPrintable(s.message()));
        QVERIFY(read.isEmpty());
        QVERIFY(ZipArchive::readMember(archive(), QStringLiteral("Big"), password(), &read));
        QCOMPARE(read.size(), content.size());
    }

    // Under a memory limit a member too big for the memory left is an error, not an abort.
    void memoryExhaustionIsAnError()
    {
        if (kSanitized) QSKIP("AddressSanitizer needs more address space than the limit leaves");
        if (!password().isEmpty()) QSKIP("once is enough");
        // 128 MiB of zeros takes little room in the archive but cannot be expanded within the 48
        // MiB of address space the child is left.
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("Big"), QByteArray(128 << 20, '\0'),
                                        password()));
        // The limit is set in a forked child, so it applies to that process alone. _exit ends the
        // child without running exit handlers.
        const pid_t child = fork();
        if (child == 0) {
            QFile statm(QStringLiteral("/proc/self/statm"));
            if (!statm.open(QIODevice::ReadOnly)) _exit(3);
            // The first field of statm is the program's size in pages. Multiplied by the page
            // size, it gives the address space already in use.
            const rlim_t used =
                rlim_t(statm.readAll().split(' ').first().toLongLong()) * rlim_t(getpagesize());
            const struct rlimit limit {
                used + (48 << 20), used + (48 << 20)
            };
            setrlimit(RLIMIT_AS, &limit);
            QByteArray read;
            const Status s = ZipArchive::readMember(archive(), QStringLiteral("Big"), password(), &read);
            // Exits with 0 only when the read failed with a message about memory; any other result
            // exits with 1.
            _exit(!s && s.message().contains(QStringLiteral("memory")) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // A child killed by a signal, such as an abort on a failed allocation, fails here instead
        // of passing.
        QVERIFY2(WIFEXITED(status), "the reading process was killed");
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // A save through a symbolic link replaces the archive it points to; the link stays.
    void saveFollowsASymbolicLink()
    {
        // The real archive lives in a subfolder, and archive() becomes a link to it.
        QDir(m_dir.path()).mkdir(QStringLiteral("real"));
        const QString real = m_dir.filePath(QStringLiteral("real/store.gdb"));
        QFile::remove(real);
        QVERIFY(ZipArchive::writeMember(real, QStringLiteral("Task"), "old", password()));
        QVERIFY(QFile::link(real, archive()));
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("User"), "added", password()));
        // The save left the link a link instead of replacing it with a file.
        QVERIFY(QFileInfo(archive()).isSymLink());
        QByteArray read;
        QVERIFY(ZipArchive::readMember(real, QStringLiteral("User"), password(), &read));
        QCOMPARE(read, QByteArray("added"));
        QVERIFY(ZipArchive::readMember(archive(), QStringLiteral("Task"), password(), &read));
        QCOMPARE(read, QByteArray("old"));
        // No temporary file is left beside the real archive.
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("real"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("store.gdb")});
    }

    // Archives hold passwords derived from file names: a new one is its owner's only; a
    // replaced one keeps the permissions it was given.
    void newArchiveIsPrivate()
    {
        // Under umask 022, a file created with mode 0666 gets 0644. The store's new archive must
        // get 0600.
        const mode_t old = umask(022);
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("Task"), "x", password()));
        QCOMPARE(modeOf(archive()), 0600);
        // Set to 0640 by hand; the next save replaces the file but must keep that mode.
        QVERIFY(QFile::setPermissions(archive(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("User"), "y", password()));
        QCOMPARE(modeOf(archive()), 0640);
        umask(old);
    }

    // Temporary files of killed saves go at the next save: exactly "<archive>.XXXXXX", and
    // only those nobody has written to for a while.
    void staleTemporaryFilesAreRemoved()
    {
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("Task"), "x", password()));
        // Stale names are "store.gdb." followed by six letters or digits, dated two hours back. Of
        // those kept, fresh1 matches but is new, abcdefg has seven characters, ab-def has a
        // hyphen, other.gdb belongs to another archive, and bak has three characters.
        const QStringList stale{QStringLiteral("store.gdb.a1B2c3"), QStringLiteral("store.gdb.ZZZZZZ")};
        const QStringList kept{QStringLiteral("store.gdb.fresh1"), QStringLiteral("store.gdb.abcdefg"),
                               QStringLiteral("store.gdb.ab-def"), QStringLiteral("other.gdb.a1B2c3"),
                               QStringLiteral("store.gdb.bak")};
        for (const QString &name : stale + kept) {
            writeFile(m_dir.filePath(name), "left over");
            if (name != QStringLiteral("store.gdb.fresh1")) ageFile(m_dir.filePath(name), 2 * 3600);
        }
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("User"), "y", password()));
        for (const QString &name : stale)
            QVERIFY2(!QFile::exists(m_dir.filePath(name)), qPrintable(name));
        for (const QString &name : kept) {
            QVERIFY2(QFile::exists(m_dir.filePath(name)), qPrintable(name));
            // Kept files are removed by hand so they do not stay for later tests.
            QFile::remove(m_dir.filePath(name));
        }
    }

    // The new archive reaches the disk before it is renamed over the old one, and the
    // folder after: a power loss leaves the old archive or the new one, never a short file.
    void saveFlushesAroundTheRename()
    {
        if (!password().isEmpty()) QSKIP("once is enough");
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("strace is not installed");
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("Task"), "x", password()));
        QProcess traced;
        // strace -f follows child processes too and logs only sync and rename calls, on its
        // standard error. The traced program is this test run with "--write", main's single save.
        traced.start(QStringLiteral("strace"),
                     {QStringLiteral("-f"), QStringLiteral("-e"),
                      QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2"),
                      QCoreApplication::applicationFilePath(), QStringLiteral("--write"), archive()});
        QVERIFY(traced.waitForFinished(60000));
        QCOMPARE(traced.exitCode(), 0);
        const QString log = QString::fromLocal8Bit(traced.readAllStandardError());
        const qsizetype rename =
            log.indexOf(QRegularExpression(QStringLiteral("rename\\w*\\(.*store\\.gdb")));
        QVERIFY2(rename > 0, qPrintable(log));
        // Only the order is checked: some fsync is logged before the rename and some after it.
        QVERIFY2(log.left(rename).contains(QStringLiteral("fsync(")), qPrintable(log));
        QVERIFY2(log.mid(rename).contains(QStringLiteral("fsync(")), qPrintable(log));
    }

    // Info-ZIP lists and extracts what the store writes, with the same password.
    void unzipReadsWhatTheStoreWrites()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed");
        const QByteArray a = sampleBytes(30000, 'u'), b = "short";
        QVERIFY(ZipArchive::writeMembers(
            archive(), {{QStringLiteral("Task"), a}, {QStringLiteral("sysdef"), b}}, password()));
        QProcess list;
        // -Z1 lists names one per line in archive order, so the order given to writeMembers must
        // be kept.
        list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive()});
        QVERIFY(list.waitForFinished());
        QCOMPARE(list.exitCode(), 0);
        QCOMPARE(list.readAllStandardOutput(), QByteArray("Task\nsysdef\n"));
        for (const auto &[name, content] :
             {qMakePair(QStringLiteral("Task"), a), qMakePair(QStringLiteral("sysdef"), b)}) {
            QProcess extract;
            // -p writes the member to standard output, and -P gives the password on the command
            // line.
            QStringList args{QStringLiteral("-p")};
            if (!password().isEmpty()) args << QStringLiteral("-P") << password();
            extract.start(QStringLiteral("unzip"), args << archive() << name);
            QVERIFY(extract.waitForFinished());
            QCOMPARE(extract.exitCode(), 0);
            QCOMPARE(extract.readAllStandardOutput(), content);
        }
    }

    // The store reads a member Info-ZIP wrote at the fastest level, and replacing another
    // member keeps Info-ZIP's member as it was.
    void storeReadsWhatZipWrites()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty()) QSKIP("zip is not installed");
        const QByteArray content = sampleBytes(25000, 'z');
        writeFile(m_dir.filePath(QStringLiteral("Notes")), content);
        QProcess zip;
        // Runs in the test folder, so the member is stored as "Notes", without a path.
        zip.setWorkingDirectory(m_dir.path());
        // -q makes zip quiet, -1 picks the fastest compression level, and -P encrypts with the
        // given password.
        QStringList args{QStringLiteral("-q"), QStringLiteral("-1")};
        if (!password().isEmpty()) args << QStringLiteral("-P") << password();
        zip.start(QStringLiteral("zip"), args << archive() << QStringLiteral("Notes"));
        QVERIFY(zip.waitForFinished());
        QCOMPARE(zip.exitCode(), 0);
        QFile::remove(m_dir.filePath(QStringLiteral("Notes")));

        QByteArray bytes;
        // Read back as "notes", matched without regard to case.
        QVERIFY(ZipArchive::readMember(archive(), QStringLiteral("notes"), password(), &bytes));
        QCOMPARE(bytes, content);
        // Replacing another member must leave zip's member readable with the same bytes.
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("Task"), "new", password()));
        QVERIFY(ZipArchive::readMember(archive(), QStringLiteral("Notes"), password(), &bytes));
        QCOMPARE(bytes, content);
    }
};

// The traced save in saveFlushesAroundTheRename runs through the "--write" path under strace, so
// its exit code is what that test checks.
int main(int argc, char **argv)
{
    // "--write ARCHIVE": one save, for the test that traces it.
    if (argc == 3 && qstrcmp(argv[1], "--write") == 0)
        return ZipArchive::writeMember(QFile::decodeName(argv[2]), QStringLiteral("User"), "traced",
                                       QString())
                   ? 0
                   : 1;
    QCoreApplication app(argc, argv);
    TestZipArchive t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_ziparchive.moc"
