/*
 * Drives StartUp through its start, run and shutDown paths against staged program folders, and
 * swaps the login, new-user and error windows for hooks that record what they were asked. Helpers
 * write configuration and user archives the way creating a user does. Other helpers read back
 * registered names, the stored language and folder snapshots, so each test can compare disk state
 * before and after. Before every test the clock is pinned to a Wednesday and the global session is
 * reset, so weekday copies land in dat/Day3 and nothing carries over between tests. The last test
 * starts the staged program twice as real processes.
 */
#include "app/LastUser.h"
#include "app/MAIN.h"
#include "app/NewUser.h"
#include "app/StartUp.h"
#include "app/UserDb.h"
#include "platform/Clock.h"
#include "platform/Pinyin.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/Keys.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"
#include "ui/Messages.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace tessarin;

namespace
{

// 2005-03-16 was a Wednesday.
const QDateTime kWednesday(QDate(2005, 3, 16), QTime(9, 0));

// Parent folders are made first, so a test can drop a file into dat/, msg/ or a user's own folder
// before any of them exists; if the file cannot be opened, nothing is written and nothing is
// reported.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(content);
}

// A file that cannot be opened reads as an empty array, so a comparison against a missing file
// fails on its content instead of stopping the test.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Registers a user in the program folder's configuration archive and starts the user's
// archive with its password row, as creating a user does. `folder` empty means dat/.
void addUser(const QString &app, const QString &name, const QString &password,
             const QString &folder = QString())
{
    Tdm m;
    m.setProgramFolder(app);
    QVERIFY_OK(m.Users.OpenTable());
    QVERIFY_OK(m.Users.Append());
    m.Users.FieldByName("UserName").setValue(name);
    // Every user added here is marked as default; the tests never depend on which one is.
    m.Users.FieldByName("IsDefault").setValue(true);
    m.Users.FieldByName("DatabasePath").setValue(folder);
    QVERIFY_OK(m.Users.Post());
    QVERIFY_OK(m.Users.CloseTable());

    // A given folder has no trailing slash, so one is appended: with app "/s/" an empty folder
    // gives "/s/dat/", and "/s/elsewhere" gives "/s/elsewhere/".
    const QString data = folder.isEmpty() ? app + "dat/" : folder + "/";
    QDir().mkpath(data);
    m.UserDB.DatabaseFile = data + name;
    // The archive password is the key prefix followed by the pinyin initials of the user name;
    // pointAtUser and the SelectUserDb test use the same derivation.
    m.UserDB.password = Keys::userPrefix() + PinyinInitials(name);
    QVERIFY_OK(m.User.OpenTable());
    QVERIFY_OK(m.User.Append());
    // The password row is found by this fixed UserName value, not by the user's own name;
    // test_userdb compares the same field with passwordRowName().
    m.User.FieldByName("UserName").setValue("超级密码");
    // The password is stored as given here, and an empty string means the user has none, as in the
    // "Tom=" rows of signIn.
    m.User.FieldByName("password").setValue(password);
    QVERIFY_OK(m.User.Post());
    QVERIFY_OK(m.User.CloseTable());
}

QStringList registeredUsers(const QString &app)
{
    Tdm m;
    m.setProgramFolder(app);
    QStringList names;
    // A table that cannot be opened yields one marker entry, so comparing it with an expected list
    // fails visibly instead of matching an empty list.
    if (!m.Users.OpenTable()) return {"<unreadable>"};
    // Names come back in table order, which the tests expect to be registration order, for example
    // Tom, Bob, Carl.
    for (m.Users.First(); !m.Users.Eof(); m.Users.Next())
        names.append(m.Users.FieldByName("UserName").AsString());
    return names;
}

// A Tdm over one user's archive in dat/.
void pointAtUser(Tdm &m, const QString &app, const QString &name)
{
    m.setProgramFolder(app);
    // Unlike addUser, the archive is always looked for in dat/, so this suits only users
    // registered without a folder of their own.
    m.UserDB.DatabaseFile = app + "dat/" + name;
    m.UserDB.password = Keys::userPrefix() + PinyinInitials(name);
}

// The installation's "language" setting as stored.
QString storedLanguageSetting(const QString &app)
{
    Tdm m;
    m.setProgramFolder(app);
    // A missing table or row gives a marker that no language name equals, so the comparison with
    // session().LangName fails.
    if (!m.sysdef.OpenTable() || !m.sysdef.Locate("FldName", "language")) return "<missing>";
    return m.sysdef.FieldByName("FldSVal").AsString();
}

