// The users' databases: where SelectUserDb points the user database, the folder and archive
// checks of the login, finding a user by name, and the archive a new user starts with.
#include "UserFixture.h"

#include "app/UserDb.h"
#include "app/UserPassword.h"
#include "platform/Pinyin.h"
#include "platform/ProgramFolder.h"
#include "storage/Keys.h"
#include "storage/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tessarin;

class TestUserDb : public QObject
{
    Q_OBJECT
private:
    // Made in init and destroyed in cleanup, so each test gets a fresh folder and data module.
    std::unique_ptr<test::UserFixture> f;

    // Registers a user row as it stands in Users, without an archive.
    void registerRow(const QString &name, const QString &databasePath)
    {
        // Users stays open after the row is posted, so later calls in the same test see the new
        // rows.
        TGnTbl &users = f->m().Users;
        QVERIFY(users.OpenTable());
        QVERIFY(users.Append());
        users.FieldByName(QStringLiteral("UserName")).setValue(name);
        users.FieldByName(QStringLiteral("DatabasePath")).setValue(databasePath);
        QVERIFY(users.Post());
    }

    // Replaces each "%1" with the fixture folder, so "%1data" becomes that folder plus "data"; a
    // string without "%1", or an empty one, stays as it is.
    QString at(const QString &pattern) const
    {
        return QString(pattern).replace(QStringLiteral("%1"), f->path());
    }

private Q_SLOTS:
    void init() { f = std::make_unique<test::UserFixture>(); }
    void cleanup() { f.reset(); }

    void selectUserDb_data()
    {
        QTest::addColumn<QString>("databasePath");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dataPath");
        QTest::addColumn<bool>("msgFolder");
        // An empty path and dat/ spelt out both mean the default folder, where no msg folder is
        // made; a folder of the user's own gets one trailing slash and a msg folder.
        QTest::newRow("default folder") << ""
                                        << "Tom"
                                        << "%1dat/" << false;
        QTest::newRow("own folder") << "%1data"
                                    << "Tom"
                                    << "%1data/" << true;
        QTest::newRow("own folder with slash") << "%1data/"
                                               << "Tom"
                                               << "%1data/" << true;
        QTest::newRow("default folder spelt out") << "%1dat/"
                                                  << "Tom"
                                                  << "%1dat/" << false;
        QTest::newRow("quote in the name") << "%1data"
                                           << "O'Brien"
                                           << "%1data/" << true;
        QTest::newRow("chinese name") << "" << QStringLiteral("张三") << "%1dat/" << false;
    }
    void selectUserDb()
    {
        QFETCH(QString, databasePath);
        QFETCH(QString, name);
        QFETCH(QString, dataPath);
        QFETCH(bool, msgFolder);
        QDir().mkpath(at(QStringLiteral("%1data")));
        // A second registered row with a different folder makes sure the lookup takes the row with
        // the chosen name.
        registerRow(QStringLiteral("Other"), at(QStringLiteral("%1elsewhere")));
        registerRow(name, at(databasePath));

        // The data path, the database file (folder plus name without extension) and the archive
        // password all follow from the registered row.
        SelectUserDb(name);
        QCOMPARE(session().UserDataPath, at(dataPath));
        QCOMPARE(f->m().UserDB.DatabaseFile, at(dataPath) + name);
        QCOMPARE(f->m().UserDB.password, Keys::userPrefix() + PinyinInitials(name));
        QCOMPARE(QFileInfo(at(dataPath) + QStringLiteral("msg")).isDir(), msgFolder);
    }

    void unregisteredNameGetsTheDefaultFolder()
    {
        registerRow(QStringLiteral("Tom"), at(QStringLiteral("%1data")));
        // "tom" does not match Tom's row with its own folder, so the default dat/ folder and the
        // name as typed are used.
        SelectUserDb(QStringLiteral("tom"));
        QCOMPARE(session().UserDataPath, f->path() + QStringLiteral("dat/"));
        QCOMPARE(f->m().UserDB.DatabaseFile, f->path() + QStringLiteral("dat/tom"));
    }

