// The member store: archive naming and the choice of the note archive, members found in any
// letter case (but tested exactly by ExistsInZip), mail names and folders, reads that create
// nothing and report failure only through their result, and names from outside that never
// leave their folder.
#include "notebook/MemberStore.h"
#include "platform/ArchiveLock.h"
#include "platform/Session.h"
#include "storage/ZipArchive.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace tessarin;
using namespace tessarin::MemberStore;

namespace
{

// QVERIFY in a helper only leaves the helper: the failure is recorded, but the calling test goes
// on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestMemberStore : public QObject
{
    Q_OBJECT
private:
    // A new one is made in init before each test function.
    std::unique_ptr<test::StagedFolder> m_home;
    // The signed-in user's data folder, ending in "/"; expected paths are built from it.
    QString m_data;

    QString app() const { return m_home->path(); }
    // Points the session at a user whose data folder is the default one or one of its own.
    void signIn(bool defaultFolder)
    {
        // "dat/" is the default data folder; "elsewhere/data/" is an own folder, which moves mail
        // archives and extracted mail, as the mail tests below expect.
        m_data = defaultFolder ? app() + QStringLiteral("dat/") : app() + QStringLiteral("elsewhere/data/");
        QVERIFY(QDir().mkpath(m_data));
        // The session is reset first, so nothing from a previous sign-in remains.
        session() = Session();
        session().CurUserName = QStringLiteral("张三");
        session().UserDataPath = m_data;
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<test::StagedFolder>(false);
        // Tests start with an own data folder; those that need the default call signIn(true).
        signIn(false);
    }

    void noteArchiveNumberFollowsTheSizeLimit_data()
    {
        QTest::addColumn<qint64>("firstSize"); // -1: no archive, -2: a file that cannot be opened
        QTest::addColumn<int>("expected");
        QTest::newRow("no note archive yet") << qint64(-1) << 1;
        QTest::newRow("archive 1 one byte short of 1 MiB") << qint64(1048575) << 1;
        // Exactly 1048576 bytes already counts as full, so number 2 is expected.
        QTest::newRow("archive 1 exactly 1 MiB") << qint64(1048576) << 2;
        QTest::newRow("archive 1 cannot be opened") << qint64(-2) << 2;
    }

    void noteArchiveNumberFollowsTheSizeLimit()
    {
        QFETCH(qint64, firstSize);
        QFETCH(int, expected);
        const QString first = archivePath(noteArchiveName(1));
        // A note archive is named user name + "Note" + number + ".gdb" and lives in the data
        // folder.
        QCOMPARE(first, m_data + QStringLiteral("张三Note1.gdb"));
        // A folder cannot be opened as an archive, and that too moves the choice to number 2.
        if (firstSize == -2) QVERIFY(QDir().mkpath(first)); // a folder in its place
        if (firstSize >= 0) writeFile(first, QByteArray(firstSize, 'x'));
        QCOMPARE(GetNoteFileNum(), expected);
    }

    void bodyReferenceNamesItsArchive_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("archived");
        QTest::addColumn<int>("number");
        QTest::newRow("archive 3") << QStringLiteral("@!@3") << true << 3;
        QTest::newRow("blanks around the number") << QStringLiteral("@!@ 12  ") << true << 12;
        // 0, negative or missing numbers all fall back to archive 1.
        QTest::newRow("marker followed by 0") << QStringLiteral("@!@0") << true << 1;
        QTest::newRow("marker followed by a negative number") << QStringLiteral("@!@-4") << true << 1;
        QTest::newRow("marker followed by no number") << QStringLiteral("@!@x") << true << 1;
        QTest::newRow("inline body of older data") << QStringLiteral("Meeting at 3") << false << 1;
    }

    void bodyReferenceNamesItsArchive()
    {
        QFETCH(QString, body);
        QFETCH(bool, archived);
        QFETCH(int, number);
        QCOMPARE(isArchivedBody(body), archived);
        if (archived) QCOMPARE(noteArchiveNumber(body), number);
        // A body reference is "@!@" followed by the number; a member is "note<n>.txt".
        QCOMPARE(noteBodyReference(7), QStringLiteral("@!@7"));
        QCOMPARE(noteMemberName(12), QStringLiteral("note12.txt"));
    }