// Every file under a folder with its size and time of change.
QStringList snapshot(const QString &folder)
{
    QStringList files;
    // Folders are listed as well as files, so a new empty folder also changes the snapshot.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Each entry holds path, size and modification time in milliseconds, so rewriting a file
        // with the same bytes still changes the snapshot.
        files.append(QStringLiteral("%1 %2 %3")
                         .arg(it.filePath())
                         .arg(it.fileInfo().size())
                         .arg(it.fileInfo().lastModified().toMSecsSinceEpoch()));
    }
    // Sorting makes two snapshots comparable whatever order the iterator visits entries in.
    files.sort();
    return files;
}

} // namespace

// Each test builds its own StartUp over a fresh StagedFolder; the members below hold what the
// hooks saw and are cleared in init.
class TestStartUp : public QObject
{
    Q_OBJECT

    // Records what the windows of other modules were asked to do.
    int m_newUserCalls = 0;
    // The names passed to the last login window, in the order StartUp offered them.
    QStringList m_loginOffered;
    bool m_loginShown = false;
    QStringList m_errors;

    // Must be called before start(). The login hook declines, so start() returns false whenever a
    // login would be needed. The new-user hook returns an empty name, as if the window were
    // closed, and errors are collected instead of shown.
    void watch(StartUp &s)
    {
        s.hooks.loginWindow = [this](const QStringList &names) {
            m_loginShown = true;
            m_loginOffered = names;
            return false;
        };
        s.hooks.newUserWindow = [this] {
            ++m_newUserCalls;
            return QString();
        };
        s.hooks.reportError = [this](const QString &message) { m_errors.append(message); };
    }

private Q_SLOTS:
    void init()
    {
        Clock::set(kWednesday);
        // The session is global state that start() fills in; resetting it keeps the previous
        // test's signed-in user and language from leaking in.
        session() = Session();
        m_newUserCalls = 0;
        m_loginOffered.clear();
        m_loginShown = false;
        m_errors.clear();
    }
    // Later tests, and the real processes of secondCopyQuitsSilently, see the real time again.
    void cleanup() { Clock::reset(); }

    void firstStartAsksForAUser()
    {
        // An empty staged folder has no registered users, so start() goes straight to the new-user
        // window instead of login.
        test::StagedFolder folder;
        StartUp s({});
        watch(s);
        QVERIFY2(!s.start(), "closing the new-user window without a name ends the program");
        QCOMPARE(m_newUserCalls, 1);
        QVERIFY(!m_loginShown);
        QVERIFY(m_errors.isEmpty());
        // The Wednesday weekday folder is made even though nobody was created, so the copies are
        // made before the user question.
        QVERIFY(QDir(folder.path() + "dat/Day3").exists());
    }