    void checkUserDbPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("ok");
        // Parts are separated by "|": parts holding "%" are paths resolved by at(), the rest are
        // language keys translated by GetLangStr, joined with nothing between them.
        QTest::addColumn<QString>("message"); // language keys around the folder or file
        QTest::newRow("default folder") << "" << true << "";
        QTest::newRow("own folder") << "%1data" << true << "";
        QTest::newRow("own folder with slash") << "%1data/" << true << "";
        QTest::newRow("missing folder") << "%1nowhere" << false << "DataFolder|%1nowhere|NotExistReset";
        // The folder exists but holds no Tom.gdb; the expected text has a space after the file
        // name.
        QTest::newRow("folder without the archive")
            << "%1empty" << false << "DataFileName|%1empty/Tom.gdb |NotExistReset";
    }
    void checkUserDbPath()
    {
        QFETCH(QString, folder);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        for (const char *dir : {"data", "empty"})
            QDir().mkpath(f->path() + QString::fromLatin1(dir));
        // Empty files are enough, since the check here only needs the archives to exist.
        for (const char *archive : {"dat/Tom.gdb", "data/Tom.gdb"}) {
            QFile file(f->path() + QString::fromLatin1(archive));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QCOMPARE(CheckUserDbPath(at(folder), QStringLiteral("Tom")), ok);
        QString expected;
        for (const QString &part : message.split(u'|', Qt::SkipEmptyParts))
            expected += part.contains(u'%') ? at(part) : GetLangStr(part);
        // At most one message is shown, and none when the check passes.
        QCOMPARE(f->messages, expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    // Two users may differ only in letter case; each is found by its own spelling.
    void findRegisteredUser()
    {
        registerRow(QStringLiteral("Tom"), QStringLiteral("/a"));
        registerRow(QStringLiteral("tom"), QStringLiteral("/b"));
        QString name, path;
        // An exact spelling wins: "tom" finds the row with /b even though Tom was registered
        // first.
        QVERIFY(FindRegisteredUser(QStringLiteral("tom"), &name, &path));
        QCOMPARE(name, QStringLiteral("tom"));
        QCOMPARE(path, QStringLiteral("/b"));
        // Without an exact match the case is ignored, and "TOM" finds Tom.
        QVERIFY(FindRegisteredUser(QStringLiteral("TOM"), &name, &path));
        QCOMPARE(name, QStringLiteral("Tom"));
        // A longer name does not match by prefix.
        QVERIFY(!FindRegisteredUser(QStringLiteral("Tomas")));
    }

    void newArchiveHoldsItsMembers_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("members");
        QTest::newRow("chinese") << QStringLiteral("中文(中国)")
                                 << QStringList{"User", "UAddrFld", "SubInfo"};
        QTest::newRow("english") << QStringLiteral("English")
                                 << QStringList{"User", "UAddrFlden", "SubInfoEn"};
    }
    void newArchiveHoldsItsMembers()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, members);
        session().LangName = language;
        // Reference definitions of this language that the new archive must receive.
        f->m().setLanguageMembers(session().isChinese());
        TGnTbl &reference = f->m().AddrFld;
        QVERIFY(reference.OpenTable());
        // Two extra reference rows ensure there are definitions for the new archive to copy.
        for (int no : {101, 102}) {
            QVERIFY(reference.Append());
            reference.FieldByName(QStringLiteral("FldNo")).setValue(no);
            QVERIFY(reference.Post());
        }
        const int referenceRows = reference.RecordCount();
        QVERIFY(reference.CloseTable());
        f->addUser(QStringLiteral("O'Brien"), QStringLiteral("Secret"));
        QCOMPARE(session().CurUserName, QStringLiteral("O'Brien"));

        const QString archive = f->path() + QStringLiteral("dat/O'Brien.gdb");
        QStringList names;
        QVERIFY(ZipArchive::listMembers(archive, &names));
        for (const QString &member : members)
            QVERIFY2(names.contains(member, Qt::CaseInsensitive), qPrintable(member));

        // What reaches the disk: the field definitions and a hashed password.
        f->restart();
        SelectUserDb(QStringLiteral("O'Brien"));
        f->m().setLanguageMembers(session().isChinese());
        QVERIFY(f->m().UAddrFld.OpenTable());
        QCOMPARE(f->m().UAddrFld.RecordCount(), referenceRows);
        TGnTbl &user = f->m().User;
        QVERIFY(user.OpenTable());
        QCOMPARE(user.RecordCount(), 1);
        QCOMPARE(user.FieldByName(QStringLiteral("UserName")).AsString(), passwordRowName());
        const QString stored = user.FieldByName(QStringLiteral("password")).AsString();
        // The stored value is an argon2 hash string, not the password itself.
        QVERIFY(stored.startsWith(QStringLiteral("$argon2")));
        QVERIFY(!stored.contains(QStringLiteral("secret"), Qt::CaseInsensitive));
        // "sECRET" is accepted, so the check ignores letter case, while a trailing extra character
        // is refused.
        QVERIFY(PasswordAccepted(user, QStringLiteral("sECRET")));
        QVERIFY(!PasswordAccepted(user, QStringLiteral("Secret!")));
    }

    // A user whose archive cannot be written is not registered, and whoever was signed in
    // before stays signed in.
    void failedCreationLeavesNothing()
    {
        f->addUser(QStringLiteral("Tom"), QString());
        // The "missing" folder does not exist, so the new archive cannot be written.
        const Status created =
            CreateUser(QStringLiteral("Ann"), QStringLiteral("x"), f->path() + QStringLiteral("missing"));
        QVERIFY(!created.ok());
        QVERIFY(!FindRegisteredUser(QStringLiteral("Ann")));
        QCOMPARE(session().CurUserName, QStringLiteral("Tom"));
        // Tom's archive stays selected, and his User table stays open.
        QCOMPARE(f->m().UserDB.DatabaseFile, f->path() + QStringLiteral("dat/Tom"));
        QVERIFY(f->m().User.Active());

        f->restart();
        QVERIFY(!FindRegisteredUser(QStringLiteral("Ann")));
        // After a restart only Tom is listed, so nothing of Ann reached the disk.
        QCOMPARE(UsersWithArchive(), QStringList{QStringLiteral("Tom")});
    }

    // A user name names files: one that would reach outside the data folder, into the
    // program's own archives or a weekday copy is refused with a message, and nothing is
    // registered or written.
    void unusableNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        // Refused names include path separators, a control character, a leading dot, the reserved
        // archive names in any letter case, and weekday folder or copy names.
        QTest::newRow("weekday copy of the configuration") << QStringLiteral("day7/Tessarin");
        QTest::newRow("outside the data folder") << QStringLiteral("../../x");
        QTest::newRow("backslash") << QStringLiteral("a\\b");
        QTest::newRow("control character") << QStringLiteral("a\tb");
        QTest::newRow("leading dot") << QStringLiteral(".hidden");
        QTest::newRow("the reference archive") << QStringLiteral("PUBLIC");
        QTest::newRow("the configuration archive") << QStringLiteral("tessarin");
        QTest::newRow("a weekday folder") << QStringLiteral("Day3");
    }

    void unusableNamesAreRefused()
    {
        QFETCH(QString, name);
        const auto reference = [&] {
            QFile file(f->path() + QStringLiteral("dat/public.gdb"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray before = reference();
        QVERIFY(!UserNameUsable(name));
        // An empty folder means the default data folder.
        const Status created = CreateUser(name, QStringLiteral("x"), QString());
        QVERIFY(!created.ok());
        // The failure carries the BadUserName text as its message.
        QCOMPARE(created.message(), f->lang("BadUserName"));
        QVERIFY(!FindRegisteredUser(name));
        QCOMPARE(reference(), before);
        // No x.gdb appears in the fixture folder.
        QVERIFY(!QFileInfo::exists(f->path() + QStringLiteral("x.gdb")));
    }

    void usableNames_data()
    {
        QTest::addColumn<QString>("name");
        // Usable: Chinese characters, a dot inside the name, a reserved word with more after it,
        // and a day number outside the week.
        QTest::newRow("Chinese") << QStringLiteral("张三");
        QTest::newRow("with a dot inside") << QStringLiteral("tom.lee");
        QTest::newRow("like a reserved name") << QStringLiteral("publicity");
        QTest::newRow("day outside the week") << QStringLiteral("day8");
    }

    void usableNames()
    {
        QFETCH(QString, name);
        QVERIFY(UserNameUsable(name));
    }

    // The signed-in user's edits that cannot be written stop the creation and stay in memory.
    void unsavedEditsStopANewUser()
    {
        f->addUser(QStringLiteral("Tom"), QString());
        TGnTbl &task = f->m().Task;
        QVERIFY_OK(task.OpenTable());
        QVERIFY_OK(task.Append());
        QVERIFY_OK(task.FieldByName(QStringLiteral("TaskDesc")).Assign(QStringLiteral("dentist")));
        QVERIFY_OK(task.Post());
        const QString archive = f->m().UserDB.DatabaseFile;
        // Tom's task is posted, then his database file points into folders that do not exist, so
        // his edits cannot be written.
        f->m().UserDB.DatabaseFile = f->path() + QStringLiteral("no/such/folder/Tom");

        // CreateUser has to write the signed-in user's edits first, and that failure stops the
        // creation.
        QVERIFY(!CreateUser(QStringLiteral("Ann"), QString(), QString()).ok());
        QVERIFY(!FindRegisteredUser(QStringLiteral("Ann")));
        QCOMPARE(session().CurUserName, QStringLiteral("Tom"));
        QVERIFY(task.Active());
        QVERIFY(task.Locate(QStringLiteral("TaskDesc"), QStringLiteral("dentist")));

        // With the real path back, CloseDb writes the task, and reopening the table finds it on
        // disk.
        f->m().UserDB.DatabaseFile = archive;
        QVERIFY_OK(f->m().CloseDb());
        QVERIFY_OK(task.OpenTable());
        QVERIFY(task.Locate(QStringLiteral("TaskDesc"), QStringLiteral("dentist")));
    }

    // The names offered at login: users whose archive exists, last registered first; a user
    // whose archive is gone stays registered.
    void usersWithArchive()
    {
        f->addUser(QStringLiteral("Tom"), QString());
        f->addUser(QStringLiteral("Ann"), QString());
        // Gone is registered without an archive, so it is not offered.
        registerRow(QStringLiteral("Gone"), QString());
        // Ann comes before Tom: the last registered user comes first.
        QCOMPARE(UsersWithArchive(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Tom")}));
        QVERIFY(FindRegisteredUser(QStringLiteral("Gone")));
    }
};

QTEST_MAIN(TestUserDb)
#include "test_userdb.moc"
