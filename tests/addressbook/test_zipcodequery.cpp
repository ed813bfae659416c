// The postal-code table by place, over the shipped reference archive: well-known cities
// found by name, initials and codes; the query boxes' filter; regions and districts; the
// look-up of the address book's postal-code fill.
#include "addressbook/ZipCodeQuery.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"

#include <QTest>
#include <memory>

using namespace tessarin;

namespace
{

QStringList column(TDataSet &table, const char *field)
{
    QStringList values;
    // The field is looked up once, before the loop, and then read again on each row that the loop
    // moves to.
    const TField f = table.FieldByName(QLatin1String(field));
    // This walks every row the current filter and index let through, in their order, and leaves
    // the cursor where Next stopped.
    for (table.First(); !table.Eof(); table.Next())
        values << f.AsString();
    return values;
}

} // namespace

// Each test gets a fresh staged folder and data module from init, so edits and filters never carry
// over from one test to another.
class TestZipCodeQuery : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<test::StagedFolder> m_folder;
    std::unique_ptr<Tdm> m_dm;

    // Every check in this class goes through this one table of the data module.
    TGnTbl &zipCode() { return m_dm->ZipCode; }

    // The cities of the rows the boxes' filter shows.
    QStringList found(const ZipCodeQueryBoxes &boxes)
    {
        // The boxes are given in the order initials, name, postal code, area code, as the calls in
        // wellKnownCities use them; the filter is replaced on each call rather than combined with
        // the last one.
        zipCode().setFilter(ZipCodeQueryFilter(boxes));
        // The filter text narrows the rows only once filtering is on, and found leaves it on for
        // the checks that follow.
        zipCode().setFiltered(true);
        return column(zipCode(), "city");
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<test::StagedFolder>();
        m_dm = std::make_unique<Tdm>();
        m_dm->setProgramFolder(m_folder->path());
        // Opening can fail, for instance if the staged folder lacks the archive, and every later
        // check needs the table open.
        QVERIFY(zipCode().OpenTable());
        // Rows come in postal-code order, which expected lists such as the one in
        // postalCodeByFirstFourDigits depend on.
        zipCode().setIndexFieldNames(QStringLiteral("postzip"));
    }

    void cleanup()
    {
        // The data module is released before the folder it was set over.
        m_dm.reset();
        m_folder.reset();
    }

    void wellKnownCities_data()
    {
        // Each row gives a city's name, initials, postal code, area code and province.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("postZip");
        QTest::addColumn<QString>("telZip");
        QTest::addColumn<QString>("province");
        QTest::newRow("Beijing") << "北京"
                                 << "BJ"
                                 << "100000"
                                 << "010"
                                 << "北京市";
        QTest::newRow("Shanghai") << "上海"
                                  << "SH"
                                  << "200000"
                                  << "021"
                                  << "上海市";
        QTest::newRow("Guangzhou") << "广州"
                                   << "GZ"
                                   << "510000"
                                   << "020"
                                   << "广东省";
        QTest::newRow("Shenzhen") << "深圳"
                                  << "SZ"
                                  << "518000"
                                  << "0755"
                                  << "广东省";
        QTest::newRow("Chengdu") << "成都"
                                 << "CD"
                                 << "610000"
                                 << "028"
                                 << "四川省";
        QTest::newRow("Chongqing, 重 read chong") << "重庆"
                                                  << "CQ"
                                                  << "400000"
                                                  << "023"
                                                  << "重庆市";
    }
    void wellKnownCities()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QFETCH(QString, postZip);
        QFETCH(QString, telZip);
        QFETCH(QString, province);

        // A name matches exactly one row, and the next three checks read that place's fields from
        // the table as found left it.
        QCOMPARE(found({{}, name, {}, {}}), QStringList{name});
        QCOMPARE(zipCode().FieldByName(QStringLiteral("PostZip")).AsString(), postZip);
        QCOMPARE(zipCode().FieldByName(QStringLiteral("TelZip")).AsString(), telZip);
        QCOMPARE(zipCode().FieldByName(QStringLiteral("Province")).AsString(), province);
        // Initials may be shared by several cities, so this only asks that the city is among them;
        // the lower-case check shows that case does not matter.
        QVERIFY(found({initials, {}, {}, {}}).contains(name));
        QVERIFY(found({initials.toLower(), {}, {}, {}}).contains(name));
        QVERIFY(found({{}, {}, postZip, {}}).contains(name));
        QVERIFY(found({{}, {}, {}, telZip}).contains(name));
        // Initials, postal code and area code together narrow the table to this one city.
        QCOMPARE(found({initials, {}, postZip, telZip}), QStringList{name});

        // The look-up returns an empty optional when no place fits, which is why it is checked
        // before it is used.
        const std::optional<PostalPlace> place = LookUpPostalCode(zipCode(), postZip);
        QVERIFY(place);
        QCOMPARE(place->city, name);
        QCOMPARE(place->telZip, telZip);
        QCOMPARE(place->province, province);
        QCOMPARE(place->nation, QStringLiteral("中国"));
    }

    // A whole code finds every code from its first four digits and 00 to 99.
    void postalCodeByFirstFourDigits()
    {
        const QStringList codes =
            (found({{}, {}, QStringLiteral("100080"), {}}), column(zipCode(), "PostZip"));
        QCOMPARE(codes, (QStringList{"100000", "100010", "100020", "100032", "100043", "100071", "100080"}));
        // Four digits alone, here 1011, also match as a leading part of the code.
        QVERIFY(found({{}, {}, QStringLiteral("1011"), {}}).contains(QStringLiteral("通州区")));
    }

    void namePatternNeedsTypedWildcards()
    {
        // The name box is used as a pattern and not as a substring search, so 成 alone matches no
        // city and 成% matches only 成都.
        QVERIFY(found({{}, QStringLiteral("成"), {}, {}}).isEmpty());
        QCOMPARE(found({{}, QStringLiteral("成%"), {}, {}}), QStringList{QStringLiteral("成都")});
    }

    void blankBoxesLeaveTheTableUnfiltered()
    {
        // Boxes that are empty or hold only blanks give an empty filter, which leaves every row
        // shown.
        QCOMPARE(ZipCodeQueryFilter({}), QString());
        QCOMPARE(ZipCodeQueryFilter({QStringLiteral(" "), QStringLiteral("  "), {}, {}}), QString());
    }

    // Quotes typed into a box are looked for, never part of the statement.
    void quotesAreText()
    {
        QVERIFY(found({{}, QStringLiteral("x' or 'a'='a"), {}, {}}).isEmpty());
        QVERIFY(
            found({QStringLiteral("'"), {}, QStringLiteral("1'00"), QStringLiteral("0' or '1")}).isEmpty());
        // A quote inside the value is doubled within the quoted literal, so a'b becomes 'a''b'.
        QCOMPARE(ZipCodeProvinceFilter(QStringLiteral("a'b")), QStringLiteral("Province = 'a''b'"));
    }

    void regionsAndDistricts()
    {
        zipCode().setFilter(ZipCodeRegionFilter(QStringLiteral("华南")));
        zipCode().setFiltered(true);
        // A region spans many places, so duplicate provinces are removed and both lists are sorted
        // before they are compared.
        QStringList provinces = column(zipCode(), "Province");
        provinces.removeDuplicates();
        provinces.sort();
        QStringList south = {"广东省", "广西壮族自治区", "海南省", "香港特别行政区", "澳门特别行政区"};
        south.sort();
        QCOMPARE(provinces, south);

        // With the postal-code order cleared, the districts come back in the order the table then
        // gives, and 东城区 is expected first.
        zipCode().setIndexFieldNames(QString());
        // Filtering is still on from the region check, so setFilter alone swaps the filter.
        zipCode().setFilter(ZipCodeProvinceFilter(QStringLiteral("北京市")));
        const QStringList districts = ZipCodeDistricts(zipCode());
        QCOMPARE(districts.size(), 16);
        QCOMPARE(districts.first(), QStringLiteral("东城区"));
        // A district filter needs both the province and the district, and 海淀区 has the single code
        // 100080.
        zipCode().setFilter(ZipCodeDistrictFilter(QStringLiteral("北京市"), QStringLiteral("海淀区")));
        QCOMPARE(column(zipCode(), "PostZip"), QStringList{QStringLiteral("100080")});

        zipCode().setFilter(ZipCodeProvinceFilter(QStringLiteral("河北省")));
        // A province whose places have no districts gives an empty list.
        QVERIFY(ZipCodeDistricts(zipCode()).isEmpty());
    }

    void lookUp_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("city"); // empty: nothing found
        // Fewer than four digits are not enough for a look-up.
        QTest::newRow("three digits fill nothing") << "100"
                                                   << "";
        QTest::newRow("four digits") << "1000"
                                     << "北京";
        // 610041 is not stored, so the nearest code before it, 成都's 610000, is taken because it
        // shares the digits 6100.
        QTest::newRow("a code between two places takes the one before") << "610041"
                                                                        << "成都";
        QTest::newRow("a code of a place's four digits") << "518001"
                                                         << "深圳";
        QTest::newRow("blanks are trimmed") << " 5100 "
                                            << "广州";
        // 123456 comes after stored codes, but none of them starts with 1234, so nothing is
        // filled; 999999 likewise has no place sharing its first four digits.
        QTest::newRow("no place shares the first four") << "123456"
                                                        << "";
        QTest::newRow("beyond the last code") << "999999"
                                              << "";
        // The code is compared as text, so its leading 0 is kept and 050000 finds 石家庄.
        QTest::newRow("a code that begins with 0") << "050000"
                                                   << "石家庄";
    }
    void lookUp()
    {
        QFETCH(QString, typed);
        QFETCH(QString, city);
        const std::optional<PostalPlace> place = LookUpPostalCode(zipCode(), typed);
        // A missing place is compared as an empty city, the value the data rows use for nothing
        // found.
        QCOMPARE(place ? place->city : QString(), city);
    }

    // The look-up opens the table itself and sees every place whatever a window shows.
    void lookUpIgnoresTheWindowsFilterAndOpensTheTable()
    {
        // The filter keeps only 华南 places, and Shanghai's 200000 is not among them.
        zipCode().setFilter(ZipCodeRegionFilter(QStringLiteral("华南")));
        zipCode().setFiltered(true);
        zipCode().First();
        const QString current = zipCode().FieldByName(QStringLiteral("city")).AsString();
        QCOMPARE(LookUpPostalCode(zipCode(), QStringLiteral("200000"))->city, QStringLiteral("上海"));
        // After the look-up, both the window's filter and its current row are as they were before.
        QVERIFY(zipCode().Filtered());
        QCOMPARE(zipCode().FieldByName(QStringLiteral("city")).AsString(), current);

        // With the table closed, the look-up still answers, here with 7100 giving 西安.
        zipCode().Close();
        QCOMPARE(LookUpPostalCode(zipCode(), QStringLiteral("7100"))->city, QStringLiteral("西安"));
    }
};

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestZipCodeQuery)
#include "test_zipcodequery.moc"