    void membersAreFoundInAnyLetterCase()
    {
        const QString archive = noteArchiveName(1);
        QVERIFY(SaveToZip(archive, QStringLiteral("Note12.txt"), "{\\rtf1 first}").ok());
        QByteArray stream = "kept:";
        // Written as "Note12.txt" and read back as "note12.txt". The bytes are appended to what
        // the stream already holds.
        QVERIFY(LoadFromZip(archive, QStringLiteral("note12.txt"), &stream));
        QCOMPARE(stream, QByteArray("kept:{\\rtf1 first}")); // appended

        // Writing in another case replaces the one member.
        QBuffer source;
        source.setData("second");
        QVERIFY(source.open(QIODevice::ReadOnly));
        // Although the device is at position 3, the test expects the whole "second" in the member.
        source.seek(3);
        QVERIFY(StreamToZip(archive, QStringLiteral("NOTE12.TXT"), &source).ok());
        QStringList names;
        QVERIFY(ZipArchive::listMembers(archivePath(archive), &names).ok());
        // One member remains, still under the spelling it was first saved with.
        QCOMPARE(names, QStringList{QStringLiteral("Note12.txt")});
        stream.clear();
        QVERIFY(LoadFromZip(archive, QStringLiteral("note12.txt"), &stream));
        QCOMPARE(stream, QByteArray("second"));
    }

    void membersAreEncryptedWithTheAttachmentPassword()
    {
        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        // Reading with an outside unzip shows the members are encrypted in a form that tool can
        // read, using the password passed with -P while no keys.ini exists.
        if (unzip.isEmpty()) QSKIP("Info-ZIP unzip is not installed");
        QVERIFY(SaveToZip(noteArchiveName(2), QStringLiteral("note5.txt"), "body text").ok());
        QProcess p;
        p.start(unzip, {QStringLiteral("-P"), QStringLiteral("vexmarlictuon"), QStringLiteral("-p"),
                        archivePath(noteArchiveName(2)), QStringLiteral("note5.txt")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.readAllStandardOutput(), QByteArray("body text"));
        // The plain text must not appear anywhere in the archive bytes.
        QVERIFY(!readFile(archivePath(noteArchiveName(2))).contains("body text"));

        // Another attachment password in keys.ini: the member reads as absent.
        writeFile(app() + QStringLiteral("keys.ini"), "[General]\nAttachmentPassword=another\n");
        QByteArray stream;
        QVERIFY(!LoadFromZip(noteArchiveName(2), QStringLiteral("note5.txt"), &stream));
        QVERIFY(stream.isEmpty());
    }

    void existsInZipComparesExactly()
    {
        // With the default data folder, mail archives go to the program's "msg" folder as
        // "<name>.ezm".
        signIn(true);
        QVERIFY(SaveToZip(QStringLiteral("200503"), QStringLiteral("abc.htm"), "<p>mail</p>").ok());
        QVERIFY(QFile::exists(app() + QStringLiteral("msg/200503.ezm")));
        QVERIFY(ExistsInZip(QStringLiteral("200503"), QStringLiteral("abc.htm")));
        // ExistsInZip matches exactly, while LoadFromZip just below finds the same member in
        // another case.
        QVERIFY(!ExistsInZip(QStringLiteral("200503"), QStringLiteral("Abc.htm")));
        QByteArray stream;
        QVERIFY(LoadFromZip(QStringLiteral("200503"), QStringLiteral("Abc.htm"), &stream));
        QVERIFY(!ExistsInZip(QStringLiteral("200504"), QStringLiteral("abc.htm")));
    }

    void mailNamesComeFromTheMailRow_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("member");
        QTest::newRow("five letters between blanks")
            << QStringLiteral("  Hello ") << QStringLiteral("1410223352048.htm");
        QTest::newRow("Chinese title counts GBK bytes")
            << QStringLiteral("你好") << QStringLiteral("1410223342048.htm");
        QTest::newRow("empty title") << QString() << QStringLiteral("1410223302048.htm");
    }

    void mailNamesComeFromTheMailRow()
    {
        QFETCH(QString, title);
        QFETCH(QString, member);
        const QDateTime sent(QDate(2005, 3, 14), QTime(10, 22, 33));
        const MailNames names = MailZipNames(sent, title, 2048);
        // The archive is year and month of the send time.
        QCOMPARE(names.archive, QStringLiteral("200503"));
        QCOMPARE(names.member, member);
    }

