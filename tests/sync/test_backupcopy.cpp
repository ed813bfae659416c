/*
 * Tests backing up one user's archive files and mail into a backup folder, where only changed
 * files are copied. It also tests restoring from such a folder, which keeps the files of before in
 * a dated folder so the restore can be undone or rolled back. Every test starts from an emptied
 * temporary folder that is also the program folder, with the clock fixed so names are predictable.
 * Files are written by hand and compared as wholes through contents(), which reads a folder and
 * its "msg" subfolder.
 */
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "support/TestSupport.h"
#include "sync/BackupCopy.h"
#include "sync/DataRestore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessarin;

namespace
{

// A failed QVERIFY returns only from this helper; the test is marked failed but its function keeps
// running.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing file reads as "<missing>", so a comparison tells it apart from an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A user's files as they lie in a folder, name -> bytes (subfolders as "msg/name").
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    // QDir::Files lists no folders, so only the top level and "msg" are read; other subfolders,
    // such as kept folders, are ignored.
    for (const QString &name : dir.entryList(QDir::Files))
        files.insert(name, readFile(folder + name));
    for (const QString &name : QDir(folder + "msg").entryList(QDir::Files))
        files.insert("msg/" + name, readFile(folder + "msg/" + name));
    return files;
}

} // namespace