    void firstUserSignsInOrIsNamedAtLogin_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("no password: signed in") << QString();
        QTest::newRow("password: asked for it, name filled in") << QStringLiteral("pw");
    }
    void firstUserSignsInOrIsNamedAtLogin()
    {
        QFETCH(QString, password);
        test::StagedFolder folder;
        StartUp s({});
        watch(s);
        QString offeredName;
        // Replaces the login hook set by watch to capture which name is remembered at the moment
        // login opens.
        s.hooks.loginWindow = [&](const QStringList &) {
            m_loginShown = true;
            offeredName = lastUserName();
            return false;
        };
        // Plays the new-user window through the shared data module: registers Ann, saves Users,
        // then starts Ann's archive with its password row. Each step runs only if the previous one
        // succeeded, and a failure returns an empty name, which start() treats like a closed
        // window.
        s.hooks.newUserWindow = [&] {
            Tdm &m = dm();
            Status made = m.Users.Append();
            m.Users.FieldByName("UserName").setValue("Ann");
            if (made) made = m.Users.Post();
            if (made) made = m.Users.SaveTable();
            pointAtUser(m, folder.path(), "Ann");
            if (made) made = m.User.OpenTable();
            if (made) made = m.User.Append();
            m.User.FieldByName("UserName").setValue("超级密码");
            if (!password.isEmpty()) m.User.FieldByName("password").setValue(password);
            if (made) made = m.User.Post();
            if (made) made = m.User.CloseTable();
            return made ? QStringLiteral("Ann") : QString();
        };
        // With a password, start() asks at login and the hook declines; the login must open with
        // the new user's name already remembered.
        if (!password.isEmpty()) {
            QVERIFY(!s.start());
            QCOMPARE(offeredName, QStringLiteral("Ann"));
            return;
        }
        QVERIFY(s.start());
        QVERIFY(!m_loginShown);
        QCOMPARE(session().CurUserName, QStringLiteral("Ann"));
        QVERIFY(s.mainWindow()->isVisible());
        // The first start stores the session's language as the installation setting.
        QCOMPARE(storedLanguageSetting(folder.path()), session().LangName);
        // The new user's address book opens with a column for every shipped definition.
        Tdm &m = *s.dataModule();
        QVERIFY(m.AddrBook.Active());
        QVERIFY(m.AddrFld.RecordCount() > 0);
        QCOMPARE(m.AddrBook.Fields().size(), m.AddrFld.RecordCount());
    }

    void signIn_data()
    {
        // Each entry reads "name=password", and nothing after "=" means no password.
        QTest::addColumn<QStringList>("users"); // name=password
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("signedIn"); // "" when the login window is needed
        // Someone is signed in without the login window only when the single registered user has
        // no password, or when a quiet start remembers a registered name spelt exactly.
        QTest::newRow("one user without password") << QStringList{"Tom="} << false << ""
                                                   << "Tom";
        QTest::newRow("one user with password") << QStringList{"Tom=secret"} << false << ""
                                                << "";
        QTest::newRow("two users without password") << QStringList{"Tom=", "Ann="} << false << ""
                                                    << "";
        QTest::newRow("quiet start, remembered user") << QStringList{"Tom=secret", "Ann=x"} << true << "Ann"
                                                      << "Ann";
        QTest::newRow("quiet start, name not registered")
            << QStringList{"Tom=secret", "Ann=x"} << true << "Bob"
            << "";
        // A remembered name alone does not sign in; it takes the -quiet argument as well.
        QTest::newRow("remembered name, not quiet") << QStringList{"Tom=secret", "Ann=x"} << false << "Ann"
                                                    << "";
        // The remembered name is matched with its letter case, so "ann" does not sign in Ann.
        QTest::newRow("remembered name in other case") << QStringList{"Tom=secret", "Ann=x"} << true << "ann"
                                                       << "";
    }
    void signIn()
    {
        QFETCH(QStringList, users);
        QFETCH(bool, quiet);
        QFETCH(QString, remembered);
        QFETCH(QString, signedIn);
        test::StagedFolder folder;
        for (const QString &u : users)
            addUser(folder.path(), u.section('=', 0, 0), u.section('=', 1));
        rememberUserName(remembered);

        // With "-quiet", the signed-in user's main window stays hidden and the session is marked
        // as hidden in the tray.
        StartUp s(quiet ? QStringList{"-quiet"} : QStringList{});
        watch(s);
        // start() returns true exactly when someone was signed in; otherwise the login hook ran
        // and declined.
        QCOMPARE(s.start(), !signedIn.isEmpty());
        QCOMPARE(m_loginShown, signedIn.isEmpty());
        QCOMPARE(session().CurUserName, signedIn);
        if (!signedIn.isEmpty()) {
            QCOMPARE(s.mainWindow()->isVisible(), !quiet);
            QCOMPARE(session().HiddenInTray, quiet);
            QCOMPARE(session().UserDataPath, folder.path() + "dat/");
        } else {
            // The login offers every registered user, since all of them have archives here.
            QCOMPARE(m_loginOffered.size(), users.size());
        }
        QCOMPARE(m_newUserCalls, 0);
    }

    // A user archive that cannot be opened lets nobody in without asking.
    void unreadableUserArchiveAsksForLogin()
    {
        test::StagedFolder folder;
        addUser(folder.path(), "Tom", "");
        // Tom has no password, but his archive is replaced by bytes that are no archive; start()
        // must ask at login instead of signing him in, and must leave the file as it was.
        writeFile(folder.path() + "dat/Tom.gdb", "not an archive");
        StartUp s({});
        watch(s);
        QVERIFY(!s.start());
        QVERIFY(m_loginShown);
        QCOMPARE(readFile(folder.path() + "dat/Tom.gdb"), QByteArray("not an archive"));
    }

    void userWithoutArchiveIsRemovedForGood()
    {
        test::StagedFolder folder;
        addUser(folder.path(), "Tom", "secret");
        addUser(folder.path(), "Ann", "");
        addUser(folder.path(), "Bob", "x");
        // Ann stays registered but loses her archive, which start() treats as a user to remove.
        QFile::remove(folder.path() + "dat/Ann.gdb");
        {
            StartUp s({});
            watch(s);
            QVERIFY(!s.start());
            // Offered last registered first, without Ann.
            QCOMPARE(m_loginOffered, (QStringList{"Bob", "Tom"}));
        }
        // The registry keeps the remaining rows in their old order.
        QCOMPARE(registeredUsers(folder.path()), (QStringList{"Tom", "Bob"}));

        // The archive coming back does not register the user again.
        addUser(folder.path(), "Carl", "");
        // Ann.gdb comes back as a copy of Carl's archive, yet the next start must not register Ann
        // again.
        QFile::copy(folder.path() + "dat/Carl.gdb", folder.path() + "dat/Ann.gdb");
        StartUp again({});
        watch(again);
        // The result does not matter here; only the registry is checked afterwards.
        again.start();
        QCOMPARE(registeredUsers(folder.path()), (QStringList{"Tom", "Bob", "Carl"}));
    }

    // Users registered under names that cannot name files (made before names were checked)
    // are left alone: not offered, not signed in, no file of theirs touched, and reported.
    void unusableUserNamesAreLeftAloneAndReported()
    {
        test::StagedFolder folder;
        const QString app = folder.path();
        addUser(app, "Tom", "");
        {
            Tdm m;
            m.setProgramFolder(app);
            QVERIFY_OK(m.Users.OpenTable());
            // Written straight into Users, past the name check CreateUser applies: "public"
            // matches the reference archive, and the other contains a slash that reaches into a
            // weekday folder.
            for (const char *name : {"public", "day3/Tessarin"}) {
                QVERIFY_OK(m.Users.Append());
                m.Users.FieldByName("UserName").setValue(QString::fromUtf8(name));
                QVERIFY_OK(m.Users.Post());
            }
            QVERIFY_OK(m.Users.CloseTable());
        }
        // The reference archive's bytes, to prove start-up leaves it untouched.
        const QByteArray reference = readFile(app + "dat/public.gdb");
        QStringList shown;
        // Message boxes are answered with Ok and their text recorded instead of shown.
        setMessageBoxHook([&shown](QMessageBox &box) {
            shown << box.text();
            return int(QMessageBox::Ok);
        });
        {
            StartUp s({});
            watch(s);
            QVERIFY(!s.start());
            QCOMPARE(m_loginOffered, QStringList{"Tom"});
        }
        setMessageBoxHook({});
        // One message names both unusable users.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains("public") && shown.first().contains("day3/Tessarin"),
                 qPrintable(shown.first()));
        QCOMPARE(readFile(app + "dat/public.gdb"), reference);
        // No weekday copy is made for the "public" user.
        QVERIFY(!QFile::exists(app + "dat/Day3/public.gdb"));
        // The unusable rows stay registered; they are only skipped.
        QCOMPARE(registeredUsers(app), (QStringList{"Tom", "public", "day3/Tessarin"}));
        // The folders the start made for data and its copies are their owner's only.
        for (const char *made : {"tmp", "dat/Day3"})
            QCOMPARE(int(QFile::permissions(app + made) & 0x7077), 0x7000); // owner rwx, nobody else
    }

    void damagedConfigurationIsReportedAndKept()
    {
        test::StagedFolder folder;
        // The configuration archive is replaced by a file that cannot be read as one.
        writeFile(folder.path() + "Tessarin.gdb", "PK\x03\x04 damaged");
        {
            StartUp s({});
            watch(s);
            QVERIFY(!s.start());
            // Exactly one error, naming the Users table; no new user is asked for, so a damaged
            // configuration is not taken for a first start.
            QCOMPARE(m_errors.size(), 1);
            QVERIFY2(m_errors.first().contains("Users"), qPrintable(m_errors.first()));
            QCOMPARE(m_newUserCalls, 0);
        }
        QCOMPARE(readFile(folder.path() + "Tessarin.gdb"), QByteArray("PK\x03\x04 damaged"));
    }

    void weekdayCopiesAndOldFileNames()
    {
        test::StagedFolder folder;
        const QString app = folder.path();
        const QString elsewhere = app + "elsewhere";
        // Tom is registered with a folder of his own, "elsewhere", outside dat/.
        addUser(app, "Tom", "secret", elsewhere);
        const QString home = elsewhere + "/";
        // Files under the old names must be renamed: the photo archive and numbered note archives,
        // from his own folder and from dat/. TomNote4 follows a gap at 3 and must not be carried
        // over.
        writeFile(home + "Tom照片.gdb", "photo");
        writeFile(home + "Tom笔记1.gdb", "note 1");
        writeFile(app + "dat/Tom笔记2.gdb", "note 2");
        writeFile(app + "dat/TomNote4.gdb", "beyond the first gap");
        // Mail left in the program's msg/ must reach the user's own msg/ folder.
        writeFile(app + "msg/200501.ezm", "mail");
        QDir().mkpath(home + "msg"); // made by the user's first sign-in

        StartUp s({});
        watch(s);
        s.start();

        // The configuration's weekday copy is in dat/Day3 and lists Tom.
        QCOMPARE(registeredUsers(app + "dat/Day3/"), QStringList{"Tom"});
        QCOMPARE(readFile(home + "TomPhoto.gdb"), QByteArray("photo"));
        QCOMPARE(readFile(home + "TomNote1.gdb"), QByteArray("note 1"));
        QCOMPARE(readFile(app + "dat/TomNote2.gdb"), QByteArray("note 2"));
        // The note from dat/ ends up under its new name both in dat/ and in Tom's own folder.
        QCOMPARE(readFile(home + "TomNote2.gdb"), QByteArray("note 2"));
        QVERIFY(!QFile::exists(home + "Tom照片.gdb"));
        QVERIFY(!QFile::exists(home + "Tom笔记1.gdb"));
        QVERIFY(!QFile::exists(app + "dat/Tom笔记2.gdb"));
        QVERIFY2(!QFile::exists(home + "TomNote4.gdb"), "note archives stop at the first gap");
        // The weekday copy of Tom's folder holds his archive and the renamed archives, without
        // TomNote4.
        QCOMPARE(QDir(home + "Day3").entryList(QDir::Files),
                 (QStringList{"Tom.gdb", "TomNote1.gdb", "TomNote2.gdb", "TomPhoto.gdb"}));
        QCOMPARE(readFile(home + "msg/200501.ezm"), QByteArray("mail"));
    }

    // Old mail tables move into their new members only when every row arrives.
    void migrations_data()
    {
        QTest::addColumn<bool>("oldHasAllColumns");
        QTest::newRow("rows add up") << true;
        QTest::newRow("old table lacks a column") << false;
    }
    void migrations()
    {
        QFETCH(bool, oldHasAllColumns);
        test::StagedFolder folder;
        addUser(folder.path(), "Tom", "");
        {
            Tdm m;
            pointAtUser(m, folder.path(), "Tom");
            QVERIFY_OK(m.MailAcnt.OpenTable());
            QVERIFY_OK(m.MailAcnt.Append());
            m.MailAcnt.FieldByName("AcntName").setValue("new@example.com");
            QVERIFY_OK(m.MailAcnt.Post());
            // Dropping the last field definition before the first open makes the old table lack
            // the dispname column.
            if (!oldHasAllColumns) m.OldMailAcnt.FieldDefinitions.removeLast(); // dispname
            QVERIFY_OK(m.OldMailAcnt.OpenTable());
            // Two old rows plus one new row: when every row moves, MailAcnt has 3 and the old
            // table 0; otherwise nothing moves, leaving 1 and 2.
            for (const char *name : {"a@example.com", "b@example.com"}) {
                QVERIFY_OK(m.OldMailAcnt.Append());
                m.OldMailAcnt.FieldByName("AcntName").setValue(name);
                QVERIFY_OK(m.OldMailAcnt.Post());
            }
        }
        StartUp s({});
        watch(s);
        QVERIFY(s.start());
        QCOMPARE(dm().MailAcnt.RecordCount(), oldHasAllColumns ? 3 : 1);
        // After start, MailList is sorted by RecvTime and shows only rows that are not deleted.
        QCOMPARE(dm().MailList.IndexFieldNames(), QStringLiteral("RecvTime"));
        QVERIFY(dm().MailList.Filtered());
        QCOMPARE(dm().MailList.Filter(), QStringLiteral("not deleted"));
        // shutDown writes the archive, so the fresh Tdm below reads what the migration left on
        // disk.
        QVERIFY_OK(s.shutDown());

        Tdm m;
        pointAtUser(m, folder.path(), "Tom");
        QVERIFY_OK(m.MailAcnt.OpenTable());
        QVERIFY_OK(m.OldMailAcnt.OpenTable());
        QCOMPARE(m.MailAcnt.RecordCount(), oldHasAllColumns ? 3 : 1);
        QCOMPARE(m.OldMailAcnt.RecordCount(), oldHasAllColumns ? 0 : 2);
    }

    // Signing in again, changing nothing and leaving writes no archive: the configuration
    // and the user's archive keep the very files the first run left.
    void aStartThatChangesNothingWritesNothing()
    {
        test::StagedFolder folder;
        addUser(folder.path(), "Tom", "");
        {
            StartUp first({});
            watch(first);
            QVERIFY(first.start());
            QVERIFY_OK(first.shutDown());
        }
        const QString config = folder.path() + "Tessarin.gdb";
        const QString user = folder.path() + "dat/Tom.gdb";
        // The write stamps are taken after the first run's shutdown; equal stamps after the second
        // run mean neither archive was written again.
        const QString configWritten = test::writeStamp(config);
        const QString userWritten = test::writeStamp(user);
        QVERIFY(!configWritten.isEmpty());
        QVERIFY(!userWritten.isEmpty());
        {
            StartUp again({});
            watch(again);
            QVERIFY(again.start());
            // The address book is still opened on the second start; opening alone must not write.
            QVERIFY(dm().AddrBook.Active());
            QVERIFY_OK(again.shutDown());
        }
        QCOMPARE(test::writeStamp(config), configWritten);
        QCOMPARE(test::writeStamp(user), userWritten);
    }

    void exitWritesOpenTables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        // Covers a table CloseDb closes, another table of the user's archive, and a table of the
        // configuration archive.
        QTest::newRow("closed by CloseDb") << "Task"
                                           << "TaskDesc";
        QTest::newRow("another user table") << "Favorite"
                                            << "Title";
        QTest::newRow("configuration table") << "Users"
                                             << "UserName";
    }
    void exitWritesOpenTables()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        test::StagedFolder folder;
        addUser(folder.path(), "Tom", "");
        int rows = 0;
        {
            StartUp s({});
            watch(s);
            QVERIFY(s.start());
            TGnTbl &t = *dm().table(table);
            QVERIFY_OK(t.OpenTable());
            // The expected count after exit is the current rows plus the one being appended.
            rows = t.RecordCount() + 1;
            QVERIFY_OK(t.Append());
            QVERIFY(t.FieldByName(field).setValue(QStringLiteral("Bob")));
            // Left in insert state: the exit posts it.
        }
        Tdm m;
        pointAtUser(m, folder.path(), "Tom");
        // For Users, setProgramFolder in pointAtUser is what leads to the configuration archive.
        TGnTbl &t = *m.table(table);
        QVERIFY_OK(t.OpenTable());
        QCOMPARE(t.RecordCount(), rows);
    }

    // Exit chosen as soon as the main window shows, while start-up still runs: the program
    // ends instead of waiting in a message loop that nothing would end.
    void exitDuringStartUpEndsTheProgram()
    {
        test::StagedFolder folder;
        addUser(folder.path(), "Tom", "");
        StartUp s({});
        watch(s);
        // The real main-window hooks are installed so the window has an Exit action to trigger.
        installMainWindowHooks(s.hooks);
        // Runs inside start() after the main window is visible, so Exit is chosen before start-up
        // has finished.
        s.hooks.buildAddressBook = [&s] {
            QVERIFY(s.mainWindow()->isVisible());
            qobject_cast<TMainForm *>(s.mainWindow())->action("mnExit")->trigger();
        };
        // If run() waited in a loop that nothing ends, this timer ends it with 99 after 20
        // seconds, failing the comparison with 0.
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(99); }); // a loop nothing ends
        QCOMPARE(s.run(), 0);
    }

    // The program touches only its own folders: files in the working folder named like
    // tables stay through start-up, new users, a change of user and exit.
    void workingFolderIsLeftAlone()
    {
        test::StagedFolder folder;
        QTemporaryDir work;
        // Files named like the tables, placed in the working folder, would be hit by any table
        // opened by a relative name.
        const QStringList names{"Users",    "User",     "Task",     "AddrBook", "sysdef",
                                "NoteBook", "NoteGrp",  "UAddrFld", "AddrFld",  "SubInfo",
                                "IoItem",   "MailAcnt", "ComMail",  "Favorite"};
        for (const QString &name : names)
            writeFile(work.filePath(name), name.toUtf8());
        const QString previous = QDir::currentPath();
        // The working folder becomes the temporary folder, so a relative path would resolve among
        // these files.
        QDir::setCurrent(work.path());

        StartUp s({});
        watch(s);
        s.hooks.newUserWindow = [&] {
            // The new-user window is played by CreateUser, which makes Ann in dat/.
            return CreateUser("Ann", "", folder.path() + "dat/").ok() ? QStringLiteral("Ann") : QString();
        };
        QVERIFY(s.start());
        QVERIFY_OK(CreateUser("Bob", "", folder.path() + "dat/"));
        // A change of user is simulated: close the tables, set the session user, point the
        // database at Ann and open her User table.
        QVERIFY_OK(dm().CloseDb()); // a change of user closes the tables and selects the other
        session().CurUserName = "Ann";
        SelectUserDb("Ann");
        QVERIFY_OK(dm().User.OpenTable());
        QVERIFY_OK(s.shutDown());
        QDir::setCurrent(previous);

        // No file was added to or removed from the working folder, and each keeps its own content.
        QCOMPARE(QDir(work.path()).entryList(QDir::Files, QDir::Name).size(), names.size());
        for (const QString &name : names)
            QCOMPARE(readFile(work.filePath(name)), name.toUtf8());
        QCOMPARE(registeredUsers(folder.path()), (QStringList{"Ann", "Bob"}));
    }

    // Real processes: a second copy started while one runs ends at once, shows nothing
    // and changes nothing.
    void secondCopyQuitsSilently()
    {
        // The staged program is found through an environment variable; without it the test is
        // skipped.
        const QString program = qEnvironmentVariable("TESSARIN_STAGE_DIR") + "/tessarin";
        if (!QFile::exists(program)) QSKIP("the program is not staged");
        // The child processes run on the real clock, so their weekday copy may be in any Day
        // folder.
        Clock::reset();
        QTemporaryDir home, runtime;
        const QString app = home.path() + "/";
        setAppPath(app);
        addUser(app, "Tom", "");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child takes the temporary folder as its home, gets its own runtime folder and runs
        // on the offscreen platform with no display.
        env.insert("TESSARIN_HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess first, second;
        first.setProcessEnvironment(env);
        second.setProcessEnvironment(env);
        first.start(program, {});
        QVERIFY(first.waitForStarted());

        // The first copy is in its message loop once it has made Tom's weekday copy (on
        // whatever day it runs) and its folder then stays the same over ten looks in a row.
        const auto dayCopyMade = [&app] {
            for (int day = 1; day <= 7; ++day)
                if (QFile::exists(app + QStringLiteral("dat/Day%1/Tom.gdb").arg(day))) return true;
            return false;
        };
        QStringList before;
        int sameLooks = 0;
        const auto settled = [&] {
            const QStringList now = snapshot(app);
            // The count restarts whenever Tom's weekday copy is still missing or the snapshot
            // changed since the last look.
            sameLooks = dayCopyMade() && now == before ? sameLooks + 1 : 0;
            before = now;
            return sameLooks >= 10;
        };
        // QTRY polls settled() until it holds or 60 seconds pass.
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 60000);
        QCOMPARE(first.state(), QProcess::Running);

        second.start(program, {});
        // The second copy must end by itself within 30 seconds, with a normal exit and code 0.
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAllStandardOutput(), QByteArray());
        // The folder is exactly as the first copy left it when it settled.
        QCOMPARE(snapshot(app), before);
        QCOMPARE(first.state(), QProcess::Running);

        // Nothing else ends the first copy, so it is killed.
        first.kill();
        first.waitForFinished();
    }
};

QTEST_MAIN(TestStartUp)
#include "test_startup.moc"
