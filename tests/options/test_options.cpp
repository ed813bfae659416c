// The options' engines: moving and renumbering field definitions, the item tree read and
// written back, the tables following the interface language, the rebuild that keeps the
// cards' numbers, and the synchronisation settings with their passwords kept out of the
// settings. The tests never need a secret service: the session bus is pointed nowhere,
// except in the one test that uses the desktop's service when it has one.
#include "TableRows.h"
#include "addressbook/AddrBookEvents.h"
#include "addressbook/AddrBookLayout.h"
#include "options/FieldDefOrder.h"
#include "options/ItemTree.h"
#include "options/OptionTables.h"
#include "options/SyncSettings.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SecretStore.h"
#include "platform/Session.h"
#include "storage/Settings.h"
#include "storage/ZipArchive.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"

#include <QTest>
#include <memory>

using namespace tessarin;
using test::column;
using test::post;

namespace
{

// Read once at static initialisation, before initTestCase points the bus nowhere, so the
// secret-service test can put the desktop's address back; it is empty when the variable was not
// set.
const QByteArray g_desktopBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");

// Sets the session's language and user before opening the language file named after the language,
// so newModule, which reads session().isChinese(), must come after it.
void useLanguage(const QString &language)
{
    session().LangName = language;
    session().CurUserName = QStringLiteral("Tom");
    OpenLangFile(language + QStringLiteral(".ini"));
}

// Joins the Name column in the table's current order; with the single-letter names from
// definitions this gives strings such as "abcd" or "bacd".
QString sequence(TDataSet &table)
{
    return column(table, "Name").join(QString());
}

} // namespace

// Each test starts from a fresh staged folder and data module built in init, and cleanup takes
// them down in the reverse order.
class TestOptions : public QObject
{
    Q_OBJECT
private:
    // Reset after the module in cleanup, because the module's program folder and user database
    // point into it.
    std::unique_ptr<test::StagedFolder> m_folder;
    std::unique_ptr<Tdm> m_dm;

    // Dereferences without a check, so it is only valid between init and cleanup.
    Tdm &d() { return *m_dm; }

    // Building a new module on the same staged folder reloads everything from disk, which the
    // tests use as a restart to check what was really written.
    void newModule()
    {
        // Unhooks the settings store first, because assigning m_dm destroys the old module whose
        // sysdef and SysQry the store was given.
        installSettingsStore(nullptr, nullptr);
        m_dm = std::make_unique<Tdm>();
        m_dm->setProgramFolder(m_folder->path());
        m_dm->UserDB.DatabaseFile = m_folder->path() + QStringLiteral("dat/Tom");
        m_dm->UserDB.password = QStringLiteral("user-test");
        m_dm->setLanguageMembers(session().isChinese());
        installAddrBookEvents(m_dm->AddrBook);
        // The store is handed the new module's settings tables only after the module is fully set
        // up.
        installSettingsStore(&m_dm->sysdef, &m_dm->SysQry);
    }

    // A definitions table of four rows named a to d, numbered `numbers`.
    std::unique_ptr<TDataSet> definitions(const QList<int> &numbers)
    {
        auto table = std::make_unique<TDataSet>(d().mdb, QStringLiteral("Defs"));
        table->FieldDefinitions = {field(QStringLiteral("FldNo"), FieldKind::Integer),
                                   strField(QStringLiteral("Name"))};
        // QVERIFY returns void on failure, which cannot compile in a function returning a pointer;
        // inside a lambda a failure marks the test failed while this function carries on.
        [&] { QVERIFY_OK(table->CreateDataSet()); }();
        // Indexed on FldNo, so the table's order, and with it sequence and column, follows the
        // numbers rather than the order of posting.
        table->setIndexFieldNames(QStringLiteral("FldNo"));
        const QString names = QStringLiteral("abcd");
        // Row i gets the i-th letter, so {1, 3, 5, 7} gives a=1, b=3, c=5, d=7.
        for (int i = 0; i < numbers.size(); ++i)
            [&] { QVERIFY_OK(post(*table, {{"FldNo", numbers[i]}, {"Name", QString(names[i])}})); }();
        return table;
    }

private Q_SLOTS:
    // Set once for the whole run, so every test except secretServiceKeepsThePassword works without
    // a secret service.
    void initTestCase()
    {
        // No secret service: the address leads nowhere.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessarin-test-bus");
    }
    // The language comes before the module, so the module picks its language members from the
    // session.
    void init()
    {
        m_folder = std::make_unique<test::StagedFolder>();
        useLanguage(QStringLiteral("中文(中国)"));
        newModule();
    }
    void cleanup()
    {
        // Unhooked before the module goes, for the same reason as in newModule.
        installSettingsStore(nullptr, nullptr);
        m_dm.reset();
        m_folder.reset();
    }

