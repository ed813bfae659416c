// Lunar dates, names, solar terms and festivals. Expected lunar dates and terms are those of
// the published Chinese calendar (for example the Hong Kong Observatory's tables); festival
// texts follow the festival tables of CNYear.cpp.
#include "calendar/CNYear.h"
#include "calendar/CNYearData.h"

#include "support/TestSupport.h"

#include <QProcess>
#include <QTest>

using namespace tessarin;

namespace
{

// Day 0 of the offsets passed to DaysToLunar throughout this file.
const QDate firstDay(LunarFirstYear, 1, 1);
// The last Gregorian day the tables cover; the out-of-range tests use the days just before
// firstDay and just after this one.
const QDate lastDay(LunarLastYear, 12, 31);

// A lunar date walked forward one day at a time with the lunar-year table alone.
struct LunarCursor {
    int year = 1900; // 1 January 1901 is day 11 of the eleventh month of 1900
    int month = 11;
    int day = 11;
    bool leap = false;

    // Year 1900 comes before the tables, so its two months are fixed here. For table years a leap
    // month takes its length from leapDays, any other month from days.
    int monthLength() const
    {
        if (year == 1900) // before the tables: the eleventh month has 29 days, the twelfth 30
            return month == 11 ? 29 : 30;
        const LunarMonthLength length = LunarMonthDays(year, month);
        return leap ? length.leapDays : length.days;
    }

    // After a month's last day, the cursor first enters that month's leap month if one follows and
    // it is not already in it; otherwise it moves to the next month, and after month 12 to month 1
    // of the next year. For example, in 2004 the 30th of month 2 is followed by leap month 2, day
    // 1, and that leap month's last day by month 3, day 1.
    void advance()
    {
        if (++day <= monthLength()) return;
        day = 1;
        if (!leap && year > 1900 && LunarMonthDays(year, month).leapDays > 0) {
            leap = true;
            return;
        }
        leap = false;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }

    // The encoding LunarDate returns: month × 100 + day, negated in a leap month. Day 15 of leap
    // month 2 gives −215.
    int lunarDate() const { return (leap ? -1 : 1) * (month * 100 + day); }
};

} // namespace