    void mailArchivesLiveInTheirFolder_data()
    {
        QTest::addColumn<bool>("defaultFolder");
        QTest::newRow("default data folder: the program's msg folder") << true;
        QTest::newRow("own data folder: its msg folder") << false;
    }

    void mailArchivesLiveInTheirFolder()
    {
        QFETCH(bool, defaultFolder);
        signIn(defaultFolder);
        const QString folder =
            defaultFolder ? app() + QStringLiteral("msg/") : m_data + QStringLiteral("msg/");
        QCOMPARE(mailFolder(), folder);
        const QDateTime sent(QDate(2005, 3, 14), QTime(10, 22, 33));
        const MailNames names = MailZipNames(sent, QStringLiteral("Hello"), 2048);
        QVERIFY(SaveToZip(names.archive, names.member, "<html>body</html>").ok());
        QVERIFY(QFile::exists(folder + QStringLiteral("200503.ezm")));
        QByteArray stream = "old";
        // The title is trimmed here too, so " Hello " finds the member saved under "Hello". Unlike
        // LoadFromZip, the stream's old bytes are replaced.
        QVERIFY(LoadMailBody(&stream, 2048, QStringLiteral(" Hello "), sent));
        QCOMPARE(stream, QByteArray("<html>body</html>"));
        // Another row id names another member, so the load fails and the stream is emptied.
        QVERIFY(!LoadMailBody(&stream, 2049, QStringLiteral("Hello"), sent));
        QVERIFY(stream.isEmpty());
    }

