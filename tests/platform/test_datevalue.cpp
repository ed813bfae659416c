/*
 * Checks conversions between dates and day-number values, the short date text, date parsing and
 * the settable clock. clockCanBeSet puts the clock back to real time before it ends.
 */
#include "platform/Clock.h"
#include "platform/DateValue.h"

#include <QTest>

using namespace tessarin;

class TestDateValue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dayNumbers()
    {
        QCOMPARE(toDateValue(QDate(1899, 12, 30)), 0.0);
        QCOMPARE(toDateValue(QDate(2005, 3, 14)), 38425.0);
        QCOMPARE(dateFromValue(38425.75), QDate(2005, 3, 14));
        // The fraction is the time of day: .75 of 24 hours is 18:00, and 6:00 converted back gives
        // .25.
        QCOMPARE(dateTimeFromValue(38425.75), QDateTime(QDate(2005, 3, 14), QTime(18, 0)));
        QCOMPARE(toDateValue(QDateTime(QDate(2005, 3, 14), QTime(6, 0))), 38425.25);
        // A whole value prints with no decimal part; a fraction keeps its digits.
        QCOMPARE(dayNumberText(38425.0), QStringLiteral("38425"));
        QCOMPARE(dayNumberText(38425.25), QStringLiteral("38425.25"));
    }
    // The short date is written by hand for speed: it must stay what Qt's format gives.
    void shortDateMatchesQtFormat_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::newRow("usual") << QDate(2005, 3, 14);
        QTest::newRow("two-digit month and day") << QDate(1999, 12, 31);
        QTest::newRow("year below 1000") << QDate(987, 1, 2);
        QTest::newRow("year 1") << QDate(1, 1, 1);
        QTest::newRow("before Christ") << QDate(-44, 3, 15);
        QTest::newRow("five-digit year") << QDate(12345, 6, 7);
        QTest::newRow("invalid") << QDate();
    }
    void shortDateMatchesQtFormat()
    {
        QFETCH(QDate, date);
        // Qt's M and d are unpadded, so the hand-written text must not pad either; for the invalid
        // row both sides must give the same text.
        QCOMPARE(shortDateText(date), date.toString(QStringLiteral("yyyy-M-d")));
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("m/d/yyyy") << "3/14/2005" << QDateTime(QDate(2005, 3, 14), QTime(0, 0));
        QTest::newRow("yyyy-M-d") << "2005-3-14" << QDateTime(QDate(2005, 3, 14), QTime(0, 0));
        QTest::newRow("with time") << "3/14/2005 8:05" << QDateTime(QDate(2005, 3, 14), QTime(8, 5));
        QTest::newRow("with seconds")
            << "2005-03-14 08:05:09" << QDateTime(QDate(2005, 3, 14), QTime(8, 5, 9));
        QTest::newRow("no date") << "14.3.2005" << QDateTime();
        // A day that does not exist in its month is rejected rather than rolled over.
        QTest::newRow("invalid day") << "2/30/2005" << QDateTime();
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto got = parseDateText(text);
        // Presence must match validity first; the value is compared only when one came back.
        QCOMPARE(got.has_value(), expected.isValid());
        if (got) QCOMPARE(*got, expected);
    }
    void clockCanBeSet()
    {
        const QDateTime wed(QDate(2026, 12, 9), QTime(10, 0));
        Clock::set(wed);
        QCOMPARE(Clock::now(), wed);
        // Qt numbers weekdays from Monday as 1, so 3 is the Wednesday that was set.
        QCOMPARE(Clock::today().dayOfWeek(), 3);
        Clock::reset();
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime now = Clock::now();
        // After reset the clock must read between two real readings taken around it.
        QVERIFY(before <= now && now <= QDateTime::currentDateTime());
    }
};

QTEST_GUILESS_MAIN(TestDateValue)
#include "test_datevalue.moc"
