// The archive container: members replaced one at a time, names without regard to case,
// damage refused without touching the file, and Info-ZIP reading and writing the same
// archives. Every test runs with and without a password.
#include "storage/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tessarin;

namespace
{

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Bytes that deflate compresses, and a few that it does not.
QByteArray sampleBytes(int size, char seed)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char(seed + (i % 7 == 0 ? i * 31 : i % 13)));
    return bytes;
}

} // namespace

class TestZipArchive : public QObject
{
    Q_OBJECT
private:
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

    void absentArchiveAndMemberReadEmpty()
    {
        QFETCH(bool, zeroBytes);
        if (zeroBytes) writeFile(archive(), QByteArray());
        QByteArray bytes = "x";
        QVERIFY(ZipArchive::readMember(archive(), QStringLiteral("Task"), password(), &bytes));
        QVERIFY(bytes.isEmpty());
        QStringList names{QStringLiteral("x")};
        QVERIFY(ZipArchive::listMembers(archive(), &names));
        QVERIFY(names.isEmpty());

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
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("Empty"), QByteArray(), password()));

        QStringList names;
        QVERIFY(ZipArchive::listMembers(archive(), &names));
        // The replaced member keeps the name the archive gave it.
        QCOMPARE(names,
                 (QStringList{QStringLiteral("User"), QStringLiteral("Task"), QStringLiteral("Empty")}));
        QByteArray bytes;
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
        QVERIFY(ZipArchive::writeMember(archive(), QString(), "abc", password()));
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("  "), "abc", password()));
        QVERIFY(!QFile::exists(archive()));
        QByteArray bytes = "x";
        QVERIFY(ZipArchive::readMember(archive(), QStringLiteral(" "), password(), &bytes));
        QVERIFY(bytes.isEmpty());

        QVERIFY(!ZipArchive::writeMember(archive(), QStringLiteral("../Task"), "abc", password()));
        QVERIFY(!ZipArchive::writeMember(archive(), QStringLiteral("dat\\Task"), "abc", password()));
        QVERIFY(!QFile::exists(archive()));
    }

    void deleteMember()
    {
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
        QVERIFY(!ZipArchive::readMember(archive(), QStringLiteral("Task"), QString(), &bytes));
    }

    void damagedArchiveIsRefusedAndKept_data()
    {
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
        QVERIFY(!read.message().contains(QStringLiteral("kwortulbex")));
        QVERIFY(bytes.isEmpty());
        if (flipAt < 0) {
            // The directory is unreadable: nothing may be written over the archive.
            QStringList names;
            QVERIFY(!ZipArchive::listMembers(archive(), &names));
            QVERIFY(!ZipArchive::writeMember(archive(), QStringLiteral("User"), "x", password()));
            QVERIFY(!ZipArchive::deleteMember(archive(), QStringLiteral("Task")));
        }
        QCOMPARE(readFile(archive()), damaged);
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
        list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive()});
        QVERIFY(list.waitForFinished());
        QCOMPARE(list.exitCode(), 0);
        QCOMPARE(list.readAllStandardOutput(), QByteArray("Task\nsysdef\n"));
        for (const auto &[name, content] :
             {qMakePair(QStringLiteral("Task"), a), qMakePair(QStringLiteral("sysdef"), b)}) {
            QProcess extract;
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
        zip.setWorkingDirectory(m_dir.path());
        QStringList args{QStringLiteral("-q"), QStringLiteral("-1")};
        if (!password().isEmpty()) args << QStringLiteral("-P") << password();
        zip.start(QStringLiteral("zip"), args << archive() << QStringLiteral("Notes"));
        QVERIFY(zip.waitForFinished());
        QCOMPARE(zip.exitCode(), 0);
        QFile::remove(m_dir.filePath(QStringLiteral("Notes")));

        QByteArray bytes;
        QVERIFY(ZipArchive::readMember(archive(), QStringLiteral("notes"), password(), &bytes));
        QCOMPARE(bytes, content);
        QVERIFY(ZipArchive::writeMember(archive(), QStringLiteral("Task"), "new", password()));
        QVERIFY(ZipArchive::readMember(archive(), QStringLiteral("Notes"), password(), &bytes));
        QCOMPARE(bytes, content);
    }
};

QTEST_GUILESS_MAIN(TestZipArchive)
#include "test_ziparchive.moc"