    void readingAMissingArchiveCreatesNothing()
    {
        QByteArray stream = "unchanged";
        // On failure LoadFromZip leaves the stream as it was.
        QVERIFY(!LoadFromZip(noteArchiveName(4), QStringLiteral("note1.txt"), &stream));
        QCOMPARE(stream, QByteArray("unchanged"));
        QByteArray empty;
        QVERIFY(!ExistsInZip(noteArchiveName(4), QStringLiteral("note1.txt")));
        QByteArray buffer = "x";
        QVERIFY(!ExtractFromZip(noteArchiveName(4), QStringLiteral("note1.txt"), &buffer));
        QVERIFY(!LoadMailBody(&empty, 1, QStringLiteral("t"), QDateTime::currentDateTime()));
        QVERIFY(!QFile::exists(archivePath(noteArchiveName(4))));
        QVERIFY(!QFile::exists(m_data + QStringLiteral("note1.txt")));
        // The data folder stays empty: no archive is created and no extracted file is left behind.
        QVERIFY(QDir(m_data).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void extractWritesTheMemberAsAFile()
    {
        QVERIFY(SaveToZip(noteArchiveName(1), QStringLiteral("note3.txt"), "{\\rtf1 print me}").ok());
        QVERIFY(SaveToZip(noteArchiveName(1), QStringLiteral("note4.txt"), QByteArray()).ok());
        QByteArray buffer = "old";
        QString file;
        // The member is written into the data folder under its own name, and that path is returned
        // in file.
        QVERIFY(ExtractFromZip(noteArchiveName(1), QStringLiteral("note3.txt"), &buffer, &file));
        QCOMPARE(file, m_data + QStringLiteral("note3.txt"));
        QCOMPARE(readFile(file), QByteArray("{\\rtf1 print me}"));
        // An empty member still gives its (empty) file.
        QVERIFY(!ExtractFromZip(noteArchiveName(1), QStringLiteral("note4.txt"), &buffer, &file));
        QVERIFY(buffer.isEmpty());
        QVERIFY(QFile::exists(m_data + QStringLiteral("note4.txt")));

        // With the default data folder, mail is extracted to the program's "tmp" folder instead.
        signIn(true);
        QVERIFY(SaveToZip(QStringLiteral("200601"), QStringLiteral("0101010152.htm"), "mail").ok());
        QVERIFY(ExtractFromZip(QStringLiteral("200601"), QStringLiteral("0101010152.htm"), &buffer, &file));
        QCOMPARE(file, app() + QStringLiteral("tmp/0101010152.htm"));
    }

    void photosAreAddedAndDeleted()
    {
        const QString picture = app() + QStringLiteral("face.jpg");
        writeFile(picture, "JPEG bytes");
        const QString photos = QStringLiteral("张三Photo");
        QString member;
        // The photo member is named card name + file name. AddToZipFile and DelFromZip take the
        // archive name without ".gdb".
        QVERIFY(AddToZipFile(photos, picture, QStringLiteral("李四"), &member).ok());
        QCOMPARE(member, QStringLiteral("李四face.jpg"));
        QByteArray stream;
        QVERIFY(LoadFromZip(photos + QStringLiteral(".gdb"), member, &stream));
        QCOMPARE(stream, QByteArray("JPEG bytes"));
        // A card name with a separator still gives a member without a folder.
        QVERIFY(AddToZipFile(photos, picture, QStringLiteral("A/B\\C"), &member).ok());
        QCOMPARE(member, QStringLiteral("A_B_Cface.jpg"));
        // Deleting also finds the member in any letter case.
        QVERIFY(DelFromZip(photos, QStringLiteral("李四FACE.jpg")).ok());
        QVERIFY(!ExistsInZip(photos + QStringLiteral(".gdb"), QStringLiteral("李四face.jpg")));
        QVERIFY(ExistsInZip(photos + QStringLiteral(".gdb"), QStringLiteral("A_B_Cface.jpg")));
        // A source file that does not exist makes the add fail.
        QVERIFY(!AddToZipFile(photos, app() + QStringLiteral("missing.jpg"), QString()).ok());
    }

    void namesFromOutsideStayInTheirFolder_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("member");
        QTest::newRow("archive in a parent folder")
            << QStringLiteral("../evil.gdb") << QStringLiteral("note1.txt");
        QTest::newRow("absolute archive") << QStringLiteral("/tmp/evil.gdb") << QStringLiteral("note1.txt");
        QTest::newRow("mail archive with a folder")
            << QStringLiteral("..\\200503") << QStringLiteral("a.htm");
        QTest::newRow("member in a parent folder")
            << QStringLiteral("张三Note1.gdb") << QStringLiteral("../evil.txt");
        QTest::newRow("member with a backslash")
            << QStringLiteral("张三Note1.gdb") << QStringLiteral("..\\evil.txt");
        QTest::newRow("member named ..") << QStringLiteral("张三Note1.gdb") << QStringLiteral("..");
    }

    void namesFromOutsideStayInTheirFolder()
    {
        QFETCH(QString, archive);
        QFETCH(QString, member);
        // A valid note archive already exists, so each failure comes from the name and not from a
        // missing archive.
        QVERIFY(SaveToZip(noteArchiveName(1), QStringLiteral("note1.txt"), "body").ok());
        const Status status = SaveToZip(archive, member, "evil");
        QVERIFY(!status.ok());
        QVERIFY2(status.message().contains(QStringLiteral("may not name a folder")),
                 qPrintable(status.message()));
        QCOMPARE(ArchiveLock::depth(), 0); // released on the failing path
        QByteArray buffer;
        QVERIFY(!ExtractFromZip(archive, member, &buffer));
        // DelFromZip takes names without ".gdb", so "../evil.gdb" becomes "../evil".
        QVERIFY(!DelFromZip(archive.chopped(archive.endsWith(QStringLiteral(".gdb")) ? 4 : 0), member).ok());
        // Checks that no file appeared in the parent folders or at the absolute path these names
        // point to.
        QVERIFY(!QFile::exists(app() + QStringLiteral("elsewhere/evil.gdb")));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/evil.gdb")));
        QVERIFY(!QFile::exists(app() + QStringLiteral("elsewhere/evil.txt")));
        QVERIFY(!QFile::exists(app() + QStringLiteral("evil.txt")));
    }

    void damagedArchiveIsNeitherReadNorOverwritten()
    {
        const QString path = archivePath(noteArchiveName(1));
        // Begins with the ZIP local-file signature but stops after it.
        writeFile(path, "PK\x03\x04 this is not a whole archive");
        QByteArray stream;
        QVERIFY(!LoadFromZip(noteArchiveName(1), QStringLiteral("note1.txt"), &stream));
        QVERIFY(!ExistsInZip(noteArchiveName(1), QStringLiteral("note1.txt")));
        // A save must not replace the damaged file with a new archive; the bytes are compared
        // unchanged below.
        QVERIFY(!SaveToZip(noteArchiveName(1), QStringLiteral("note1.txt"), "new").ok());
        QCOMPARE(ArchiveLock::depth(), 0);
        QCOMPARE(readFile(path), QByteArray("PK\x03\x04 this is not a whole archive"));
    }
};

QTEST_MAIN(TestMemberStore)
#include "test_memberstore.moc"
