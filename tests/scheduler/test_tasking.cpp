// The occurrence test and the descriptions it reads: calendar measures, every description
// form built and matched on exactly its days (golden files), and the edge cases of
// unreadable, foreign, cut, lunar and after-completion rules.
#include "LanguageTexts.h"
#include "platform/Gbk.h"
#include "platform/Session.h"
#include "scheduler/CalendarMeasures.h"
#include "scheduler/RecurrenceDescription.h"
#include "scheduler/Tasking.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTest>

using namespace tessarin;
using namespace tessarin::test;

namespace
{

// Parses an ISO date; malformed text gives an invalid QDate.
QDate day(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A recurring appointment whose description the builder writes.
TaskRow ruleRow(const RecurrenceRule &rule, const RecurrenceTexts &texts)
{
    TaskRow row;
    row.taskType = Appointment;
    // The anchor becomes the task date, so occurrences begin on the day the rule was built from.
    row.taskDate = rule.anchor;
    row.cycNeed = true;
    row.cycUnit = cycUnitText(rule.unit);
    row.cycNums = recurrenceDescription(rule, texts);
    return row;
}

// A recurring appointment with a hand-written unit and description, for texts the builder would
// not produce.
TaskRow textRow(const QString &unit, const QString &cycNums, const QDate &taskDate)
{
    TaskRow row;
    row.taskType = Appointment;
    row.taskDate = taskDate;
    row.cycNeed = true;
    row.cycUnit = unit;
    row.cycNums = cycNums;
    return row;
}

// Calls Tasking once for every day from the later of from and the task date through to. With from
// 2026-03-01 and task date 2026-03-04, the first day tested is the 4th. ISO strings let failures
// print readably and golden files compare as text.
QStringList occurrences(const TaskRow &row, const QDate &from, const QDate &to, const RecurrenceTexts &texts)
{
    QStringList days;
    for (QDate d = std::max(from, row.taskDate); d <= to; d = d.addDays(1)) {
        if (Tasking(row, d, texts)) days.append(d.toString(Qt::ISODate));
    }
    return days;
}

// Stops the run on an unparsable rule, so a mistyped test rule cannot turn into an empty
// comparison.
RecurrenceRule parseRule(const QString &words, const QDate &anchor)
{
    const std::optional<RecurrenceRule> rule = ruleFromWords(words, anchor);
    if (!rule) qFatal("not a rule: %s", qPrintable(words));
    return *rule;
}

} // namespace

class TestTasking : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A Monday-to-Sunday week belongs to the month of its Thursday, and monthOffset says whether
    // that month is the previous, the same or the next one. Sunday 1 March 2026 lies in the week
    // of Thursday 26 February, February's fourth Thursday, so it gets week 4 with offset −1.
    void weekOfMonthByThursday_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("week");
        QTest::addColumn<int>("monthOffset");
        QTest::newRow("a 1st on Thursday opens week 1") << day("2026-01-01") << 1 << 0;
        QTest::newRow("mid-month, 1st on Thursday") << day("2026-01-15") << 3 << 0;
        QTest::newRow("a 1st on Sunday lies in the previous month's week 4") << day("2026-03-01") << 4 << -1;
        QTest::newRow("the Monday after it opens week 1") << day("2026-03-02") << 1 << 0;
        // Friday 1 March 2024 lies in the week of Thursday 29 February, which is February's fifth
        // Thursday (1, 8, 15, 22, 29).
        QTest::newRow("a 1st on Friday after a leap February's week 5") << day("2024-03-01") << 5 << -1;
        // Tuesday 31 March 2026 lies in the week of Thursday 2 April.
        QTest::newRow("a month ending on Tuesday: next month's week 1") << day("2026-03-31") << 1 << 1;
        // Wednesday 31 December 2025 lies in the week of Thursday 1 January 2026, January's week
        // 1.
        QTest::newRow("the year's last Wednesday in January's week 1") << day("2025-12-31") << 1 << 1;
        QTest::newRow("a 1st on Wednesday is week 1") << day("2026-04-01") << 1 << 0;
    }
    void weekOfMonthByThursday()
    {
        QFETCH(QDate, date);
        QFETCH(int, week);
        QFETCH(int, monthOffset);
        const WeekOfMonth w = weekOfMonth(date);
        QCOMPARE(w.week, week);
        QCOMPARE(w.monthOffset, monthOffset);
    }

    void distances()
    {
        // Sunday to the next Monday is one week; Monday to Sunday of the same week none.
        QCOMPARE(weeksBetween(day("2026-03-08"), day("2026-03-09")), 1);
        QCOMPARE(weeksBetween(day("2026-03-02"), day("2026-03-08")), 0);
        // Months and years count the boundaries crossed, not the time elapsed: one day across New
        // Year counts as one of each.
        QCOMPARE(monthsBetween(day("2025-12-31"), day("2026-01-01")), 1);
        QCOMPARE(yearsBetween(day("2025-12-31"), day("2026-01-01")), 1);
        // 2026 is no leap year, so 27 February to 1 March is two days.
        QCOMPARE(daysBetween(day("2026-02-27"), day("2026-03-01")), 2);
    }

    // The program reads the staged GBK language file; its texts build the same descriptions.
    void textsOfTheActiveLanguage()
    {
        StagedFolder folder;
        session().LangName = Chinese;
        // Closed first so that fromLanguage opens the file for the session's language itself
        // rather than one already open; closed again before the shipped texts are read.
        CloseLangFile();
        const RecurrenceTexts active = RecurrenceTexts::fromLanguage();
        CloseLangFile();
        const RecurrenceTexts shipped = shippedTexts(Chinese);
        // Sunday's letter sits at index 6, so the letters run from Monday.
        QCOMPARE(active.weekdayLetters[6], QStringLiteral("天"));
        QCOMPARE(active.finished, shipped.finished);
        // The three cases cover the seven-weekday list, the yearly weekday form and the
        // after-completion form.
        for (const char *words : {"weeks 1 1,2,3,4,5,6,7", "years 1 weekday", "after months 2"}) {
            const RecurrenceRule rule = parseRule(QString::fromLatin1(words), day("2026-03-11"));
            QCOMPARE(recurrenceDescription(rule, active), recurrenceDescription(rule, shipped));
        }
    }

    // The stored form of each description: other code and existing archives read it.
    void descriptionForms_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QDate>("anchor");
        QTest::addColumn<QString>("description");
        // Wednesday 11 March 2026 lies in March's second week, Monday 9 to Sunday 15, which the
        // weekday rows spell as 第 2 周 星期三.
        const QDate any = day("2026-03-11");
        QTest::newRow("every 3 days") << Chinese << "days 3" << any << "每3日";
        QTest::newRow("Monday, Wednesday, Friday every 2 weeks")
            << Chinese << "weeks 2 1,3,5" << any << "每2周(一;三;五;)";
        // Anchored on the 31st, so the description carries day 31.
        QTest::newRow("same day every month")
            << Chinese << "months 1 day" << day("2026-01-31") << "每1月(该月第 31 日)";
        QTest::newRow("same weekday every month")
            << Chinese << "months 1 weekday" << any << "每1月(月第 2 周 星期三)";
        QTest::newRow("same lunar day every month")
            << Chinese << "months 1 lunar" << day("2025-09-24") << "每1月(农历该月初三)";
        QTest::newRow("same date every year")
            << Chinese << "years 1 day" << day("2025-11-04") << "每1年(11 月 4 日)";
        QTest::newRow("same weekday every year")
            << Chinese << "years 1 weekday" << day("2026-05-13") << "每1年(5 月第 2 周 星期三)";
        QTest::newRow("same lunar date every year")
            << Chinese << "years 1 lunar" << day("2025-09-24") << "每1年(农历八月初三)";
        // When the anchor's lunar day is a festival, the description names the festival after an
        // asterisk instead of the day.
        QTest::newRow("a lunar date on a festival")
            << Chinese << "years 1 lunar" << day("2025-10-06") << "每1年(农历八月*中秋)";
        QTest::newRow("2 days after completion") << Chinese << "after days 2" << any << "完成后2日重新开始";
        QTest::newRow("1 week after completion") << Chinese << "after weeks 1" << any << "完成后1周重新开始";
        QTest::newRow("3 months after completion")
            << Chinese << "after months 3" << any << "完成后3月重新开始";
        QTest::newRow("1 year after completion") << Chinese << "after years 1" << any << "完成后1年重新开始";
        // The English forms put no space between the count and the unit, and the tests pin them as
        // such.
        QTest::newRow("English weekly") << English << "weeks 2 1,3,5" << any << "Every2week(Mon;Wed;Fri;)";
        QTest::newRow("English same date every year")
            << English << "years 1 day" << day("2025-11-04") << "Every1year(11 month 4 day)";
        QTest::newRow("English after completion")
            << English << "after days 3" << any << "Repeat3dayafter completion";
    }
    void descriptionForms()
    {
        QFETCH(QString, language);
        QFETCH(QString, rule);
        QFETCH(QDate, anchor);
        QFETCH(QString, description);
        QCOMPARE(recurrenceDescription(parseRule(rule, anchor), shippedTexts(language)), description);
    }

    // Seven weekdays and the largest count must fit the 50-byte field in every language.
    void longestWeeklyFits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("Chinese") << Chinese;
        QTest::newRow("English") << English;
        QTest::newRow("traditional Chinese") << Traditional;
    }
    // Measures in GBK bytes, where each Chinese character takes two, so the Chinese forms are
    // checked against the byte limit rather than a character count.
    void longestWeeklyFits()
    {
        QFETCH(QString, language);
        const RecurrenceRule rule = parseRule(QStringLiteral("weeks 100 1,2,3,4,5,6,7"), day("2026-03-11"));
        QVERIFY(gbkLength(recurrenceDescription(rule, shippedTexts(language))) <= CycNumsBytes);
    }

    // One row for each .txt fixture in name order, readme.txt excluded. An empty folder fails
    // instead of passing with no rows.
    void goldenRules_data()
    {
        QTest::addColumn<QString>("path");
        const QDir folder(fixture(QStringLiteral("recurrence")));
        const QStringList files = folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        for (const QString &file : files) {
            if (file != u"readme.txt") QTest::newRow(qPrintable(file)) << folder.filePath(file);
        }
    }
    // Lines starting with # are skipped. A line whose colon sits after the first character is a
    // header (language, taskdate, rule, from, to); every other non-empty line is an expected ISO
    // day, and those contain no colon. The description's length is checked before the days are
    // compared.
    void goldenRules()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QHash<QString, QString> header;
        QStringList expected;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(u'#')) continue;
            const qsizetype colon = line.indexOf(u':');
            if (colon > 0)
                header.insert(line.left(colon), line.mid(colon + 1).trimmed());
            else
                expected.append(line.trimmed());
        }
        const RecurrenceTexts texts = shippedTexts(header.value(QStringLiteral("language")));
        const QDate taskDate = QDate::fromString(header.value(QStringLiteral("taskdate")), Qt::ISODate);
        const TaskRow row = ruleRow(parseRule(header.value(QStringLiteral("rule")), taskDate), texts);
        QVERIFY2(gbkLength(row.cycNums) <= CycNumsBytes, qPrintable(row.cycNums));
        const QDate from = QDate::fromString(header.value(QStringLiteral("from")), Qt::ISODate);
        const QDate to = QDate::fromString(header.value(QStringLiteral("to")), Qt::ISODate);
        QCOMPARE(occurrences(row, from, to, texts), expected);
    }

    // The week-and-weekday form holds on the day it was built from, also where that day lies
    // in a neighbour month's week, and on no more than one day of any month.
    void weekdayFormHoldsOnItsOwnDay_data()
    {
        QTest::addColumn<QDate>("anchor");
        QTest::newRow("week 2, own month") << day("2026-03-11");
        QTest::newRow("a 1st in February's week 4") << day("2026-03-01");
        QTest::newRow("a 31st in April's week 1") << day("2026-03-31");
        // Thursday 29 January 2026 is January's fifth Thursday, so this anchor is in a week 5 that
        // only some months have.
        QTest::newRow("a week 5") << day("2026-01-29");
    }
    // The form holds on its own day and on exactly one day of every month its weeks belong
    // to (every year: of one month a year), also when that day lies in the neighbour month.
    void weekdayFormHoldsOnItsOwnDay()
    {
        QFETCH(QDate, anchor);
        const RecurrenceTexts texts = shippedTexts(Chinese);
        for (const bool yearly : {false, true}) {
            const TaskRow row = ruleRow(
                parseRule(QString::fromLatin1(yearly ? "years 1 weekday" : "months 1 weekday"), anchor),
                texts);
            QVERIFY2(Tasking(row, anchor, texts), qPrintable(row.cycNums));
            QHash<int, int> perPeriod;
            for (const QString &d : occurrences(row, anchor, anchor.addYears(3), texts)) {
                // Each day is counted against the month, or for the yearly form the year, of its
                // week's Thursday. Monday 30 March 2026 counts for April because its Thursday is 2
                // April.
                const QDate owner = weekThursday(QDate::fromString(d, Qt::ISODate));
                ++perPeriod[yearly ? owner.year() : owner.year() * 12 + owner.month()];
            }
            // Every month has weeks 1 to 4; a week 5 only some.
            if (weekOfMonth(anchor).week <= 4) QVERIFY(perPeriod.size() >= (yearly ? 3 : 36));
            for (int count : std::as_const(perPeriod))
                QCOMPARE(count, 1);
        }
    }

    void weekdayFormAcrossMonthEnds()
    {
        const RecurrenceTexts texts = shippedTexts(Chinese);
        // Monday 30 March 2026 lies in April's week 1: the rule is "week 1, Monday", which in
        // May falls on the 4th, in July on 29 June and in September on 31 August.
        const TaskRow monthly =
            ruleRow(parseRule(QStringLiteral("months 1 weekday"), day("2026-03-30")), texts);
        QCOMPARE(occurrences(monthly, day("2026-03-30"), day("2026-09-06"), texts),
                 QStringList(
                     {"2026-03-30", "2026-05-04", "2026-06-01", "2026-06-29", "2026-08-03", "2026-08-31"}));
        const TaskRow yearly =
            ruleRow(parseRule(QStringLiteral("years 1 weekday"), day("2026-03-30")), texts);
        // The yearly description names April, not March, because the anchor's week belongs to
        // April.
        QVERIFY2(yearly.cycNums.contains(QStringLiteral("4 月第 1 周")), qPrintable(yearly.cycNums));
        // Monday 29 March 2027 lies in the week of Thursday 1 April, April's week 1. In 2028
        // April's first Thursday is the 6th, so week 1 starts on Monday 3 April.
        QCOMPARE(occurrences(yearly, day("2026-03-30"), day("2028-12-31"), texts),
                 QStringList({"2026-03-30", "2027-03-29", "2028-04-03"}));
    }

    void lunarLeapMonthAndFestivals()
    {
        const RecurrenceTexts texts = shippedTexts(Chinese);
        // 4 July 2025 is 六月初十; 3 August 2025 is 初十 of the leap month after it;
        // 23 July 2026 is 六月初十 and 大暑, 13 July 2027 a plain 六月初十.
        const TaskRow sixth = ruleRow(parseRule(QStringLiteral("years 1 lunar"), day("2025-07-04")), texts);
        QVERIFY(Tasking(sixth, day("2027-07-13"), texts));
        // 初十 of the leap month is not 初十 of the sixth month, so the rule built on the ordinary
        // month does not hold there.
        QVERIFY(!Tasking(sixth, day("2025-08-03"), texts));
        QVERIFY(!Tasking(sixth, day("2026-07-23"), texts));
        const TaskRow leap = ruleRow(parseRule(QStringLiteral("years 1 lunar"), day("2025-08-03")), texts);
        // Built on the leap month, the description names the leap sixth month and holds only on
        // that day.
        QCOMPARE(leap.cycNums, QStringLiteral("每1年(农历闰六初十)"));
        QVERIFY(Tasking(leap, day("2025-08-03"), texts));
        QVERIFY(!Tasking(leap, day("2027-07-13"), texts));
        // Monthly on 三月初五 (21 April 2026): 四月初五 is 小满 and 五月初五 the Dragon Boat
        // Festival, so only 六月初五 (18 July) holds again.
        const TaskRow monthly =
            ruleRow(parseRule(QStringLiteral("months 1 lunar"), day("2026-04-21")), texts);
        QCOMPARE(occurrences(monthly, day("2026-04-21"), day("2026-07-31"), texts),
                 QStringList({QStringLiteral("2026-04-21"), QStringLiteral("2026-07-18")}));
    }

    // Texts of the other language are no rule: nothing occurs.
    void foreignDescriptionsNeverOccur_data()
    {
        QTest::addColumn<QString>("writtenIn");
        QTest::addColumn<QString>("readIn");
        QTest::addColumn<QString>("rule");
        // Each rule is described in one language and read with the other, in both directions.
        for (const auto &[from, to] : {std::pair{English, Chinese}, std::pair{Chinese, English}}) {
            for (const char *rule : {"days 1", "weeks 1 1,2,3,4,5,6,7", "months 1 day", "years 1 day"})
                QTest::addRow("%s under %s: %s", qPrintable(from), qPrintable(to), rule)
                    << from << to << rule;
        }
    }
    void foreignDescriptionsNeverOccur()
    {
        QFETCH(QString, writtenIn);
        QFETCH(QString, readIn);
        QFETCH(QString, rule);
        // The description is written with one language's texts and tested with the other's over a
        // whole year from the anchor.
        const TaskRow row = ruleRow(parseRule(rule, day("2026-03-11")), shippedTexts(writtenIn));
        QCOMPARE(occurrences(row, row.taskDate, row.taskDate.addYears(1), shippedTexts(readIn)),
                 QStringList());
    }

    // A text the test cannot read ends it with the verdict so far: "occurs" when the count
    // is unreadable, "does not occur" when a day test found nothing to match.
    void unreadableDescriptions_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("cycNums");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("occurs");
        const QDate wednesday = day("2026-03-18");
        // An unreadable count ends the test as occurring.
        QTest::newRow("daily count not a number") << "1"
                                                  << "每x日" << wednesday << true;
        QTest::newRow("monthly cut before its detail") << "3"
                                                       << "每12月" << wednesday << true;
        // The detail is cut before the day ends, so the day test finds nothing to match and 1
        // April does not occur.
        QTest::newRow("monthly cut inside its detail") << "3"
                                                       << "每1月(该月第 1" << day("2026-04-01") << false;
        QTest::newRow("monthly without a count") << "3"
                                                 << "每月(该月第 18 日)" << wednesday << true;
        QTest::newRow("weekly without a count, its weekday") << "2"
                                                             << "每周(三;)" << wednesday << true;
        QTest::newRow("weekly without a count, another weekday") << "2"
                                                                 << "每周(三;)" << day("2026-03-19") << false;
        QTest::newRow("weekly cut before its weekdays") << "2"
                                                        << "每2周(" << wednesday << false;
        // Unit 7 is none of the known units, and the day counts as an occurrence.
        QTest::newRow("an unknown unit") << "7"
                                         << "每3日" << wednesday << true;
    }
    void unreadableDescriptions()
    {
        QFETCH(QString, unit);
        QFETCH(QString, cycNums);
        QFETCH(QDate, date);
        QFETCH(bool, occurs);
        // Every row has task date Wednesday 4 March 2026, so Wednesday 18 March is the rule's
        // weekday and Thursday 19 March is another.
        QCOMPARE(Tasking(textRow(unit, cycNums, day("2026-03-04")), date, shippedTexts(Chinese)), occurs);
    }

    void afterCompletion_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QDateTime>("finishDate");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("occurs");
        const QString done = QStringLiteral("已完成");
        // Finished Thursday 5 March at 10:00. For the 3-day rule, 8 March (3 days on) and 11 March
        // (6 days on) hold, while 7 March (2 days on) does not.
        const QDateTime thursday(day("2026-03-05"), QTime(10, 0));
        QTest::newRow("not finished") << "days 3"
                                      << "进行中" << thursday << day("2026-03-08") << false;
        QTest::newRow("finished without a date")
            << "days 3" << done << QDateTime() << day("2026-03-08") << false;
        // The finishing day itself does not hold, even when the finish time is midnight.
        QTest::newRow("the day it was finished")
            << "days 1" << done << thursday << day("2026-03-05") << false;
        QTest::newRow("the day it was finished, at midnight")
            << "days 1" << done << QDateTime(day("2026-03-05"), QTime(0, 0)) << day("2026-03-05") << false;
        QTest::newRow("3 days after") << "days 3" << done << thursday << day("2026-03-08") << true;
        QTest::newRow("2 days after a 3-day rule")
            << "days 3" << done << thursday << day("2026-03-07") << false;
        QTest::newRow("6 days after a 3-day rule")
            << "days 3" << done << thursday << day("2026-03-11") << true;
        // For the 2-week rule, any day of the week starting Monday 16 March holds, two weeks after
        // the week of 5 March. Tuesday 10 March, one week on, does not.
        QTest::newRow("any day of the week 2 weeks on")
            << "weeks 2" << done << thursday << day("2026-03-16") << true;
        QTest::newRow("the week after, 2-week rule")
            << "weeks 2" << done << thursday << day("2026-03-10") << false;
        QTest::newRow("the month after, 2-month rule")
            << "months 2" << done << thursday << day("2026-04-20") << false;
        // For the 2-month rule, 1 May holds, while 20 April, in the month right after, does not.
        QTest::newRow("2 months on") << "months 2" << done << thursday << day("2026-05-01") << true;
        QTest::newRow("the next year") << "years 1" << done << thursday << day("2027-01-01") << true;
        // With a count of 0, a day two days after finishing still holds.
        QTest::newRow("a count of 0 divides nothing")
            << "days 0" << done << thursday << day("2026-03-07") << true;
    }
    void afterCompletion()
    {
        QFETCH(QString, rule);
        QFETCH(QString, status);
        QFETCH(QDateTime, finishDate);
        QFETCH(QDate, date);
        QFETCH(bool, occurs);
        const RecurrenceTexts texts = shippedTexts(Chinese);
        // The rules are anchored on 1 March 2026 and prefixed with "after" to make the
        // after-completion form.
        TaskRow row = ruleRow(parseRule(QStringLiteral("after ") + rule, day("2026-03-01")), texts);
        row.status = status;
        row.finishDate = finishDate;
        QCOMPARE(Tasking(row, date, texts), occurs);
    }

    // Rows without recurrence. A to-do or holiday holds only on its date, 4 March. A plan or an
    // item without kind holds on any day it is asked about, since its query alone picks the days.
    void itemsWithoutRule_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("occurs");
        QTest::newRow("a to-do on its day") << int(ToDo) << day("2026-03-04") << true;
        QTest::newRow("a to-do on another day") << int(ToDo) << day("2026-03-05") << false;
        QTest::newRow("a holiday on another day") << int(Holiday) << day("2026-03-05") << false;
        QTest::newRow("a plan on any day its query brings") << int(Plan) << day("2026-03-09") << true;
        QTest::newRow("an item without kind") << int(NoKind) << day("2026-03-09") << true;
    }
    void itemsWithoutRule()
    {
        QFETCH(int, kind);
        QFETCH(QDate, date);
        QFETCH(bool, occurs);
        TaskRow row;
        row.taskType = kind;
        row.taskDate = day("2026-03-04");
        QCOMPARE(Tasking(row, date, shippedTexts(Chinese)), occurs);
    }
};

// No window is created, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestTasking)
#include "test_tasking.moc"
