// The address book's events on a card table in memory: the change stamp and the fields
// derived from the birthday on every post, and the record filter of the group tree.
#include "addressbook/AddrBookEvents.h"
#include "platform/Clock.h"
#include "platform/Session.h"
#include "storage/DataSet.h"
#include "storage/MemoryDatabase.h"

#include <QTest>

using namespace tessarin;

namespace
{

// The card fields the events read and write; a layout may leave some out, as
// layoutWithoutDerivedFieldsStillPosts shows.
FieldDefs cardFields()
{
    return {field(QStringLiteral("userid"), FieldKind::AutoInc),
            strField(QStringLiteral("name"), 30),
            field(QStringLiteral("workdate"), FieldKind::DateTime),
            field(QStringLiteral("Birthday"), FieldKind::Date),
            field(QStringLiteral("age"), FieldKind::Integer),
            strField(QStringLiteral("chnchar"), 4),
            strField(QStringLiteral("WestStar"), 10),
            strField(QStringLiteral("relate"), 50),
            strField(QStringLiteral("grpname"), 50)};
}

// The values a test posts for one card; a default QDate stands for no birthday.
struct Card {
    QString name;
    QDate birthday;
    QString relate;
    QString grpname;
};

Status postCard(TDataSet &book, const Card &card)
{
    // A failing Append is returned before any field is touched.
    if (Status st = book.Append(); !st) return st;
    book.FieldByName(QStringLiteral("name")).setValue(card.name);
    // An invalid birthday is stored as null.
    book.FieldByName(QStringLiteral("Birthday"))
        .setValue(card.birthday.isValid() ? QVariant(card.birthday) : QVariant());
    book.FieldByName(QStringLiteral("relate")).setValue(card.relate);
    book.FieldByName(QStringLiteral("grpname")).setValue(card.grpname);
    return book.Post();
}

QString text(TDataSet &book, const char *field)
{
    return book.FieldByName(QLatin1String(field)).AsString();
}

} // namespace

