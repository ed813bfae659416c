// The address book's engines over the shipped layout: keyword search by initials and by
// pattern, the views of the group tree, the tree's counts, export and mail lists, copying
// a card, the sort keys and the postal fill.
#include "AddrBookFixture.h"
#include "addressbook/AddrCard.h"
#include "addressbook/AddrExport.h"
#include "addressbook/AddrGroupTree.h"
#include "addressbook/AddrSearch.h"
#include "addressbook/ZipCodeQuery.h"
#include "platform/Gbk.h"
#include "platform/Session.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tessarin;

// Every test starts from a fresh archive in its own temporary folder, holding the five cards of
// addCards. The session is reset too, so no filter or view carries over between tests.
class TestAddrBookEngine : public QObject
{
    Q_OBJECT
private:
    // The folder that the user archive points into; it must outlive m_dm.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Tdm> m_dm;
    TDataSet &book() { return m_dm->AddrBook; }

    void addCards()
    {
        using P = std::pair<const char *, QString>;
        // Five cards: two named 张三 (relations 同事 and 朋友), one with two relations and groups
        // "A,B;C", one whose company holds a quote, and 王五 with no relation at all. The counts and
        // views checked below follow from these values.
        const QList<QList<P>> cards = {
            {{"name", QStringLiteral("张三")},
             {"relate", QStringLiteral("同事")},
             {"grpname", QStringLiteral("A")},
             {"email", QStringLiteral("zs@example.com")},
             {"city", QStringLiteral("北京,海淀")}},
            {{"name", QStringLiteral("李四")},
             {"relate", QStringLiteral("同事;朋友")},
             {"grpname", QStringLiteral("A,B;C")},
             {"memo", QStringLiteral("第一行\r\n第二行")}},
            {{"name", QStringLiteral("张小三")},
             {"relate", QStringLiteral("同事")},
             {"company", QStringLiteral("O'Brien & Co")},
             {"email", QStringLiteral("x@example.com")}},
            {{"name", QStringLiteral("张三")},
             {"relate", QStringLiteral("朋友")},
             {"nickname", QStringLiteral("老张")}},
            {{"name", QStringLiteral("王五")}},
        };
        for (const auto &card : cards)
            QVERIFY(test::addCard(book(), card));
    }

private Q_SLOTS:
    void init()
    {
        // The session holds the relation and group filters, so it is reset before the book is
        // built.
        session() = Session();
        m_folder = std::make_unique<QTemporaryDir>();
        m_dm = std::make_unique<Tdm>();
        QVERIFY(test::setUpAddrBook(*m_dm, m_folder->path()));
        addCards();
    }
    void cleanup()
    {
        // m_dm goes first because its archive file lies in the temporary folder that m_folder
        // removes.
        m_dm.reset();
        m_folder.reset();
    }