    // Columns: the FldNo values of rows a to d, the row made current, the direction, the expected
    // Name order and whether a move is reported.
    void moveFieldDef_data()
    {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("moved");
        const QList<int> plain{1, 2, 3, 4};
        QTest::newRow("first up changes nothing") << plain << 0 << true << "abcd" << false;
        QTest::newRow("last down changes nothing") << plain << 3 << false << "abcd" << false;
        QTest::newRow("second up") << plain << 1 << true << "bacd" << true;
        QTest::newRow("third down") << plain << 2 << false << "abdc" << true;
        QTest::newRow("last up") << plain << 3 << true << "abdc" << true;
        // Row 1 is b (3); moving it down exchanges numbers with c (5), so b becomes 5 and c
        // becomes 3, the index order becomes acbd, and FldNo still reads 1, 3, 5, 7.
        QTest::newRow("numbers with gaps") << QList<int>{1, 3, 5, 7} << 1 << false << "acbd" << true;
    }
    void moveFieldDef()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(int, row);
        QFETCH(bool, up);
        QFETCH(QString, order);
        QFETCH(bool, moved);
        auto defs = definitions(numbers);
        defs->MoveTo(row);
        const QString current = defs->FieldByName(QStringLiteral("Name")).AsString();
        // Starts at the opposite of the expected flag, so a MoveFieldDef that never sets it fails
        // the comparison.
        bool didMove = !moved;
        QVERIFY_OK(MoveFieldDef(*defs, up ? FieldMove::Up : FieldMove::Down, &didMove));
        QCOMPARE(didMove, moved);
        QCOMPARE(sequence(*defs), order);
        QCOMPARE(defs->FieldByName(QStringLiteral("Name")).AsString(), current); // stays selected
        QStringList kept;
        for (int n : numbers)
            kept << QString::number(n);
        // Read in index order, the numbers equal the original list only if they were swapped
        // between rows; renumbering would give 1, 2, 3, 4 for the gapped case.
        QCOMPARE(column(*defs, "FldNo"), kept); // the numbers are exchanged, not made anew
    }

    void renumberKeepsTheOrder()
    {
        // Gaps and a large number: 3, 7, 20 and 9990 become 1 to 4 without changing the order.
        auto defs = definitions({3, 7, 20, 9990});
        QVERIFY_OK(RenumberFieldDefs(*defs));
        QCOMPARE(sequence(*defs), QStringLiteral("abcd"));
        QCOMPARE(column(*defs, "FldNo"), (QStringList{"1", "2", "3", "4"}));
    }

    // Rows whose parent is missing or who are each other's parents still show, as roots; the
    // tree written back numbers its rows afresh and keeps what it did not edit.
    void itemTreeReadAndWrittenBack()
    {
        TGnTbl &items = d().IoItem;
        QVERIFY_OK(items.OpenTable());
        // ID 4 names a parent that does not exist, and 5 and 6 are each other's parents; the tree
        // still has to show all six rows.
        const QList<QVariantMap> rows{
            {{"ID", 1}, {"PId", 0}, {"subname", "收入"}},
            {{"ID", 2}, {"PId", 1}, {"subname", "工资"}, {"fullname", "收入-工资"}, {"IsLeaf", true}},
            {{"ID", 3}, {"PId", 0}, {"subname", "支出"}},
            {{"ID", 4}, {"PId", 9}, {"subname", "孤儿"}},
            {{"ID", 5}, {"PId", 6}, {"subname", "甲"}},
            {{"ID", 6}, {"PId", 5}, {"subname", "乙"}},
        };
        for (const QVariantMap &row : rows)
            QVERIFY_OK(post(items, row));

        QList<ItemNode> tree = ReadItemTree(items);
        QStringList roots;
        for (const ItemNode &node : tree)
            roots << node.name;
        // 甲 comes out as a root with 乙 beneath it, so the loop between 5 and 6 is broken at 甲.
        QCOMPARE(roots, (QStringList{"收入", "支出", "孤儿", "甲"}));
        QCOMPARE(tree[0].children.size(), 1);
        QCOMPARE(tree[0].children[0].name, QStringLiteral("工资"));
        QCOMPARE(tree[3].children[0].name, QStringLiteral("乙"));

        // 孤儿 has no children, so removing it drops one row only.
        tree.removeAt(2); // 孤儿 goes
        // A new child of 支出 with no children of its own.
        tree[1].children.append({QStringLiteral("餐饮"), 0, {}});
        QVERIFY_OK(WriteItemTree(items, tree));
        QVERIFY(!items.Active());

        // A fresh module reads the archive, so the checks below see what WriteItemTree stored.
        newModule();
        QVERIFY_OK(d().IoItem.OpenTable());
        d().IoItem.setIndexFieldNames(QStringLiteral("ID"));
        // Numbered afresh in tree order: 收入 1, 工资 2, 支出 3, 餐饮 4, 甲 5, 乙 6, so the removed orphan's
        // old ID 4 now belongs to 餐饮.
        QCOMPARE(column(d().IoItem, "ID"), (QStringList{"1", "2", "3", "4", "5", "6"}));
        QCOMPARE(column(d().IoItem, "subname"), (QStringList{"收入", "工资", "支出", "餐饮", "甲", "乙"}));
        // Parents follow the new numbers, and 甲 is written back as a root with PId 0 instead of 6.
        QCOMPARE(column(d().IoItem, "PId"), (QStringList{"0", "1", "0", "3", "0", "5"}));
        // Only 工资 had a fullname, and it survives the rewrite, as does its IsLeaf flag below.
        QCOMPARE(column(d().IoItem, "fullname"), (QStringList{"", "收入-工资", "", "", "", ""}));
        QCOMPARE(column(d().IoItem, "IsLeaf")[1], QStringLiteral("true"));
    }

    // Each language keeps its own definitions and items; the cards are shared.
    void tablesFollowTheInterfaceLanguage()
    {
        QVERIFY_OK(OpenOptionTables(d()));
        QCOMPARE(d().UAddrFld.FileName, QStringLiteral("UAddrFld"));
        QVERIFY(d().UAddrFld.RecordCount() > 10);
        QVERIFY(!d().IoItem.IsEmpty()); // seeded from the reference items
        QVERIFY(d().UAddrFld.Locate(QStringLiteral("Name"), QStringLiteral("name")));
        // With append false the located "name" definition is edited in place rather than added.
        QVERIFY_OK(post(d().UAddrFld, {{"Title", "中文标题"}}, false));
        QVERIFY_OK(CloseOptionTables(d(), false));
        QVERIFY_OK(d().CloseDb());

        // A new language needs a new module, since the module takes its language members when it
        // is built.
        useLanguage(QStringLiteral("English"));
        newModule();
        QVERIFY_OK(OpenOptionTables(d()));
        QCOMPARE(d().UAddrFld.FileName, QStringLiteral("UAddrFlden"));
        QCOMPARE(d().IoItem.FileName, QStringLiteral("SubInfoEn"));
        QVERIFY(d().UAddrFld.Locate(QStringLiteral("Name"), QStringLiteral("name")));
        // The title edited under Chinese did not reach the English definitions.
        QVERIFY(d().UAddrFld.FieldByName(QStringLiteral("Title")).AsString() != QStringLiteral("中文标题"));
        QVERIFY_OK(CloseOptionTables(d(), false));
        QVERIFY_OK(d().CloseDb());

        QStringList members;
        // All four per-language tables are stored as members of the one user archive; names are
        // compared without regard to case.
        QVERIFY_OK(ZipArchive::listMembers(d().UserDB.archivePath(), &members));
        for (const char *member : {"UAddrFld", "UAddrFlden", "SubInfo", "SubInfoEn"})
            QVERIFY2(members.contains(QLatin1String(member), Qt::CaseInsensitive), member);
    }

    // Cards numbered 1, 2 and 5 keep their numbers when a moved definition rebuilds the book;
    // without a change the book is not touched.
    void rebuildKeepsTheCardNumbers()
    {
        // The book numbers its cards, so the five posts get userid 1 to 5, which the deletions
        // below rely on.
        QVERIFY_OK(CreateAddrBookFromUAddrFld(d()));
        for (int i = 1; i <= 5; ++i)
            QVERIFY_OK(post(d().AddrBook, {{"name", QStringLiteral("card %1").arg(i)}}));
        for (int gone : {3, 4}) {
            QVERIFY(d().AddrBook.Locate(QStringLiteral("userid"), gone));
            QVERIFY_OK(d().AddrBook.Delete());
        }
        QVERIFY_OK(d().AddrBook.SaveTable());
        // Closed and rebuilt so the rebuild below starts from the saved book holding cards 1, 2
        // and 5.
        QVERIFY_OK(d().CloseDb());
        newModule();
        QVERIFY_OK(CreateAddrBookFromUAddrFld(d()));
        const QString archive = d().UserDB.archivePath();

        // The first open and close may write, for example by seeding the items, so the stamp is
        // taken only after it.
        QVERIFY_OK(OpenOptionTables(d()));
        QVERIFY_OK(CloseOptionTables(d(), false));
        const QString untouched = test::writeStamp(archive);
        QVERIFY_OK(OpenOptionTables(d()));
        QVERIFY_OK(CloseOptionTables(d(), false));
        // A second open and close without edits must not write the archive at all.
        QCOMPARE(test::writeStamp(archive), untouched);

        QVERIFY_OK(OpenOptionTables(d()));
        QVERIFY(d().UAddrFld.Locate(QStringLiteral("Name"), QStringLiteral("nickname")));
        QVERIFY_OK(MoveFieldDef(d().UAddrFld, FieldMove::Up));
        // Closing with true after a real move rebuilds the book in the new layout.
        QVERIFY_OK(CloseOptionTables(d(), true));
        // nickname moved up one place and now sits at field 1.
        QCOMPARE(d().AddrBook.Fields().at(1).name, QStringLiteral("nickname"));
        d().AddrBook.setIndexFieldNames(QStringLiteral("userid"));
        // The cards keep 1, 2 and 5 rather than being numbered 1, 2, 3.
        QCOMPARE(column(d().AddrBook, "userid"), (QStringList{"1", "2", "5"}));
        QCOMPARE(column(d().AddrBook, "name"), (QStringList{"card 1", "card 2", "card 5"}));
    }

    void syncSettingsDefaults()
    {
        QHash<QString, QVariant> read;
        for (const SyncSetting &setting : SyncSettings())
            read.insert(QString::fromLatin1(setting.key), ReadSyncSetting(setting));
        // Exactly 25 settings are defined.
        QCOMPARE(read.size(), 25);
        const QHash<QString, QVariant> expected{
            {"sAddr", true},   {"sTask", true},          {"sNote", false},  {"sIoBook", false},
            {"sStock", false}, {"sMail", false},         {"oclose", false}, {"oopen", false},
            {"oCycle", false}, {"CycleMin", 15},         {"SyncAll", true}, {"SyncDays", 15},
            {"ByDir", false},  {"ExpPath", ""},          {"byFtp", false},  {"ByMail", false},
            {"MailBox", ""},   {"ByP2p", false},         {"P2pAddr", ""},   {"FtpHost", ""},
            {"FtpDir", ""},    {"FtpUser", "anonymous"}, {"FtpPass", ""},   {"EncodeDB", false},
            {"PassWord", ""}};
        // Compared as text, so the bool true and the int 15 match whatever type ReadSyncSetting
        // returns.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(read.value(it.key()).toString(), it.value().toString());
    }

    // SyncDays is kept between 1 and 30, and text that is not a number reads as the default 15.
    void syncNumbersStayInTheirBounds_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("read");
        QTest::newRow("in range") << "7" << 7;
        QTest::newRow("above") << "45" << 30;
        QTest::newRow("below") << "0" << 1;
        QTest::newRow("no number") << "soon" << 15;
    }
    void syncNumbersStayInTheirBounds()
    {
        QFETCH(QString, stored);
        QFETCH(int, read);
        // Writes the raw text straight to the settings, past the bounds WriteSyncSetting would
        // keep.
        SetUserStr(QStringLiteral("SyncDays"), stored);
        for (const SyncSetting &setting : SyncSettings())
            if (qstrcmp(setting.key, "SyncDays") == 0) QCOMPARE(ReadSyncSetting(setting).toInt(), read);
    }

    // Without a secret service a password is not kept anywhere, and one an older version
    // left in the settings in the clear is removed by the next write.
    void passwordsNeverStayInTheSettings()
    {
        // With the bus pointing nowhere there is no service to keep secrets.
        QVERIFY(!SyncSecretsKept());
        const SyncSetting *ftpPass = nullptr;
        for (const SyncSetting &setting : SyncSettings())
            if (qstrcmp(setting.key, "FtpPass") == 0) ftpPass = &setting;
        QVERIFY(ftpPass);

        // Plain text written directly, as an older version left it; ReadSyncSetting still returns
        // it.
        SetUserStr(QStringLiteral("FtpPass"), QStringLiteral("old secret"));
        QCOMPARE(ReadSyncSetting(*ftpPass).toString(), QStringLiteral("old secret"));
        QVERIFY_OK(WriteSyncSetting(*ftpPass, QStringLiteral("new secret")));
        // Reading with the default "none" returns an empty value, so the old secret is gone and
        // the new one was not written in its place.
        QCOMPARE(GetUserStr(QStringLiteral("FtpPass"), QStringLiteral("none")), QString());
        QCOMPARE(ReadSyncSetting(*ftpPass).toString(), QString());
    }

    // Uses the desktop's secret service when the test runs where one answers.
    void secretServiceKeepsThePassword()
    {
        // Only this test sees the desktop bus; the guard points it nowhere again on every exit,
        // including QSKIP and failures.
        qputenv("DBUS_SESSION_BUS_ADDRESS", g_desktopBus);
        const auto restore = qScopeGuard(
            [] { qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessarin-test-bus"); });
        // Skipped when the address was never set or the service does not answer.
        if (g_desktopBus.isEmpty() || !SecretStore::available()) QSKIP("no secret service on this desktop");
        const SecretStore::SecretName name{appPath(), QStringLiteral("Tom"), QStringLiteral("FtpPass")};
        QString error;
        QVERIFY2(SecretStore::store(name, QStringLiteral("s3cret"), &error), qPrintable(error));
        bool found = false;
        QCOMPARE(SecretStore::lookup(name, &found), QStringLiteral("s3cret"));
        QVERIFY(found);
        // Storing an empty password removes it, and lookup then reports it as not found.
        QVERIFY2(SecretStore::store(name, QString(), &error), qPrintable(error));
        SecretStore::lookup(name, &found);
        QVERIFY(!found);
    }
};

// No widgets are needed, so no GUI application is started.
QTEST_GUILESS_MAIN(TestOptions)
#include "test_options.moc"
