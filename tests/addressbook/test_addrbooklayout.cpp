// The address book's layout: a new user's book takes the reference columns, an older book
// is carried into a grown reference layout, the options rebuild carries the cards into the
// user's changed definitions, and a book or definition list that cannot be read is never
// replaced. A rebuild killed half-way (a real child process, this program run again with
// an argument) leaves the stored book as it was.
#include "addressbook/AddrBookEvents.h"
#include "addressbook/AddrBookLayout.h"
#include "addressbook/AddrFieldDefs.h"
#include "platform/ArchiveLock.h"
#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/ZipArchive.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTest>
#include <QThread>
#include <memory>

using namespace tessarin;

namespace
{

const QString kChinese = QStringLiteral("中文(中国)");
const QDateTime kSetUpTime(QDate(2024, 5, 10), QTime(9, 30));
constexpr int kKilledBookCards = 2000;

struct Definition {
    const char *name;
    const char *type;
    int len;
};

void useLanguage(const QString &language)
{
    session().LangName = language;
    session().CurUserName = QStringLiteral("Tom");
    OpenLangFile(language + QStringLiteral(".ini"));
}

// A data module over the program folder `app` whose user database is Tom's archive.
std::unique_ptr<Tdm> userModule(const QString &app)
{
    auto d = std::make_unique<Tdm>();
    d->setProgramFolder(app);
    d->UserDB.DatabaseFile = app + QStringLiteral("dat/Tom");
    d->UserDB.password = QStringLiteral("user-test");
    d->setLanguageMembers(session().isChinese());
    installAddrBookEvents(d->AddrBook);
    return d;
}

QStringList fieldNames(TDataSet &table)
{
    QStringList names;
    for (const FieldDef &def : table.Fields())
        names << def.name;
    return names;
}

QVariantList column(TDataSet &table, const char *field)
{
    QVariantList values;
    const int index = table.FieldIndex(QLatin1String(field));
    for (int row = 0; row < table.RecordCount(); ++row)
        values << table.valueAt(row, index);
    return values;
}

// The value of `field` on the card numbered `userid`.
QVariant cardValue(TDataSet &book, int userid, const char *field)
{
    if (!book.Locate(QStringLiteral("userid"), userid)) return QStringLiteral("<no card %1>").arg(userid);
    return book.FieldByName(QLatin1String(field)).Value();
}

Status postCard(TDataSet &book, const QVariantMap &values)
{
    if (Status s = book.Append(); !s) return s;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!book.FieldByName(it.key()).setValue(it.value()))
            return Status::error(QStringLiteral("cannot set ") + it.key());
    }
    return book.Post();
}

// Stores a user copy of `definitions` and an address book of its layout holding `cards`,
// as an older program version left them.
void storeOldBook(Tdm &d, const QList<Definition> &definitions, const QList<QVariantMap> &cards)
{
    QVERIFY_OK(d.UAddrFld.OpenTable());
    for (int i = 0; i < definitions.size(); ++i) {
        QVERIFY_OK(postCard(d.UAddrFld, {{"FldNo", i + 1},
                                         {"Name", QString::fromUtf8(definitions[i].name)},
                                         {"type", QString::fromUtf8(definitions[i].type)},
                                         {"len", definitions[i].len}}));
    }
    CreateAddrBookFldDef(d);
    QVERIFY_OK(d.AddrBook.OpenTable());
    for (const QVariantMap &card : cards)
        QVERIFY_OK(postCard(d.AddrBook, card));
    QVERIFY_OK(d.CloseDb());
}

// Cards numbered 1, 2 and 5: the numbers 3 and 4 were used and their cards deleted.
void postCardsOneTwoFive(TDataSet &book, const QList<QVariantMap> &cards)
{
    for (int i = 0; i < 5; ++i)
        QVERIFY_OK(postCard(book, i < 2 ? cards[i] : i == 4 ? cards[2] : QVariantMap{{"name", "deleted"}}));
    for (int userid : {3, 4}) {
        QVERIFY(book.Locate(QStringLiteral("userid"), userid));
        QVERIFY_OK(book.Delete());
    }
}

// The stored address book as another running copy would read it.
struct StoredBook {
    int nameSize = -1; // -1 when it cannot be read
    QStringList names;
};
StoredBook storedBook(const QString &app)
{
    auto other = userModule(app);
    other->AddrBook.ReadOnly = true;
    other->AddrBook.FieldDefinitions = {strField(QStringLiteral("name"))};
    if (!other->AddrBook.OpenTable() || other->AddrBook.loadFailed()) return {};
    StoredBook stored;
    stored.nameSize = other->AddrBook.FieldByName(QStringLiteral("name")).def().size;
    for (const QVariant &name : column(other->AddrBook, "name"))
        stored.names << name.toString();
    return stored;
}

