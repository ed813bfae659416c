// Record rules of the accounts tables, on tables in memory.
#include "accounts/AccountEvents.h"
#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"

#include <QTest>

using namespace tessarin;

// Checks account rules on tables held in a MemoryDatabase. It covers reading a typed number into a
// value or an error key, FixSave's CloseDate derived from TranDate and a term in months, and
// ArtList's money values derived from price, count and current price. The table tests each define
// their fields, create the data set and install the events before the first Append. They then post
// records and read the calculated fields back.
class TestAccountEvents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A rejected row has no value to compare, so its value column is 0.0 and is never read.
    void numberText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal") << QStringLiteral("12.5") << true << 12.5;
        QTest::newRow("negative with blanks") << QStringLiteral(" -3 ") << true << -3.0;
        QTest::newRow("exponent") << QStringLiteral("1e3") << true << 1000.0;
        QTest::newRow("letters") << QStringLiteral("12a") << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        // A thousands separator is refused, so "1,000" gives the error key instead of 1000.
        QTest::newRow("group separator") << QStringLiteral("1,000") << false << 0.0;
        // Texts that would parse to NaN or an infinity are refused, just like letters.
        QTest::newRow("not a number") << QStringLiteral("nan") << false << 0.0;
        QTest::newRow("infinity") << QStringLiteral("inf") << false << 0.0;
    }

    void numberText()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(double, value);
        const NumberEntry entry = ProfdnumSetText(text);
        // The value is present exactly for the accepted texts.
        QCOMPARE(entry.value.has_value(), accepted);
        if (accepted) {
            QCOMPARE(*entry.value, value);
            QVERIFY(entry.errorKey.isEmpty());
        } else {
            // Every rejection carries the same message key, whatever made the text invalid.
            QCOMPARE(entry.errorKey, QStringLiteral("PleaseInputValidNum"));
        }
    }

    void closeDate_data()
    {
        QTest::addColumn<QDate>("tranDate");
        QTest::addColumn<int>("fixdays");
        QTest::addColumn<QDate>("closeDate");
        // The term counts months: 12 from 2004-3-15 lands on 2005-3-15.
        QTest::newRow("one year") << QDate(2004, 3, 15) << 12 << QDate(2005, 3, 15);
        // A day past the end of the target month is cut to that month's last day. 31 January plus
        // one month is 29 February in 2004 and 28 February in 2005, and 31 August plus three is 30
        // November.
        QTest::newRow("31 January, leap year") << QDate(2004, 1, 31) << 1 << QDate(2004, 2, 29);
        QTest::newRow("31 January, common year") << QDate(2005, 1, 31) << 1 << QDate(2005, 2, 28);
        QTest::newRow("31 August + 3") << QDate(2005, 8, 31) << 3 << QDate(2005, 11, 30);
        QTest::newRow("no term") << QDate(2004, 3, 15) << 0 << QDate();
        // A start in 1930 gives no close date, while the next day, 1931-1-1, gives 1931-4-1.
        QTest::newRow("1930") << QDate(1930, 12, 31) << 3 << QDate();
        QTest::newRow("1931") << QDate(1931, 1, 1) << 3 << QDate(1931, 4, 1);
        QTest::newRow("no start") << QDate() << 3 << QDate();
    }

    void closeDate()
    {
        QFETCH(QDate, tranDate);
        QFETCH(int, fixdays);
        QFETCH(QDate, closeDate);

        MemoryDatabase mdb;
        TGnTbl fixSave(mdb, QStringLiteral("FixSave"));
        fixSave.FieldDefinitions = {field(QStringLiteral("TranDate"), FieldKind::Date),
                                    field(QStringLiteral("fixdays"), FieldKind::Integer),
                                    calcField(QStringLiteral("CloseDate"), FieldKind::Date)};
        QVERIFY(fixSave.CreateDataSet());
        // The events are installed before the record is appended and posted, so the posted
        // record's CloseDate comes from them.
        installFixSaveEvents(fixSave);
        QVERIFY(fixSave.Append());
        // An invalid date is stored as a null value, which is how the "no start" row gets an empty
        // TranDate.
        QVERIFY(fixSave.FieldByName(QStringLiteral("TranDate"))
                    .setValue(tranDate.isValid() ? QVariant(tranDate) : QVariant()));
        QVERIFY(fixSave.FieldByName(QStringLiteral("fixdays")).setValue(fixdays));
        QVERIFY(fixSave.Post());
        fixSave.First();
        QCOMPARE(fixSave.FieldByName(QStringLiteral("CloseDate")).AsDate(), closeDate);
        // The display text drops leading zeros (2005-3-15) and is empty when there is no close
        // date.
        QCOMPARE(FixSaveCloseDateGetText(fixSave),
                 closeDate.isValid() ? closeDate.toString(QStringLiteral("yyyy-M-d")) : QString());
    }

    void articleValuesInMoney()
    {
        MemoryDatabase mdb;
        TGnTbl artList(mdb, QStringLiteral("ArtList"));
        artList.FieldDefinitions = {field(QStringLiteral("Id"), FieldKind::AutoInc),
                                    field(QStringLiteral("Price"), FieldKind::Money),
                                    field(QStringLiteral("Num"), FieldKind::Integer),
                                    calcField(QStringLiteral("Value"), FieldKind::Money),
                                    field(QStringLiteral("CurPrice"), FieldKind::Money),
                                    calcField(QStringLiteral("CurValue"), FieldKind::Money)};
        QVERIFY(artList.CreateDataSet());
        installArtListEvents(artList);
        // Appends and posts one article; the prices are variants so that a null price can be
        // passed.
        const auto add = [&artList](const QVariant &price, int num, const QVariant &curPrice) {
            QVERIFY(artList.Append());
            QVERIFY(artList.FieldByName(QStringLiteral("Price")).setValue(price));
            QVERIFY(artList.FieldByName(QStringLiteral("Num")).setValue(num));
            QVERIFY(artList.FieldByName(QStringLiteral("CurPrice")).setValue(curPrice));
            QVERIFY(artList.Post());
        };
        add(0.1, 3, 1.23456);     // 3 × 0.1 is 0.3 in money; curPrice holds 1.2346
        add(QVariant(), 2, 1e15); // no price reads as 0; beyond money's range gives no value
        artList.First();
        QCOMPARE(artList.FieldByName(QStringLiteral("Value")).AsFloat(), 0.3);
        // CurValue uses the stored, rounded current price: 3 × 1.2346 = 3.7038, where the
        // unrounded 1.23456 would give 3.70368.
        QCOMPARE(artList.FieldByName(QStringLiteral("CurValue")).AsFloat(), 3.7038);
        artList.Next();
        // The null price of the second article is read as 0, so its Value is 2 × 0 = 0.
        QCOMPARE(artList.FieldByName(QStringLiteral("Value")).AsFloat(), 0.0);
        // 2 × 1e15 = 2e15 lies beyond the money range, so CurValue stays null.
        QVERIFY(artList.FieldByName(QStringLiteral("CurValue")).IsNull());
    }
};

// Runs the tests under a core application; nothing here needs widgets.
QTEST_GUILESS_MAIN(TestAccountEvents)
#include "test_accountevents.moc"