class TestAddrBookEvents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The clock is fixed at 2024-05-10 09:30, so the ages and stamps below are computed against
    // that moment.
    void init() { Clock::set(QDateTime(QDate(2024, 5, 10), QTime(9, 30))); }
    void cleanup()
    {
        Clock::reset();
        // groupTreeFilter writes the relation and group filters into the session; resetting it
        // keeps them from reaching the next test.
        session() = Session();
    }

    void starSignBorders_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("sign");
        // Each row gives a month, the last day of the sign that ends in it, that sign, and the one
        // that follows.
        const struct {
            int month, lastDay;
            const char *first, *second;
        } table[] = {
            {1, 20, "摩羯座", "水瓶座"},  {2, 19, "水瓶座", "双鱼座"},  {3, 20, "双鱼座", "白羊座"},
            {4, 20, "白羊座", "金牛座"},  {5, 20, "金牛座", "双子座"},  {6, 21, "双子座", "巨蟹座"},
            {7, 22, "巨蟹座", "狮子座"},  {8, 22, "狮子座", "处女座"},  {9, 22, "处女座", "天秤座"},
            {10, 22, "天秤座", "天蝎座"}, {11, 22, "天蝎座", "射手座"}, {12, 22, "射手座", "摩羯座"}};
        for (const auto &row : table) {
            const QDate last(1990, row.month, row.lastDay);
            QTest::addRow("%d-%d", row.month, row.lastDay) << last << QString::fromUtf8(row.first);
            // The day after each border belongs to the next sign: 1990-6-21 is 双子座 and 1990-6-22
            // is 巨蟹座.
            QTest::addRow("%d-%d", row.month, row.lastDay + 1)
                << last.addDays(1) << QString::fromUtf8(row.second);
        }
        // 29 February lies after the 19 February border and so is 双鱼座.
        QTest::newRow("29 February") << QDate(2000, 2, 29) << QStringLiteral("双鱼座");
        // 31 December lies after the 22 December border, where 摩羯座 begins again.
        QTest::newRow("31 December") << QDate(1990, 12, 31) << QStringLiteral("摩羯座");
    }

    void starSignBorders()
    {
        QFETCH(QDate, day);
        QFETCH(QString, sign);
        QCOMPARE(WestStarOf(day), sign);
    }

    void postDerivesFromBirthday_data()
    {
        QTest::addColumn<QDate>("birthday");
        // The age is the clock's year minus the birth year, whether or not the birthday has come
        // yet. For 21 June 2004, which is after 10 May, that gives 2024 - 2004 = 20.
        QTest::addColumn<int>("age");
        QTest::addColumn<QString>("animal");
        QTest::addColumn<QString>("star");
        // 2004 is 甲申 (monkey) from its New Year on 22 January; days before belong to 2003.
        QTest::newRow("21 June") << QDate(2004, 6, 21) << 20 << QStringLiteral("猴")
                                 << QStringLiteral("双子座");
        QTest::newRow("22 June") << QDate(2004, 6, 22) << 20 << QStringLiteral("猴")
                                 << QStringLiteral("巨蟹座");
        QTest::newRow("before lunar new year")
            << QDate(2004, 1, 21) << 20 << QStringLiteral("羊") << QStringLiteral("水瓶座");
        QTest::newRow("29 February") << QDate(1980, 2, 29) << 44 << QStringLiteral("猴")
                                     << QStringLiteral("双鱼座");
        // 31 December 1990 is still ahead in 2024, yet the age is 2024 - 1990 = 34.
        QTest::newRow("birthday later this year")
            << QDate(1990, 12, 31) << 34 << QStringLiteral("马") << QStringLiteral("摩羯座");
        // 1 January 1901 falls before that year's lunar New Year, so it takes the animal of the
        // year before, 鼠.
        QTest::newRow("1 January 1901")
            << QDate(1901, 1, 1) << 123 << QStringLiteral("鼠") << QStringLiteral("摩羯座");
        // Before the lunar calendar's range the animal is left as it was.
        QTest::newRow("before 1901") << QDate(1900, 6, 1) << 124 << QStringLiteral("龙")
                                     << QStringLiteral("双子座");
    }

    void postDerivesFromBirthday()
    {
        QFETCH(QDate, birthday);
        QFETCH(int, age);
        QFETCH(QString, animal);
        QFETCH(QString, star);
        MemoryDatabase mdb;
        TDataSet book(mdb, QStringLiteral("AddrBook"));
        book.FieldDefinitions = cardFields();
        QVERIFY(book.CreateDataSet());
        installAddrBookEvents(book);
        QVERIFY(book.Append());
        // The animal is set before posting so that the "before 1901" row can show it kept as 龙.
        book.FieldByName(QStringLiteral("chnchar")).setValue(QStringLiteral("龙"));
        book.FieldByName(QStringLiteral("Birthday")).setValue(birthday);
        // The derived fields are filled during Post, so they are read right after it.
        QVERIFY(book.Post());
        QCOMPARE(book.FieldByName(QStringLiteral("age")).AsInteger(), age);
        QCOMPARE(text(book, "chnchar"), animal);
        QCOMPARE(text(book, "WestStar"), star);
    }

    void cardWithoutBirthdayKeepsDerivedFields()
    {
        MemoryDatabase mdb;
        TDataSet book(mdb, QStringLiteral("AddrBook"));
        book.FieldDefinitions = cardFields();
        QVERIFY(book.CreateDataSet());
        installAddrBookEvents(book);
        QVERIFY(book.Append());
        // Derived values typed by hand, with no birthday to replace them.
        book.FieldByName(QStringLiteral("age")).setValue(33);
        book.FieldByName(QStringLiteral("chnchar")).setValue(QStringLiteral("虎"));
        book.FieldByName(QStringLiteral("WestStar")).setValue(QStringLiteral("白羊座"));
        QVERIFY(book.Post());
        // The change stamp is set on post from Clock::now.
        QCOMPARE(book.FieldByName(QStringLiteral("workdate")).AsDateTime(), Clock::now());

        // The clock moves on one minute so that the stamp of the second post can be told from the
        // first.
        Clock::set(QDateTime(QDate(2024, 5, 10), QTime(9, 31)));
        QVERIFY(book.Edit());
        book.FieldByName(QStringLiteral("name")).setValue(QStringLiteral("李四"));
        QVERIFY(book.Post());
        // Editing and posting again renews the stamp and leaves the hand-typed fields as they
        // were.
        QCOMPARE(book.FieldByName(QStringLiteral("workdate")).AsDateTime(), Clock::now());
        QCOMPARE(book.FieldByName(QStringLiteral("age")).AsInteger(), 33);
        QCOMPARE(text(book, "chnchar"), QStringLiteral("虎"));
        QCOMPARE(text(book, "WestStar"), QStringLiteral("白羊座"));
    }

    void layoutWithoutDerivedFieldsStillPosts()
    {
        MemoryDatabase mdb;
        TDataSet book(mdb, QStringLiteral("AddrBook"));
        // Neither age nor chnchar exists in this layout, yet posting still succeeds.
        book.FieldDefinitions = {strField(QStringLiteral("name"), 30),
                                 field(QStringLiteral("Birthday"), FieldKind::Date),
                                 strField(QStringLiteral("WestStar"), 10)};
        QVERIFY(book.CreateDataSet());
        installAddrBookEvents(book);
        QVERIFY(postCard(book, {QStringLiteral("王五"), QDate(1985, 10, 23), {}, {}}));
        QCOMPARE(book.RecordCount(), 1);
        // 23 October is past the 22 October border, so WestStar is 天蝎座.
        QCOMPARE(text(book, "WestStar"), QStringLiteral("天蝎座"));
    }

    void groupTreeFilter_data()
    {
        QTest::addColumn<QString>("relateFilter");
        QTest::addColumn<QString>("groupFilter");
        QTest::addColumn<QStringList>("shown");
        // The filter for 同事 accepts e's relation 老同事, unlike GroupsWithin; c shows although it has
        // no group.
        QTest::newRow("relation, any group") << QStringLiteral("同事") << QStringLiteral("*")
                                             << QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                                            QStringLiteral("c"), QStringLiteral("e")};
        // Only cards whose groups include A show: a (A,B) and e, while b's groups are B;C.
        QTest::newRow("relation and group") << QStringLiteral("同事") << QStringLiteral("A")
                                            << QStringList{QStringLiteral("a"), QStringLiteral("e")};
        // An empty group filter shows the cards of the relation with no group: c alone.
        QTest::newRow("relation without group")
            << QStringLiteral("同事") << QString() << QStringList{QStringLiteral("c")};
        // 待定 shows the card with an empty relation, d, whatever the group filter holds, as this
        // row and the next two show.
        QTest::newRow("undecided, any group")
            << QStringLiteral("待定") << QStringLiteral("*") << QStringList{QStringLiteral("d")};
        QTest::newRow("undecided, some group")
            << QStringLiteral("待定") << QStringLiteral("A") << QStringList{QStringLiteral("d")};
        QTest::newRow("undecided, no group")
            << QStringLiteral("待定") << QString() << QStringList{QStringLiteral("d")};
        // The group of a second relation comes from the second grpname part: b is 朋友 in group C.
        QTest::newRow("friend") << QStringLiteral("朋友") << QStringLiteral("C")
                                << QStringList{QStringLiteral("b")};
    }

    void groupTreeFilter()
    {
        QFETCH(QString, relateFilter);
        QFETCH(QString, groupFilter);
        QFETCH(QStringList, shown);
        MemoryDatabase mdb;
        TDataSet book(mdb, QStringLiteral("AddrBook"));
        book.FieldDefinitions = cardFields();
        QVERIFY(book.CreateDataSet());
        installAddrBookEvents(book);
        // Each card gives name, birthday (none here), relate and grpname.
        const Card cards[] = {{QStringLiteral("a"), {}, QStringLiteral("同事"), QStringLiteral("A,B")},
                              {QStringLiteral("b"), {}, QStringLiteral("同事;朋友"), QStringLiteral("B;C")},
                              {QStringLiteral("c"), {}, QStringLiteral("同事"), {}},
                              {QStringLiteral("d"), {}, {}, QStringLiteral("A")},
                              {QStringLiteral("e"), {}, QStringLiteral("老同事"), QStringLiteral("A")}};
        for (const Card &card : cards)
            QVERIFY(postCard(book, card));

        // The filter takes its criteria from the session, so they are set before filtering is
        // turned on and the rows are refreshed.
        session().RelateFilter = relateFilter;
        session().GroupFilter = groupFilter;
        book.setFiltered(true);
        book.Refresh();
        QStringList names;
        for (book.First(); !book.Eof(); book.Next())
            names << text(book, "name");
        QCOMPARE(names, shown);
    }
};

QTEST_GUILESS_MAIN(TestAddrBookEvents)
#include "test_addrbookevents.moc"