void say(const QString &line)
{
    fputs(qPrintable(line + u'\n'), stdout);
    fflush(stdout);
}

// Child: Tom's book of the reference layout, rebuilt with a shorter name column; halfway
// through the copy it says "copying" and waits to be killed.
int rebuildUntilKilled(const QString &app)
{
    setAppPath(app);
    useLanguage(kChinese);
    auto d = userModule(app);
    if (!CreateAddrBookFromUAddrFld(*d)) return 1;
    if (!d->UAddrFld.Locate(QStringLiteral("Name"), QStringLiteral("name")) || !d->UAddrFld.Edit() ||
        !d->UAddrFld.FieldByName(QStringLiteral("len")).setValue(4) || !d->UAddrFld.Post())
        return 1;
    // Killed half-way, the rebuild never returns; reaching the end is the failure.
    (void)RebuildAddrBookLayout(*d, [](int done, int total) {
        if (done == total / 2) {
            say(QStringLiteral("copying"));
            QThread::sleep(600);
        }
    });
    return 2;
}

} // namespace

class TestAddrBookLayout : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<test::StagedFolder> m_folder;
    std::unique_ptr<Tdm> m_dm;

    Tdm &d() { return *m_dm; }
    QString app() const { return m_folder->path(); }

    // The data module of the next sign-in: every table written back, a new module.
    void restart()
    {
        m_dm.reset();
        m_dm = userModule(app());
    }