class TestCnYear : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void days_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("lunarDate");
        QTest::addColumn<int>("lunarYear");
        QTest::addColumn<QString>("monthText");
        QTest::addColumn<QString>("dayName");
        QTest::addColumn<QString>("dayText");
        QTest::addColumn<QString>("festival");
        QTest::addColumn<int>("term");
        QTest::addColumn<QString>("yearText");

        // Texts are given as UTF-8 literals and turned into QString here.
        const auto row = [](const char *name, QDate date, int lunarDate, int lunarYear, const char *monthText,
                            const char *dayName, const char *dayText, const char *festival, int term,
                            const char *yearText) {
            QTest::newRow(name) << date << lunarDate << lunarYear << QString::fromUtf8(monthText)
                                << QString::fromUtf8(dayName) << QString::fromUtf8(dayText)
                                << QString::fromUtf8(festival) << term << QString::fromUtf8(yearText);
        };
        // Where a day has a festival or a term, the day text is that text with a leading '*';
        // otherwise it is the day name. The term column is 0 on days without a term.
        row("first day of the tables", {1901, 1, 1}, 1111, 1900, "冬月", "十一", "十一", "", 0,
            "农历庚子年(鼠)");
        row("last day of lunar 1900", {1901, 2, 18}, 1230, 1900, "腊月", "三十", "三十", "", 0,
            "农历庚子年(鼠)");
        row("new year 1901 on a term", {1901, 2, 19}, 101, 1901, "正月", "初一", "*雨水", "雨水", 4,
            "农历辛丑年(牛)");
        // The 2001 row has no festival on the date that has one in 2003, so whether a festival
        // appears depends on the year.
        row("valentine before festivals began", {2001, 2, 14}, 122, 2001, "正月", "廿二", "廿二", "", 0,
            "农历辛巳年(蛇)");
        row("valentine 2003", {2003, 2, 14}, 114, 2003, "正月", "十四", "*情人", "情人", 0, "农历癸未年(羊)");
        row("new year's eve 2004 on a term", {2004, 1, 21}, 1230, 2003, "腊月", "三十", "*大寒", "大寒", 2,
            "农历癸未年(羊)");
        row("spring festival 2004", {2004, 1, 22}, 101, 2004, "正月", "初一", "*春节", "春节", 0,
            "农历甲申年(猴)");
        row("second day of 2004", {2004, 1, 23}, 102, 2004, "正月", "初二", "初二", "", 0, "农历甲申年(猴)");
        row("last day before the leap month", {2004, 3, 20}, 230, 2004, "二月", "三十", "*春分", "春分", 6,
            "农历甲申年(猴)");
        row("leap month begins on a festival", {2004, 3, 21}, -201, 2004, "闰二", "初一", "*睡眠", "睡眠", 0,
            "农历甲申年(猴)");
        row("leap second month on a term", {2004, 4, 4}, -215, 2004, "闰二", "十五", "*清明", "清明", 7,
            "农历甲申年(猴)");
        row("month after the leap month", {2004, 4, 19}, 301, 2004, "三月", "初一", "初一", "", 0,
            "农历甲申年(猴)");
        row("mid-autumn 2004", {2004, 9, 28}, 815, 2004, "八月", "十五", "*中秋", "中秋", 0,
            "农历甲申年(猴)");
        row("labour day", {2005, 5, 1}, 323, 2005, "三月", "廿三", "*劳动", "劳动", 0, "农历乙酉年(鸡)");
        row("start of summer 2005", {2005, 5, 5}, 327, 2005, "三月", "廿七", "*立夏", "立夏", 9,
            "农历乙酉年(鸡)");
        row("day after the start of summer", {2005, 5, 6}, 328, 2005, "三月", "廿八", "廿八", "", 0,
            "农历乙酉年(鸡)");
        row("festival name with a slash", {2005, 7, 1}, 525, 2005, "五月", "廿五", "*党的生日/香港回归",
            "党的生日/香港回归", 0, "农历乙酉年(鸡)");
        // The rows show how texts combine: a term and a lunar festival run together, and a
        // Gregorian festival follows after ';'.
        row("term and gregorian festival", {2003, 12, 22}, 1129, 2003, "冬月", "廿九", "*冬至;光明",
            "冬至;光明", 24, "农历癸未年(羊)");
        row("Macao's return on the twentieth", {2026, 12, 20}, 1112, 2026, "冬月", "十二", "*澳门", "澳门", 0,
            "农历丙午年(马)");
        row("term and lunar festival", {2008, 8, 7}, 707, 2008, "七月", "初七", "*立秋七夕", "立秋七夕", 15,
            "农历戊子年(鼠)");
        row("term, lunar and gregorian festival", {2011, 6, 6}, 505, 2011, "五月", "初五", "*芒种端午;爱眼",
            "芒种端午;爱眼", 11, "农历辛卯年(兔)");
        // A date in early January can belong to the previous lunar year, here the leap eleventh
        // month of 2033, so lunarYear differs from the Gregorian year.
        row("new year's day in a leap eleventh month", {2034, 1, 1}, -1111, 2033, "闰冬", "十一", "*元旦",
            "元旦", 0, "农历癸丑年(牛)");
        row("twelfth month after the leap eleventh", {2034, 1, 20}, 1201, 2033, "腊月", "初一", "*大寒",
            "大寒", 2, "农历癸丑年(牛)");
        row("last day of the tables", {2050, 12, 31}, 1118, 2050, "冬月", "十八", "十八", "", 0,
            "农历庚午年(马)");
    }
    // Every function is checked against the same date. DaysToLunar takes the day count from
    // firstDay, and the year text is built from the lunar year, not the Gregorian one.
    void days()
    {
        QFETCH(QDate, date);
        QFETCH(int, lunarDate);
        QFETCH(int, lunarYear);
        QFETCH(QString, monthText);
        QFETCH(QString, dayName);
        QFETCH(QString, dayText);
        QFETCH(QString, festival);
        QFETCH(int, term);
        QFETCH(QString, yearText);
        QCOMPARE(LunarDate(date), lunarDate);
        QCOMPARE(DaysToLunar(int(firstDay.daysTo(date))).year, lunarYear);
        QCOMPARE(LunarMonthText(date), monthText);
        QCOMPARE(LunarDayName(date), dayName);
        QCOMPARE(LunarDayText(date), dayText);
        QCOMPARE(DayFestivalText(date), festival);
        QCOMPARE(SolarTerm(date.year(), date.month(), date.day()), term);
        QCOMPARE(LunarYearText(lunarYear), yearText);
    }
    // The names repeat every 60 years: 1984 starts the cycle and 2043 (1984 + 59) ends it. 1900 is
    // named even though it lies before the tables.
    void yearNames_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("name");
        QTest::newRow("first of the cycle") << 1984 << QStringLiteral("甲子年(鼠)");
        QTest::newRow("monkey") << 2004 << QStringLiteral("甲申年(猴)");
        QTest::newRow("last of the cycle") << 2043 << QStringLiteral("癸亥年(猪)");
        QTest::newRow("before the tables") << 1900 << QStringLiteral("庚子年(鼠)");
    }
    void yearNames()
    {
        QFETCH(int, year);
        QFETCH(QString, name);
        QCOMPARE(LunarYearName(year), name);
        QCOMPARE(LunarYearText(year), QStringLiteral("农历") + name);
    }

    // The Gregorian-year table (LunarDate) and the lunar-year table (a walk month by month,
    // and DaysToLunar) must describe the same calendar on every day.
    void tablesDescribeOneCalendar()
    {
        // Each day from firstDay to lastDay is checked three ways: LunarDate against the cursor,
        // DaysToLunar of the day count against the cursor, and LunarToDate back to the date.
        LunarCursor cursor;
        QList<QDate> newYears;
        int days = 0;
        for (QDate date = firstDay; date <= lastDay; date = date.addDays(1), ++days, cursor.advance()) {
            const QByteArray where = date.toString(Qt::ISODate).toLatin1();
            QVERIFY2(LunarDate(date) == cursor.lunarDate(), where);
            const LunarDay byYears = DaysToLunar(days);
            QVERIFY2(byYears.year == cursor.year && byYears.month == cursor.month &&
                         byYears.day == cursor.day && byYears.leap == cursor.leap,
                     where);
            // LunarToDate refuses 1900, as lunarToDateRefusesMissingDays expects, so the reverse
            // check starts with 1901.
            if (cursor.year > 1900)
                QVERIFY2(LunarToDate(cursor.year, cursor.month, cursor.day, cursor.leap) == date, where);
            if (cursor.lunarDate() == 101) newYears << date;
        }
        // Exactly one lunar new year per table year must be met.
        QCOMPARE(newYears.size(), LunarLastYear - LunarFirstYear + 1);
        for (int i = 0; i < newYears.size(); ++i) {
            const QDate &newYear = newYears[i];
            QCOMPARE(newYear.year(), LunarFirstYear + i);
            // Each new year must fall between 21 January and 20 February. The gap to the next one
            // must equal the earlier year's LunarYearDays.
            QVERIFY2(newYear >= QDate(newYear.year(), 1, 21) && newYear <= QDate(newYear.year(), 2, 20),
                     newYear.toString(Qt::ISODate).toLatin1());
            if (i > 0) QCOMPARE(newYears[i - 1].daysTo(newYear), qint64(LunarYearDays(newYear.year() - 1)));
        }
        QCOMPARE(newYears[1901 - LunarFirstYear], QDate(1901, 2, 19));
        QCOMPARE(newYears[2001 - LunarFirstYear], QDate(2001, 1, 24));
        QCOMPARE(newYears[2004 - LunarFirstYear], QDate(2004, 1, 22));
        QCOMPARE(newYears[2025 - LunarFirstYear], QDate(2025, 1, 29));
    }

    void monthLengths()
    {
        QCOMPARE(LunarLeapMonth(1901), 0);
        QCOMPARE(LunarLeapMonth(1903), 5);
        QCOMPARE(LunarLeapMonth(2004), 2);
        QCOMPARE(LunarLeapMonth(2033), 11);
        for (int year = LunarFirstYear; year <= LunarLastYear; ++year) {
            const int leap = LunarLeapMonth(year);
            const QByteArray where = QByteArray::number(year);
            // A leap month of 0 means none. Only that month may have a non-zero leapDays, and
            // every length is 29 or 30.
            QVERIFY2(leap >= 0 && leap <= 12, where);
            for (int month = 1; month <= 12; ++month) {
                const LunarMonthLength length = LunarMonthDays(year, month);
                QVERIFY2(length.days == 29 || length.days == 30, where);
                if (month == leap)
                    QVERIFY2(length.leapDays == 29 || length.leapDays == 30, where);
                else
                    QVERIFY2(length.leapDays == 0, where);
            }
            const int yearDays = LunarYearDays(year);
            // Twelve months of 29 or 30 days give 353 to 355 days in these tables; a leap month
            // adds one more month, giving 383 to 385.
            QVERIFY2(leap ? yearDays >= 383 && yearDays <= 385 : yearDays >= 353 && yearDays <= 355, where);
        }
        // Month lengths are answered for 1900 too, although it lies before the tables.
        QCOMPARE(LunarMonthDays(1900, 5).days, 30);
    }

    // Rows of the stored tables as the published calendar gives them, byte for byte: other
    // tools read these layouts, so a table that only agrees with itself is not enough.
    void storedRows_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("monthMask");
        QTest::addColumn<int>("leapMonth");
        QTest::addColumn<QByteArray>("gregorianRow");
        QTest::addColumn<QByteArray>("termRow");
        QTest::newRow("1901") << 1901 << 0x4AE0 << 0 << QByteArray::fromHex("0B52BA00") << QByteArray();
        QTest::newRow("1903, leap fifth month") << 1903 << 0x5268 << 5 << QByteArray() << QByteArray();
        QTest::newRow("2004, leap second month") << 2004 << 0x5AA8 << 2 << QByteArray::fromHex("8AAD5502")
                                                 << QByteArray::fromHex("96B4A5B5A6A6878888788786");
        QTest::newRow("2033, leap eleventh month")
            << 2033 << 0x4AE8 << 11 << QByteArray::fromHex("81A5750B") << QByteArray();
    }
    void storedRows()
    {
        QFETCH(int, year);
        QFETCH(int, monthMask);
        QFETCH(int, leapMonth);
        QFETCH(QByteArray, gregorianRow);
        QFETCH(QByteArray, termRow);
        // Each table is indexed by the year's offset from cnyeardata::FirstYear.
        const int offset = year - cnyeardata::FirstYear;
        QCOMPARE(int(cnyeardata::lunarMonthMasks[offset]), monthMask);
        // Leap months are packed two years to a byte: an even offset reads the high nibble and an
        // odd one the low nibble. Offsets 0 and 1 therefore share byte 0.
        const quint8 pair = cnyeardata::lunarLeapMonths[offset / 2];
        QCOMPARE(offset % 2 == 0 ? pair >> 4 : pair & 0x0F, leapMonth);
        // Gregorian rows hold 4 bytes per year and term rows 12. An empty expected row skips that
        // comparison.
        if (!gregorianRow.isEmpty())
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(cnyeardata::gregorianYears + offset * 4), 4),
                     gregorianRow);
        if (!termRow.isEmpty())
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(cnyeardata::solarTerms + offset * 12), 12),
                     termRow);
    }

    // Every Gregorian month in the tables must hold exactly two terms, numbered 2m − 1 and 2m in
    // date order. May gives 9 and 10, matching term 9 on 5 May 2005.
    void solarTermsTwoPerMonth()
    {
        for (int year = LunarFirstYear; year <= LunarLastYear; ++year) {
            for (int month = 1; month <= 12; ++month) {
                QList<int> terms;
                const QDate first(year, month, 1);
                for (int day = 1; day <= first.daysInMonth(); ++day) {
                    if (const int term = SolarTerm(year, month, day)) terms << term;
                }
                QVERIFY2(terms == QList<int>({2 * month - 1, 2 * month}),
                         first.toString(Qt::ISODate).toLatin1());
            }
        }
    }

    // The day before the tables, the day after them, and an invalid date must all give 0 or empty
    // text.
    void outsideTheTables_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::newRow("the day before") << QDate(1900, 12, 31);
        QTest::newRow("the day after") << QDate(2051, 1, 1);
        QTest::newRow("no date") << QDate();
    }
    void outsideTheTables()
    {
        QFETCH(QDate, date);
        QCOMPARE(LunarDate(date), 0);
        QCOMPARE(LunarMonthText(date), QString());
        QCOMPARE(LunarDayName(date), QString());
        QCOMPARE(LunarDayText(date), QString());
        QCOMPARE(DayFestivalText(date), QString());
        QCOMPARE(SolarTerm(date.year(), date.month(), date.day()), 0);
    }
    // Offsets outside the tables, a negative one and one beyond lastDay, give year 0.
    void daysToLunarStopsAtTheTables()
    {
        QCOMPARE(DaysToLunar(-1).year, 0);
        QCOMPARE(DaysToLunar(int(firstDay.daysTo(QDate(2051, 12, 31)))).year, 0);
    }

    // Lunar days a year does not have give no Gregorian day.
    void lunarToDateRefusesMissingDays()
    {
        // A leap-month day exists only in a year that has that leap month; a day past a month's
        // length, month 13, day 0 and years outside the tables all give an invalid date.
        QCOMPARE(LunarToDate(2004, 2, 1, true), QDate(2004, 3, 21)); // 闰二月初一
        QCOMPARE(LunarToDate(2005, 2, 1, true), QDate());            // no leap month in 2005
        QCOMPARE(LunarMonthDays(2026, 8).days, 29);
        QCOMPARE(LunarToDate(2026, 8, 30), QDate());
        QCOMPARE(LunarToDate(2026, 13, 1), QDate());
        QCOMPARE(LunarToDate(2026, 1, 0), QDate());
        QCOMPARE(LunarToDate(1900, 12, 1), QDate());
        QCOMPARE(LunarToDate(2051, 1, 1), QDate());
    }

    // The tool's lunar command prints one tab-separated line for each day from the first date to
    // the second, inclusive. The last seven fields are the texts and the term that the days test
    // checks.
    void toolPrintsDays()
    {
        QProcess tool;
        tool.start(test::toolPath(),
                   {QStringLiteral("lunar"), QStringLiteral("2004-01-22"), QStringLiteral("2004-01-23")});
        QVERIFY(tool.waitForFinished());
        QCOMPARE(tool.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines,
                 QStringList(
                     {QStringLiteral("2004-01-22\t2004\t1\t0\t1\t正月\t初一\t*春节\t春节\t0\t农历甲申年(猴)"),
                      QStringLiteral("2004-01-23\t2004\t1\t0\t2\t正月\t初二\t初二\t\t0\t农历甲申年(猴)")}));
    }
    void toolRejectsBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no dates") << QStringList();
        QTest::newRow("one date") << QStringList({QStringLiteral("2004-01-22")});
        QTest::newRow("not a date") << QStringList(
            {QStringLiteral("2004-02-30"), QStringLiteral("2004-03-01")});
        QTest::newRow("other format")
            << QStringList({QStringLiteral("2004/01/22"), QStringLiteral("2004-01-23")});
        QTest::newRow("before the tables")
            << QStringList({QStringLiteral("1900-12-31"), QStringLiteral("1901-01-02")});
        QTest::newRow("after the tables")
            << QStringList({QStringLiteral("2050-12-30"), QStringLiteral("2051-01-01")});
        QTest::newRow("from after to")
            << QStringList({QStringLiteral("2004-02-01"), QStringLiteral("2004-01-01")});
    }
    // The rows show that the tool wants exactly two yyyy-MM-dd dates, both real, both inside the
    // tables, the first not after the second. Otherwise it exits with 2, writes only to standard
    // error and prints no lines.
    void toolRejectsBadArguments()
    {
        QFETCH(QStringList, args);
        QProcess tool;
        tool.start(test::toolPath(), QStringList({QStringLiteral("lunar")}) + args);
        QVERIFY(tool.waitForFinished());
        QCOMPARE(tool.exitCode(), 2);
        QVERIFY(tool.readAllStandardOutput().isEmpty());
        QVERIFY(!tool.readAllStandardError().isEmpty());
    }
};

// Nothing here needs widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestCnYear)
#include "test_cnyear.moc"