class TestBackupCopy : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Each of these ends with '/', so file names are appended directly; m_mail lies inside m_data.
    QString m_data, m_mail, m_backup;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        setAppPath(m_dir.path()); // the archive lock's folder
        m_data = m_dir.path() + "/data/";
        m_mail = m_data + "msg/";
        m_backup = m_dir.path() + "/usb/backup/";
        // m_dir lives as long as the test object, so files left by earlier tests are wiped here.
        // This removes the directory itself, and the mkpath below creates it again along with
        // data/msg.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_mail);
        // A fixed time gives the kept folder a name the restore tests can check.
        Clock::set(QDateTime(QDate(2005, 3, 16), QTime(9, 30, 5)));
    }
    // Keeps the fixed time from reaching other tests.
    void cleanup() { Clock::reset(); }

    void copyIfSizeDiffers_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("destination"); // "" for none
        QTest::addColumn<int>("outcome");
        QTest::newRow("no destination") << QByteArray("abc") << QByteArray() << int(CopyOutcome::Copied);
        QTest::newRow("same bytes") << QByteArray("abc") << QByteArray("abc") << int(CopyOutcome::Unchanged);
        // Equal sizes still expect a copy, so the bytes are compared, not only the sizes.
        QTest::newRow("same size, other bytes")
            << QByteArray("abc") << QByteArray("abd") << int(CopyOutcome::Copied);
        QTest::newRow("other size") << QByteArray("abc") << QByteArray("ab") << int(CopyOutcome::Copied);
    }
    void copyIfSizeDiffers()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, destination);
        QFETCH(int, outcome);
        writeFile(m_data + "Tom.gdb", source);
        QDir().mkpath(m_backup);
        // An empty destination row means no backup file exists beforehand.
        if (!destination.isEmpty()) writeFile(m_backup + "Tom.gdb", destination);
        // Empty when there is no destination file yet.
        const QString before = test::writeStamp(m_backup + "Tom.gdb");

        QCOMPARE(int(CopyIfSizeDiffers(m_data + "Tom.gdb", m_backup + "Tom.gdb")), outcome);
        QCOMPARE(readFile(m_backup + "Tom.gdb"), source);
        // Unchanged must leave the file untouched, not rewritten with the same bytes, so inode and
        // mtime stay the same.
        if (outcome == int(CopyOutcome::Unchanged)) QCOMPARE(test::writeStamp(m_backup + "Tom.gdb"), before);
        // A missing source gives NoSource and creates nothing at the destination.
        QCOMPARE(int(CopyIfSizeDiffers(m_data + "Nobody.gdb", m_backup + "Nobody.gdb")),
                 int(CopyOutcome::NoSource));
        QVERIFY(!QFile::exists(m_backup + "Nobody.gdb"));
    }

    // Note archives are taken up to the first missing number; other users' files stay out.
    void backupCopiesOnlyWhatChanged()
    {
        writeFile(m_data + "Tom.gdb", "user");
        writeFile(m_data + "TomPhoto.gdb", "photo");
        writeFile(m_data + "TomNote1.gdb", "note 1");
        writeFile(m_data + "TomNote2.gdb", "note 2");
        writeFile(m_data + "TomNote4.gdb", "after a gap");
        writeFile(m_data + "Ann.gdb", "another user");
        writeFile(m_mail + "200501.ezm", "mail");
        // Arguments in the order user, data folder, mail folder, backup folder.
        const BackupRequest request{"Tom", m_data, m_mail, m_backup};

        BackupReport first = BackUpUserData(request);
        QVERIFY_OK(first.status);
        // Five files: the user, photo and note archives 1 and 2, plus the mail. Note 4 lies past
        // the missing 3, and Ann's file belongs to another user.
        QCOMPARE(first.copied, 5);
        QCOMPARE(contents(m_backup).keys(),
                 (QStringList{"Tom.gdb", "TomNote1.gdb", "TomNote2.gdb", "TomPhoto.gdb", "msg/200501.ezm"}));

        const BackupReport second = BackUpUserData(request);
        QVERIFY_OK(second.status);
        // Nothing changed since the first backup, so nothing is copied.
        QCOMPARE(second.copied, 0);

        // "note 2" and "note 3" are both 6 bytes, so only a byte comparison finds the change.
        writeFile(m_data + "TomNote2.gdb", "note 3"); // same size, new content
        QStringList shown;
        const BackupReport third = BackUpUserData(request, [&](const QString &file, int) { shown << file; });
        QCOMPARE(third.copied, 1);
        QCOMPARE(readFile(m_backup + "TomNote2.gdb"), QByteArray("note 3"));
        // Only one file is copied, yet Tom.gdb is reported first, so the callback reports files as
        // they are checked, not only those copied.
        QCOMPARE(shown.first(), QString("Tom.gdb"));

        const BackupReport withoutMail =
            BackUpUserData({"Tom", m_data, QString(), m_dir.path() + "/second/"});
        QVERIFY_OK(withoutMail.status);
        QVERIFY(!QFileInfo::exists(m_dir.path() + "/second/msg"));
    }

    void backupReportsFailures()
    {
        writeFile(m_data + "Tom.gdb", "user");
        // A file where the backup folder should be makes creating that folder fail.
        writeFile(m_dir.path() + "/usb/file", "a file where the folder should be");
        const BackupReport blocked = BackUpUserData({"Tom", m_data, m_mail, m_dir.path() + "/usb/file/"});
        QVERIFY(!blocked.status.ok());

        // A user without an archive has nothing to back up: no success is reported.
        const BackupReport empty = BackUpUserData({"Ann", m_data, m_mail, m_backup});
        // Ann.gdb is not present in this test's fresh folder.
        QVERIFY(!empty.status.ok());
    }

    // Note archives 1 and 2 come from the backup; 3 stays. The files of before are kept in a
    // dated folder, and restoring from it undoes the restore.
    void restoreKeepsThePreviousFilesAndCanBeUndone()
    {
        writeFile(m_backup + "Tom.gdb", "backup user");
        writeFile(m_backup + "TomNote1.gdb", "backup note 1");
        writeFile(m_backup + "TomNote2.gdb", "backup note 2");
        // The backup's mail lies under "Msg/" while the data side uses "msg/"; the restore is
        // expected to find it there.
        writeFile(m_backup + "Msg/200501.ezm", "backup mail");
        writeFile(m_data + "Tom.gdb", "current user");
        writeFile(m_data + "TomPhoto.gdb", "current photo");
        writeFile(m_data + "TomNote1.gdb", "current note 1");
        writeFile(m_data + "TomNote2.gdb", "current note 2");
        writeFile(m_data + "TomNote3.gdb", "current note 3");
        writeFile(m_mail + "200501.ezm", "current mail");
        // Snapshot of the data and mail files, compared later with the kept folder and with the
        // state after undo.
        const auto before = contents(m_data);

        DataRestore restore(m_backup, "Tom", m_data, m_mail);
        QList<int> steps;
        QVERIFY_OK(restore.run([&](const QString &, int percent) { steps << percent; }));
        // The callback's percents must come in exactly this sequence.
        QCOMPARE(steps, (QList<int>{5, 15, 15, 50, 100}));
        QCOMPARE(readFile(m_data + "Tom.gdb"), QByteArray("backup user"));
        QCOMPARE(readFile(m_data + "TomNote2.gdb"), QByteArray("backup note 2"));
        // Note 3 and the photo have no counterpart in the backup and stay as they were.
        QCOMPARE(readFile(m_data + "TomNote3.gdb"), QByteArray("current note 3"));
        QCOMPARE(readFile(m_data + "TomPhoto.gdb"), QByteArray("current photo"));
        QCOMPARE(readFile(m_mail + "200501.ezm"), QByteArray("backup mail"));
        QCOMPARE(restore.keptFolder(), m_data + "BeforeRestore-20050316-093005/");
        // The kept folder holds every file of before, also the photo and note 3 that the restore
        // did not replace, with the mail under "msg".
        QCOMPARE(contents(restore.keptFolder()), before);

        // The kept folder serves as the backup source, which puts back the earlier files.
        DataRestore undo(restore.keptFolder(), "Tom", m_data, m_mail);
        QVERIFY_OK(undo.run());
        // contents() ignores subfolders other than "msg", so the kept folders inside m_data do not
        // disturb this comparison.
        QCOMPARE(contents(m_data), before);
        // With the clock fixed, both restores run in the same second, so the second kept folder
        // needs a different name.
        QVERIFY2(undo.keptFolder() != restore.keptFolder(),
                 "a second restore in the same second keeps its own folder");
    }

    // The backup's second note archive cannot be read (here: a folder in its place): the
    // restore stops, and every file is as before, also the note archive it had added.
    void restoreThatFailsHalfWayPutsEverythingBack()
    {
        writeFile(m_backup + "Tom.gdb", "backup user");
        writeFile(m_backup + "TomNote1.gdb", "backup note 1");
        // A folder named like the archive cannot be read as a file.
        QDir().mkpath(m_backup + "TomNote2.gdb");
        writeFile(m_data + "Tom.gdb", "current user");
        // Only Tom.gdb exists here; note 1 does not exist yet.
        const auto before = contents(m_data);

        DataRestore restore(m_backup, "Tom", m_data, m_mail);
        const Status result = restore.run();
        QVERIFY(!result.ok());
        QVERIFY2(result.message().contains("TomNote2.gdb"), qPrintable(result.message()));
        // Nothing is left waiting to be put back.
        QVERIFY(!restore.putBackPending());
        // Note 1, added by the restore before it failed, must be gone again.
        QCOMPARE(contents(m_data), before);
        QVERIFY2(QDir(m_data).entryList({"BeforeRestore*"}, QDir::Dirs).isEmpty(),
                 "nothing to keep once all is back");
    }

    // A restored archive found unreadable afterwards is taken back by the caller.
    void rollBackAfterARestore()
    {
        // run() takes these bytes without complaint; the caller's later finding is shown by
        // calling rollBack() directly.
        writeFile(m_backup + "Tom.gdb", "damaged");
        writeFile(m_backup + "TomNote1.gdb", "backup note 1");
        writeFile(m_data + "Tom.gdb", "current user");
        const auto before = contents(m_data);

        DataRestore restore(m_backup, "Tom", m_data, m_mail);
        QVERIFY_OK(restore.run());
        QVERIFY_OK(restore.rollBack());
        QCOMPARE(contents(m_data), before);
    }

    void restoreRefusesAFolderWithoutTheUser()
    {
        writeFile(m_backup + "Ann.gdb", "another user");
        writeFile(m_data + "Tom.gdb", "current user");
        // The backup has no Tom.gdb, only another user's archive.
        QVERIFY(!DataRestore::holdsUser(m_backup, "Tom"));
        DataRestore restore(m_backup, "Tom", m_data, m_mail);
        QVERIFY(!restore.run().ok());
        QCOMPARE(readFile(m_data + "Tom.gdb"), QByteArray("current user"));
        // Only "msg" exists, so no kept folder was made before the refusal.
        QCOMPARE(QDir(m_data).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"msg"});
    }
};

// Runs with a non-GUI application object; this program does not use LockHolder, so main() has no
// runLockHolder check.
QTEST_GUILESS_MAIN(TestBackupCopy)
#include "test_backupcopy.moc"