private Q_SLOTS:
    void init()
    {
        session() = Session();
        CloseLangFile();
        Clock::set(kSetUpTime);
        m_folder = std::make_unique<test::StagedFolder>();
        useLanguage(kChinese);
        m_dm = userModule(app());
    }
    void cleanup()
    {
        m_dm.reset();
        m_folder.reset();
        Clock::reset();
    }

    void newUserGetsReferenceColumns_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("userMember");
        QTest::newRow("Chinese") << kChinese << "UAddrFld";
        QTest::newRow("English") << QStringLiteral("English") << "UAddrFlden";
    }
    void newUserGetsReferenceColumns()
    {
        QFETCH(QString, language);
        QFETCH(QString, userMember);
        useLanguage(language);
        restart();

        QVERIFY_OK(CreateAddrBookFromUAddrFld(d()));
        QVERIFY(d().AddrBook.Active());
        QVERIFY(d().AddrFld.Database == &d().db);
        QCOMPARE(d().AddrFld.FileName, userMember.mid(1));
        QCOMPARE(d().AddrFld.RecordCount(), 55);
        QStringList referenceNames;
        for (const QVariant &name : column(d().AddrFld, "Name"))
            referenceNames << name.toString();
        QCOMPARE(fieldNames(d().AddrBook), referenceNames);
        const struct {
            const char *name;
            FieldKind kind;
        } kinds[] = {{"userid", FieldKind::AutoInc}, {"name", FieldKind::String},
                     {"Birthday", FieldKind::Date},  {"CardSelected", FieldKind::Boolean},
                     {"memo", FieldKind::Memo},      {"age", FieldKind::Integer}};
        for (const auto &k : kinds)
            QCOMPARE(d().AddrBook.FieldByName(QLatin1String(k.name)).def().kind, k.kind);
        QCOMPARE(d().AddrBook.FieldByName(QStringLiteral("name")).def().size, 20);

        QVERIFY_OK(d().CloseDb());
        QByteArray stored;
        QVERIFY_OK(
            ZipArchive::readMember(d().UserDB.archivePath(), userMember, d().UserDB.password, &stored));
        QVERIFY(!stored.isEmpty());
    }

    // The reference grew: the user's copy becomes the reference, each card keeps its
    // number and passes the before-post event, an old group fills an empty grpname, and
    // a value the retyped column cannot hold is left out of that card alone.
    void upgradeCarriesCardsIntoReferenceLayout()
    {
        storeOldBook(d(),
                     {{"userid", "整数", 6},
                      {"name", "字符", 20},
                      {"group", "字符", 30},
                      {"grpname", "字符", 30},
                      {"Birthday", "日期", 10},
                      {"MemoDay", "字符", 20},
                      {"street", "字符", 80},
                      {"age", "整数", 3}},
                     {{{"userid", 1},
                       {"name", "张三"},
                       {"group", "同学"},
                       {"Birthday", QDate(1990, 6, 21)},
                       {"MemoDay", "2001-5-1"}},
                      {{"userid", 2},
                       {"name", "李四"},
                       {"group", "同事"},
                       {"grpname", "老板"},
                       {"MemoDay", "someday"},
                       {"street", "长安街1号"}},
                      {{"userid", 5}, {"name", "王五"}, {"age", 7}}});
        Clock::set(kSetUpTime.addDays(1));
        restart();

        QVERIFY_OK(CreateAddrBookFromUAddrFld(d()));
        {
            // Crash-safe order: once the user's copy has grown on disk, the stored book has
            // the new layout and every card already (the program may end right here).
            auto stored = userModule(app());
            QVERIFY_OK(stored->UAddrFld.OpenTable());
            QCOMPARE(stored->UAddrFld.RecordCount(), 55);
            stored->AddrBook.FieldDefinitions = {
                strField(QStringLiteral("name"))}; // the member's replace them
            QVERIFY_OK(stored->AddrBook.OpenTable());
            QCOMPARE(stored->AddrBook.Fields().size(), 55);
            QCOMPARE(stored->AddrBook.RecordCount(), 3);
            stored->AddrBook.Close(); // a reader: nothing goes back
            stored->UAddrFld.Close();
        }
        TGnTbl &book = d().AddrBook;
        QCOMPARE(book.Fields().size(), 55);
        QCOMPARE(book.FieldByName(QStringLiteral("MemoDay")).def().kind, FieldKind::Date);
        QCOMPARE(column(book, "userid"), QVariantList({1, 2, 5}));
        QCOMPARE(column(book, "name"), QVariantList({"张三", "李四", "王五"}));
        QCOMPARE(column(book, "workdate"), QVariantList(3, kSetUpTime.date().addDays(1)));
        QCOMPARE(cardValue(book, 1, "grpname").toString(), QStringLiteral("同学"));
        QCOMPARE(cardValue(book, 1, "MemoDay").toDate(), QDate(2001, 5, 1));
        QCOMPARE(cardValue(book, 1, "age").toInt(), 34);
        QCOMPARE(cardValue(book, 1, "chnchar").toString(), QStringLiteral("马"));
        QCOMPARE(cardValue(book, 1, "WestStar").toString(), QStringLiteral("双子座"));
        QCOMPARE(cardValue(book, 2, "grpname").toString(), QStringLiteral("老板"));
        QVERIFY(cardValue(book, 2, "MemoDay").isNull());
        QCOMPARE(cardValue(book, 2, "street").toString(), QStringLiteral("长安街1号"));
        QCOMPARE(cardValue(book, 5, "age").toInt(), 7);

        QVERIFY_OK(postCard(book, {{"name", "赵六"}}));
        QCOMPARE(book.FieldByName(QStringLiteral("userid")).AsInteger(), 6);

        // The next sign-in finds the grown copy and the carried cards.
        restart();
        QVERIFY_OK(CreateAddrBookFromUAddrFld(d()));
        QCOMPARE(d().UAddrFld.RecordCount(), d().AddrFld.RecordCount());
        QCOMPARE(column(d().AddrBook, "userid"), QVariantList({1, 2, 5, 6}));
        QCOMPARE(d().AddrBook.Fields().size(), 55);
    }

    // A user's copy with more definitions than the reference is theirs: no upgrade runs, and
    // the column they added stays at the next sign-in.
    void userCopyWithMoreColumnsIsKept()
    {
        QVERIFY_OK(CreateAddrBookFromUAddrFld(d()));
        QVERIFY_OK(postCard(d().AddrBook, {{"name", "张三"}}));
        QVERIFY_OK(d().TmpQry.ExecSql(
            QStringLiteral("insert into UAddrFld(FldNo,Name,type,len) values(99,'MyColumn','字符',10)")));
        QVERIFY_OK(RebuildAddrBookLayout(d(), {})); // as the options window does
        QCOMPARE(d().AddrBook.Fields().size(), 56);
        QVERIFY_OK(d().CloseDb());
        restart();

        QVERIFY_OK(CreateAddrBookFromUAddrFld(d()));
        QCOMPARE(d().UAddrFld.RecordCount(), 56);
        QCOMPARE(d().AddrBook.Fields().size(), 56);
        QVERIFY(d().AddrBook.FieldIndex(QStringLiteral("MyColumn")) >= 0);
        QCOMPARE(column(d().AddrBook, "name"), QVariantList({"张三"}));
    }

    void upgradeNumbersBookWithoutUserIdByName()
    {
        storeOldBook(d(), {{"name", "字符", 20}, {"sex", "字符", 2}},
                     {{{"name", "Zhao"}}, {{"name", "li"}}, {{"name", "Wang"}}});
        restart();
        QVERIFY_OK(CreateAddrBookFromUAddrFld(d()));
        TGnTbl &book = d().AddrBook;
        book.setIndexFieldNames(QStringLiteral("userid"));
        QCOMPARE(column(book, "name"), QVariantList({"li", "Wang", "Zhao"}));
        QCOMPARE(column(book, "userid"), QVariantList({1, 2, 3}));
    }

    // A definition's name and type make its column: writes to them fail with a reason,
    // writes to how it shows pass; statements still write them (the layout upgrade).
    void definitionNameAndTypeAreReadOnly()
    {
        QVERIFY_OK(CreateAddrBookFromUAddrFld(d()));
        TGnTbl &defs = d().UAddrFld;
        QVERIFY(defs.Locate(QStringLiteral("Name"), QStringLiteral("name")));
        QVERIFY_OK(defs.Edit());
        for (const char *name : {"Name", "TYPE"}) {
            const Status refused = defs.FieldByName(QLatin1String(name)).Assign(QStringLiteral("x"));
            QVERIFY2(!refused.ok() && refused.message().contains(QStringLiteral("read-only")),
                     qPrintable(refused.message()));
        }
        QVERIFY_OK(defs.FieldByName(QStringLiteral("len")).Assign(12));
        QVERIFY_OK(defs.Post());
        QCOMPARE(defs.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("name"));
        QVERIFY(!defs.setRowValue(defs.FieldIndex(QStringLiteral("type")), QStringLiteral("日期")).ok());
        QVERIFY_OK(
            d().TmpQry.ExecSql(QStringLiteral("update UAddrFld set type = '字符' where name = 'name'")));

        // The flag stays with the table through a close and a new load.
        QVERIFY_OK(d().UAddrFld.CloseTable());
        QVERIFY_OK(d().UAddrFld.OpenTable());
        QVERIFY_OK(defs.Edit());
        QVERIFY(!defs.FieldByName(QStringLiteral("Name")).setValue(QStringLiteral("x")));
        defs.Cancel();
    }

    // The options window changed widths and order: cards keep their numbers in the new
    // layout, texts are cut to the new width in GBK bytes, the derived fields are computed
    // again, and the stored book stays the old one until it is saved.
    void optionsRebuildCarriesCards()
    {
        QVERIFY_OK(CreateAddrBookFromUAddrFld(d()));
        postCardsOneTwoFive(d().AddrBook, {{{"name", "张三丰"}, {"Birthday", QDate(1990, 6, 21)}},
                                           {{"name", "欧阳娜娜"}},
                                           {{"name", "Li"}, {"nickname", "小李"}}});
        QVERIFY_OK(d().AddrBook.SaveTable());
        QVERIFY_OK(
            d().TmpQry.ExecSql(QStringLiteral("update AddrBook set age = 99, chnchar = '', WestStar = ''")));

        TGnTbl &defs = d().UAddrFld;
        QVERIFY(defs.Locate(QStringLiteral("Name"), QStringLiteral("name")));
        QVERIFY_OK(defs.Edit());
        defs.FieldByName(QStringLiteral("len")).setValue(5);
        defs.FieldByName(QStringLiteral("FldNo")).setValue(15);
        QVERIFY_OK(defs.Post());
        QVERIFY(defs.Locate(QStringLiteral("Name"), QStringLiteral("Birthday")));
        QVERIFY_OK(defs.Edit());
        defs.FieldByName(QStringLiteral("FldNo")).setValue(2);
        QVERIFY_OK(defs.Post());

        const QDateTime rebuildTime(QDate(2025, 1, 2), QTime(8, 0));
        Clock::set(rebuildTime);
        bool eventRan = false;
        QMetaObject::invokeMethod(
            this, [&eventRan] { eventRan = true; }, Qt::QueuedConnection);
        QList<QPair<int, int>> progress;
        bool lockHeld = true;
        bool eventsProcessed = false;
        QVERIFY_OK(RebuildAddrBookLayout(d(), [&](int done, int total) {
            progress << qMakePair(done, total);
            lockHeld = lockHeld && ArchiveLock::depth() > 0;
            eventsProcessed = eventRan;
        }));
        QCOMPARE(progress, (QList<QPair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
        QVERIFY(lockHeld);
        QVERIFY2(eventsProcessed, "pending events run during the copy");
        QCOMPARE(ArchiveLock::depth(), 0);
        QVERIFY(!d().UAddrFld.Active());
        QVERIFY(!d().tmpTbl.Active());

        TGnTbl &book = d().AddrBook;
        QCOMPARE(book.Fields().at(1).name, QStringLiteral("Birthday"));
        QCOMPARE(book.FieldIndex(QStringLiteral("name")), 14);
        QCOMPARE(column(book, "userid"), QVariantList({1, 2, 5}));
        QCOMPARE(column(book, "name"), QVariantList({"张三", "欧阳", "Li"}));
        QCOMPARE(cardValue(book, 5, "nickname").toString(), QStringLiteral("小李"));
        QCOMPARE(column(book, "workdate"), QVariantList(3, rebuildTime.date()));
        QCOMPARE(cardValue(book, 1, "age").toInt(), 35);
        QCOMPARE(cardValue(book, 1, "chnchar").toString(), QStringLiteral("马"));
        QCOMPARE(cardValue(book, 1, "WestStar").toString(), QStringLiteral("双子座"));
        QCOMPARE(cardValue(book, 2, "age").toInt(), 99);

        StoredBook stored = storedBook(app());
        QCOMPARE(stored.nameSize, 20);
        QCOMPARE(stored.names, QStringList({"张三丰", "欧阳娜娜", "Li"}));
        QVERIFY_OK(postCard(book, {{"name", "赵六"}}));
        QCOMPARE(book.FieldByName(QStringLiteral("userid")).AsInteger(), 6);
        QVERIFY_OK(book.SaveTable());
        stored = storedBook(app());
        QCOMPARE(stored.nameSize, 5);
        QCOMPARE(stored.names, QStringList({"张三", "欧阳", "Li", "赵六"}));
    }

    // A member that exists but cannot be read is reported and never written over: the
    // definitions stay as stored, or the book does.
    void unreadableMemberIsKept_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("bookOpens");
        QTest::newRow("user's definitions") << "UAddrFld" << true;
        QTest::newRow("address book, upgrade due") << "AddrBook" << false;
    }
    void unreadableMemberIsKept()
    {
        QFETCH(QString, member);
        QFETCH(bool, bookOpens);
        QVERIFY_OK(CreateAddrBookFromUAddrFld(d()));
        QVERIFY_OK(postCard(d().AddrBook, {{"name", "张三"}}));
        // A deleted definition makes the copy shorter than the reference: an upgrade is due.
        QVERIFY(d().UAddrFld.Locate(QStringLiteral("Name"), QStringLiteral("pager")));
        QVERIFY_OK(d().UAddrFld.Delete());
        QVERIFY_OK(d().CloseDb());
        const QByteArray damaged("not a table");
        QVERIFY_OK(ZipArchive::writeMember(d().UserDB.archivePath(), member, damaged, d().UserDB.password));
        restart();

        QVERIFY(!CreateAddrBookFromUAddrFld(d()).ok());
        QCOMPARE(d().AddrBook.Active() && !d().AddrBook.loadFailed(), bookOpens);
        if (bookOpens) {
            QCOMPARE(d().AddrBook.Fields().size(), 55);
            QCOMPARE(column(d().AddrBook, "name"), QVariantList({"张三"}));
        }
        (void)d().CloseDb(); // the damaged member refuses its save: what is checked is that it stays
        QByteArray stored;
        QVERIFY_OK(ZipArchive::readMember(d().UserDB.archivePath(), member, d().UserDB.password, &stored));
        QCOMPARE(stored, damaged);
        if (!bookOpens) {
            restart();
            QVERIFY_OK(d().UAddrFld.OpenTable());
            QCOMPARE(d().UAddrFld.RecordCount(), 54);
        }
    }

    void killedRebuildKeepsStoredBook()
    {
        QVERIFY_OK(CreateAddrBookFromUAddrFld(d()));
        QStringList names;
        for (int i = 1; i <= kKilledBookCards; ++i) {
            names << QStringLiteral("联系人%1").arg(i);
            QVERIFY_OK(
                postCard(d().AddrBook, {{"name", names.last()}, {"Birthday", QDate(1980, 1, 1).addDays(i)}}));
        }
        QVERIFY_OK(d().CloseDb());

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--rebuild-until-killed"), app()});
        QVERIFY(child.waitForStarted());
        QVERIFY2(child.waitForReadyRead(120000), qPrintable(child.readAllStandardError()));
        QCOMPARE(child.readLine().trimmed(), QByteArray("copying"));
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const StoredBook stored = storedBook(app());
        QCOMPARE(stored.nameSize, 20);
        QCOMPARE(stored.names, names);
        restart();
        QVERIFY_OK(CreateAddrBookFromUAddrFld(d()));
        QCOMPARE(d().AddrBook.RecordCount(), kKilledBookCards);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--rebuild-until-killed"))
        return rebuildUntilKilled(args[2]);
    TestAddrBookLayout t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_addrbooklayout.moc"