    // Each word of the keyword becomes one piece of a LIKE pattern, with '%' before, between and
    // after the pieces.
    void likePattern_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("one word") << QStringLiteral("张") << QStringLiteral("%张%");
        QTest::newRow("blank between") << QStringLiteral("张 三") << QStringLiteral("%张%三%");
        // The full-width comma, ideographic space and full-width semicolon separate words just as
        // their ASCII forms do.
        QTest::newRow("full-width separators")
            << QStringLiteral("张，三　四；五") << QStringLiteral("%张%三%四%五%");
        // Single and double quotes split words instead of reaching the pattern, so O'Brien yields
        // %O%Brien%.
        QTest::newRow("quotes are blanks") << QStringLiteral("O'Brien\"x") << QStringLiteral("%O%Brien%x%");
        // When no word remains, the pattern is empty rather than "%%".
        QTest::newRow("nothing but separators") << QStringLiteral(" ,;/ ") << QString();
    }
    void likePattern()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, pattern);
        QCOMPARE(KeywordLikePattern(keyword), pattern);
    }

    void keywordSearch_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("shown");
        // "zs" matches the initials of the name 张三, and both cards with that name show; lower case
        // matches as well as upper.
        QTest::newRow("initials, either case")
            << QStringLiteral("zs") << QStringList{QStringLiteral("张三"), QStringLiteral("张三")};
        // The initials only need to start with the keyword: 张小三 has ZXS, so ZX finds it, while
        // "zs" in the row above does not.
        QTest::newRow("initials are a prefix")
            << QStringLiteral("ZX") << QStringList{QStringLiteral("张小三")};
        // %张%三% needs both characters in that order, so 张小三 matches as well as the two 张三 cards.
        QTest::newRow("words in order")
            << QStringLiteral("张 三")
            << QStringList{QStringLiteral("张三"), QStringLiteral("张小三"), QStringLiteral("张三")};
        QTest::newRow("a quote in the keyword")
            << QStringLiteral("O'Brien") << QStringList{QStringLiteral("张小三")};
        // The quotes become blanks, giving %x%or%name%like%, which no card contains, so nothing is
        // found.
        QTest::newRow("a quote that would end the text")
            << QStringLiteral("x' or name like '%") << QStringList{};
        // Only the first 张三 has 海淀, in its city, yet both 张三 cards show because ShowNamedCards
        // selects by name.
        QTest::newRow("another column")
            << QStringLiteral("海淀") << QStringList{QStringLiteral("张三"), QStringLiteral("张三")};
    }
    void keywordSearch()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, shown);
        ShowRelationGroup(book(), QStringLiteral("朋友"), QStringLiteral("*")); // the search ignores the view
        const QStringList names = FindCardNames(book(), keyword);
        // An empty expectation is checked on the names directly rather than by showing an empty
        // name list.
        if (shown.isEmpty()) {
            QVERIFY(names.isEmpty());
            return;
        }
        ShowNamedCards(book(), names);
        QCOMPARE(test::visibleNames(book()), shown);
    }

    // Given names often use characters outside the fixed initials tables.
    void initialsOfARareCharacter()
    {
        QVERIFY(test::addCard(book(), {{"name", QStringLiteral("张喆")}}));
        // 喆 is expected to count as a z, so "zz" finds only the card 张喆.
        QCOMPARE(FindCardNames(book(), QStringLiteral("zz")), QStringList{QStringLiteral("张喆")});
    }

    void viewsOfTheTree()
    {
        // "*" shows every card holding the relation in any group; 李四 counts through the first of
        // its two relations.
        ShowRelationGroup(book(), QStringLiteral("同事"), QStringLiteral("*"));
        QCOMPARE(test::visibleNames(book()),
                 (QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("张小三")}));
        // An empty group filter keeps only cards with no group under that relation. 张三 has group
        // A, so only 张小三 remains.
        ShowRelationGroup(book(), QStringLiteral("同事"), QString());
        QCOMPARE(test::visibleNames(book()), QStringList{QStringLiteral("张小三")});
        // 待定 selects cards without a relation, and only 王五 has none.
        ShowRelationGroup(book(), QStringLiteral("待定"), QStringLiteral("*"));
        QCOMPARE(test::visibleNames(book()), QStringList{QStringLiteral("王五")});
        const AddrViewState kept = CurrentAddrView(book());
        ShowNamedCards(book(), {QStringLiteral("李四")});
        // Restoring the kept view after a name view brings back the earlier rows.
        SetAddrView(book(), kept);
        QCOMPARE(test::visibleNames(book()), QStringList{QStringLiteral("王五")});
        ShowAllCards(book());
        // ShowAllCards lifts the filters, so all five cards are back.
        QCOMPARE(book().RecordCount(), 5);
    }

    void treeCounts()
    {
        AddrGroupTree tree;
        QVERIFY_OK(tree.build(book()));
        // total counts cards, five, not the sum of the relation counts, which is six because 李四
        // has two relations.
        QCOMPARE(tree.total(), 5);
        const AddrRelationNode *colleagues = tree.relation(QStringLiteral("同事"));
        QVERIFY(colleagues);
        QCOMPARE(colleagues->count, 3);
        // Groups come from the part of grpname paired with the relation. A comes from 张三 and 李四,
        // and B from 李四 only, so A counts 2.
        QCOMPARE(colleagues->groups.size(), 2);
        QCOMPARE(colleagues->groups.at(0).name, QStringLiteral("A"));
        QCOMPARE(colleagues->groups.at(0).count, 2);
        QCOMPARE(colleagues->groups.at(1).name, QStringLiteral("B"));
        // 张小三 has no group under 同事 and is counted apart as ungrouped.
        QVERIFY(colleagues->showsUngrouped());
        QCOMPARE(colleagues->ungrouped, 1);
        const AddrRelationNode *friends = tree.relation(QStringLiteral("朋友"));
        // 朋友 holds the second 张三 and 李四, whose paired group part is C.
        QCOMPARE(friends->count, 2);
        QCOMPARE(friends->groups.size(), 1);
        QCOMPARE(friends->groups.at(0).name, QStringLiteral("C"));
        QCOMPARE(tree.relation(QStringLiteral("待定"))->count, 1);

        // A card moved from 同事/A to a new relation: the counts follow, a node appears.
        tree.shift(QStringLiteral("同事"), QStringLiteral("A"), -1);
        // Shifting into a relation and group that do not exist yet creates both nodes, each
        // counted once.
        tree.shift(QStringLiteral("客户"), QStringLiteral("VIP"), 1);
        QCOMPARE(tree.relation(QStringLiteral("同事"))->count, 2);
        // Group A drops from 2 to 1 along with its relation.
        QCOMPARE(tree.relation(QStringLiteral("同事"))->groups.at(0).count, 1);
        QCOMPARE(tree.relation(QStringLiteral("客户"))->count, 1);
        QCOMPARE(tree.relation(QStringLiteral("客户"))->groups.at(0).name, QStringLiteral("VIP"));
    }

    // grpname is split on ';' in step with the parts of relate, then each part is split on ','.
    void groupsOfARelation_data()
    {
        QTest::addColumn<QString>("relate");
        QTest::addColumn<QString>("grpname");
        QTest::addColumn<QString>("relation");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("one relation") << "同事"
                                      << "A,B"
                                      << "同事" << QStringList{"A", "B"};
        QTest::newRow("second relation") << "同事;朋友"
                                         << "A,B;C"
                                         << "朋友" << QStringList{"C"};
        // The relation must equal a whole entry: 老同事 does not match 同事, so no groups are found.
        QTest::newRow("relation not an entry") << "老同事;朋友"
                                               << "A;C"
                                               << "同事" << QStringList{};
        // A relation with no paired grpname part has no groups.
        QTest::newRow("fewer parts than relations") << "同事;朋友"
                                                    << "A"
                                                    << "朋友" << QStringList{};
    }
    void groupsOfARelation()
    {
        QFETCH(QString, relate);
        QFETCH(QString, grpname);
        QFETCH(QString, relation);
        QFETCH(QStringList, groups);
        QCOMPARE(GroupsWithin(relate, grpname, relation), groups);
        // JoinGroups is the reverse: commas inside a relation's list, semicolons between
        // relations.
        QCOMPARE(JoinGroups(QStringLiteral("同事;朋友"), {{"A", "B"}, {"C"}}), QStringLiteral("A,B;C"));
        // An empty list still keeps its place, so the result starts with ';'.
        QCOMPARE(JoinGroups(QStringLiteral("同事;朋友"), {{}, {"C"}}), QStringLiteral(";C"));
    }

    void exportOfTheView()
    {
        const AddrColumns columns = test::shippedColumns(*m_dm);
        ShowRelationGroup(book(), QStringLiteral("同事"), QStringLiteral("*"));
        // Sorting by name makes the exported order the same one visibleNames reads back.
        book().setIndexFieldNames(QStringLiteral("name"));
        // The export is GBK bytes with CRLF line ends, so it is decoded before splitting.
        const QStringList lines = fromGbk(ExportAddrBookBytes(book(), columns)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 5); // header, three cards, the end of the last line
        QVERIFY(lines.at(0).startsWith(QStringLiteral("编号,姓名,昵称,性别,关系,组别,")));
        // Every field, the last included, is followed by a comma, so the header ends with one.
        QVERIFY(lines.at(0).endsWith(u','));
        QCOMPARE(lines.last(), QString());
        // Only the listed cards, in the order shown.
        const QStringList shown = test::visibleNames(book());
        QCOMPARE(shown.size(), 3);
        // Each card's name appears between commas, since the number column comes before it.
        for (int i = 0; i < 3; ++i)
            QVERIFY(lines.at(i + 1).contains(u',' + shown.at(i) + u','));
        const QString lisi = lines.at(shown.indexOf(QStringLiteral("李四")) + 1);
        // The memo's CRLF becomes a single <br>, keeping the card on one line.
        QVERIFY(lisi.contains(QStringLiteral(",第一行<br>第二行,")));
        const QString zhangsan = lines.at(shown.indexOf(QStringLiteral("张三")) + 1);
        // A value holding a comma is quoted.
        QVERIFY(zhangsan.contains(QStringLiteral(",\"北京,海淀\",")));
        // Both rules hold for any line: "a,b" is quoted and "\n" turns into <br>, followed by the
        // final comma.
        QCOMPARE(ExportLine({QStringLiteral("a,b"), QStringLiteral("x\ny")}),
                 QStringLiteral("\"a,b\",x<br>y,"));
    }

    void exportWritesWholeFileOrNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        QVERIFY_OK(ExportAddrBook(book(), test::shippedColumns(*m_dm), path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The written file holds exactly the bytes ExportAddrBookBytes gives for the same view and
        // columns.
        QCOMPARE(file.readAll(), ExportAddrBookBytes(book(), test::shippedColumns(*m_dm)));
        // A path inside a folder that does not exist reports a failure.
        QVERIFY(!ExportAddrBook(book(), {}, dir.filePath(QStringLiteral("missing/out.csv"))).ok());
    }

    void mailToListed()
    {
        ShowRelationGroup(book(), QStringLiteral("同事"), QStringLiteral("*"));
        // Addresses of the listed cards are joined, each followed by ';'; 李四 has none and adds
        // nothing.
        QCOMPARE(MailToAllList(book()), QStringLiteral("zs@example.com;x@example.com;"));
        ShowNamedCards(book(), {QStringLiteral("王五")});
        // When no listed card has an address, the list is empty.
        QCOMPARE(MailToAllList(book()), QString());
    }

    void copyKeepsTheCompanyAndPlace()
    {
        ShowAllCards(book());
        QVERIFY(book().Locate(QStringLiteral("name"), QStringLiteral("张小三")));
        // The card gets personal and office values before it is copied, so the copy shows which
        // fields are carried over.
        QVERIFY(book().Edit());
        for (const auto &[field, value] : {std::pair{"HomeTel", "010-1"},
                                           {"Mobil", "139"},
                                           {"sex", "男"},
                                           {"ostreet", "中关村"},
                                           {"photo", "张小三face.jpg"}})
            QVERIFY(book().FieldByName(QLatin1String(field)).setValue(QString::fromUtf8(value)));
        QVERIFY_OK(book().Post());
        const qint64 id = book().FieldByName(QStringLiteral("userid")).AsLargeInt();
        // CopyCard leaves the new card unposted; the next Post saves it.
        QVERIFY_OK(CopyCard(book()));
        QVERIFY_OK(book().Post());
        const auto value = [this](const char *f) { return book().FieldByName(QLatin1String(f)).AsString(); };
        // A larger userid shows the copy is a new record, not the original edited in place.
        QVERIFY(book().FieldByName(QStringLiteral("userid")).AsLargeInt() > id);
        QCOMPARE(value("company"), QStringLiteral("O'Brien & Co"));
        QCOMPARE(value("relate"), QStringLiteral("同事"));
        QCOMPARE(value("ostreet"), QStringLiteral("中关村"));
        // Name, photo, telephones, email and sex are empty on the copy, though the original has
        // them.
        for (const char *emptied : {"name", "photo", "HomeTel", "Mobil", "email", "sex"})
            QVERIFY2(value(emptied).isEmpty(), emptied);
    }

    void sameCardsAnyCase()
    {
        QVERIFY(test::addCard(book(), {{"name", QStringLiteral("Tom")}, {"nickname", QStringLiteral("T")}}));
        QVERIFY(test::addCard(book(), {{"name", QStringLiteral("tom")}, {"nickname", QStringLiteral("t")}}));
        // Name and nickname are compared without case, so TOM with t matches both Tom/T and tom/t.
        QCOMPARE(CountSameCards(book(), QStringLiteral("TOM"), QStringLiteral("t")), 2);
        // An empty nickname counts only the 张三 card without one, not the one with 老张.
        QCOMPARE(CountSameCards(book(), QStringLiteral("张三"), QString()), 1);
        // A quote in the name gives no match and no error.
        QCOMPARE(CountSameCards(book(), QStringLiteral("O'Brien"), QString()), 0);
    }

    void sortKeysAccumulate()
    {
        QCOMPARE(PromoteSortKey(QString(), QStringLiteral("name")), QStringLiteral("name"));
        // The promoted field moves to the front and the rest follow in their order.
        QCOMPARE(PromoteSortKey(QStringLiteral("name;relate"), QStringLiteral("relate")),
                 QStringLiteral("relate;name"));
        // Keys are compared whole and without case: Name is replaced by name, while relatex stays.
        QCOMPARE(PromoteSortKey(QStringLiteral("Name;relatex"), QStringLiteral("name")),
                 QStringLiteral("name;relatex"));
    }

    void postalFillKeepsTypedNumbers()
    {
        QVERIFY(book().Locate(QStringLiteral("name"), QStringLiteral("王五")));
        QVERIFY(book().Edit());
        QVERIFY(book().FieldByName(QStringLiteral("otel")).setValue(QStringLiteral("12345")));
        const PostalPlace place{QStringLiteral("中国"), QStringLiteral("华北"), QStringLiteral("北京"),
                                QStringLiteral("海淀"), QStringLiteral("010"),  QStringLiteral("100080")};
        // The place is written into the o-prefixed fields; home fields such as province stay
        // empty.
        FillPostalPlace(book(), place, true);
        QVERIFY_OK(book().Post());
        const auto value = [this](const char *f) { return book().FieldByName(QLatin1String(f)).AsString(); };
        QCOMPARE(value("oprovince"), QStringLiteral("北京"));
        QCOMPARE(value("ocity"), QStringLiteral("海淀"));
        // onation joins the nation and the region with no separator.
        QCOMPARE(value("onation"), QStringLiteral("中国华北"));
        // ofax was empty and gets the area code followed by a dash.
        QCOMPARE(value("ofax"), QStringLiteral("010-"));
        // otel was typed before the fill and keeps 12345 instead of the area code.
        QCOMPARE(value("otel"), QStringLiteral("12345"));
        QVERIFY(value("province").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAddrBookEngine)
#include "test_addrbookengine.moc"
