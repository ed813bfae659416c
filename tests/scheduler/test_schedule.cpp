// The schedule's work over the Task table: candidate queries, day ranges and the entries
// of the week and month views, the transient anniversary rows, status changes with their
// finishDate, and the occurrence test on a stored row.
#include "LanguageTexts.h"
#include "calendar/CNYear.h"
#include "platform/Clock.h"
#include "scheduler/AnniversaryRows.h"
#include "scheduler/PeriodExpansion.h"
#include "scheduler/RecurrenceDescription.h"
#include "scheduler/TaskStatus.h"
#include "scheduler/Tasking.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tessarin;
using namespace tessarin::test;

namespace
{

// Parses an ISO date. A malformed string gives an invalid QDate.
QDate day(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A data module over a fresh folder with Task open and empty.
struct Schedule {
    StagedFolder folder{false};
    Tdm m;
    // These are the Chinese recurrence texts, used to describe stored rules and by Tasking to read
    // them back.
    RecurrenceTexts texts = shippedTexts(Chinese);

    // The database file and password are set before Task opens, as the program's own data module
    // would have them.
    Schedule()
    {
        m.setProgramFolder(folder.path());
        m.UserDB.DatabaseFile = folder.path() + QStringLiteral("Tom");
        m.UserDB.password = QStringLiteral("tessarinuT");
        if (!m.Task.OpenTable()) qFatal("Task does not open");
    }

    // Appends a row; `rule` in words builds the recurrence fields from TaskDate.
    int add(const QVariantMap &values, const QString &rule = QString())
    {
        // Values are written in map order. Any field that refuses its value ends the run.
        if (!m.Task.Append()) qFatal("append fails");
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (!m.Task.FieldByName(it.key()).setValue(it.value()))
                qFatal("%s refuses its value", qPrintable(it.key()));
        }
        // The rule in words is parsed with TaskDate as its anchor, and the four Cyc fields are
        // written the way the editor stores them, CycNums as the language's description of the
        // rule.
        if (!rule.isEmpty()) {
            const auto r = ruleFromWords(rule, values.value(QStringLiteral("TaskDate")).toDate());
            m.Task.FieldByName(QStringLiteral("CycNeed")).setValue(true);
            m.Task.FieldByName(QStringLiteral("CycUnit")).setValue(cycUnitText(r->unit));
            m.Task.FieldByName(QStringLiteral("CycType")).setValue(int(r->type));
            m.Task.FieldByName(QStringLiteral("CycNums")).setValue(recurrenceDescription(*r, texts));
        }
        if (!m.Task.Post()) qFatal("post fails");
        return m.Task.FieldByName(QStringLiteral("TaskID")).AsInteger();
    }

    // TaskDesc of the candidates that occur on `d`, in query order.
    QStringList occurring(TQuery &query, const QDate &d)
    {
        // One reader serves the whole loop. Tasking then decides, row by row, whether the
        // candidate occurs on d.
        QStringList descs;
        const TaskRowReader reader(query);
        for (query.First(); !query.Eof(); query.Next()) {
            const TaskRow row = reader.read();
            if (Tasking(row, d, texts)) descs.append(row.taskDesc);
        }
        return descs;
    }

    // Runs SQL on TaskQry and returns one field of every row as text. A failing statement ends the
    // run.
    QStringList column(const QString &sql, const QString &field)
    {
        if (!m.TaskQry.OpenSql(sql)) qFatal("%s fails", qPrintable(sql));
        QStringList values;
        for (m.TaskQry.First(); !m.TaskQry.Eof(); m.TaskQry.Next())
            values.append(m.TaskQry.FieldByName(field).AsString());
        return values;
    }
};

// Builds the three fields every row here needs: kind, day and description.
QVariantMap task(int kind, const char *date, const char *desc)
{
    return {{QStringLiteral("TaskType"), kind},
            {QStringLiteral("TaskDate"), day(date)},
            {QStringLiteral("TaskDesc"), QString::fromUtf8(desc)}};
}

// Takes the map by value and returns it with the field added or replaced, so calls can nest.
QVariantMap with(QVariantMap values, const char *field, const QVariant &value)
{
    values.insert(QString::fromLatin1(field), value);
    return values;
}

// Converts UTF-8 literals into a QStringList. texts({}) gives an empty list.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

} // namespace

class TestSchedule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // For Wednesday March 18: the weekly Wednesday meeting from March 4 occurs, the Thursday one
    // does not, and the daily one ended on March 10. Every 3 days from March 1 gives 1, 4, …, 16,
    // 19, skipping the 18th. Every 4 days from March 2 gives 2, 6, 10, 14, 18, which hits it.
    void dayPanels()
    {
        Schedule s;
        const QDate wednesday = day("2026-03-18");
        s.add(with(task(Appointment, "2026-03-18", "今天的会"), "BegTime", "10:00"));
        s.add(with(task(Appointment, "2026-03-17", "昨天的会"), "BegTime", "09:00"));
        s.add(with(task(Appointment, "2026-03-04", "周三例会"), "BegTime", "08:30"),
              QStringLiteral("weeks 1 3"));
        s.add(with(task(Appointment, "2026-03-04", "周四例会"), "BegTime", "08:00"),
              QStringLiteral("weeks 1 4"));
        s.add(with(with(task(Appointment, "2026-03-01", "已结束的每日会"), "BegTime", "07:00"), "RngEndDate",
                   day("2026-03-10")),
              QStringLiteral("days 1"));
        s.add(with(task(Plan, "2026-03-10", "三月计划"), "RngEndDate", day("2026-03-20")));
        s.add(task(Plan, "2026-03-19", "明天起的计划"));
        s.add(task(Plan, "2026-03-01", "长期计划"));
        s.add(task(ToDo, "2026-03-18", "今天的任务"));
        s.add(task(ToDo, "2026-03-17", "昨天的任务"));
        s.add(task(ToDo, "2026-03-01", "每3天的任务"), QStringLiteral("days 3"));
        s.add(task(ToDo, "2026-03-02", "每4天的任务"), QStringLiteral("days 4"));
        s.add(task(Holiday, "2026-03-18", "假日"));

        const QString all = QStringLiteral("(1=1)");
        TQuery &q = s.m.TaskDayEvent;
        QVERIFY(openDayCandidates(q, DayPanel::Appointments, all, wednesday));
        // The expected order puts the 08:30 meeting before the 10:00 one.
        QCOMPARE(s.occurring(q, wednesday), texts({"周三例会", "今天的会"}));
        QVERIFY(openDayCandidates(q, DayPanel::Plans, all, wednesday));
        QCOMPARE(s.occurring(q, wednesday), texts({"长期计划", "三月计划"}));
        QVERIFY(openDayCandidates(q, DayPanel::ToDos, all, wednesday));
        QCOMPARE(s.occurring(q, wednesday), texts({"每4天的任务", "今天的任务"}));
        QVERIFY(openDayCandidates(q, DayPanel::Holidays, all, wednesday));
        QCOMPARE(s.occurring(q, wednesday), texts({"假日"}));
        // The window's filter narrows every panel.
        QVERIFY(openDayCandidates(q, DayPanel::Plans, QStringLiteral("(Status = '已完成')"), wednesday));
        QCOMPARE(s.occurring(q, wednesday), QStringList());
    }

    // first and last are day numbers inside the period: 1 to 7 from Monday in a week, the day of
    // the month in a month. A plan starting March 10 and ending March 19 covers Monday to Thursday
    // of the week of March 16, giving 1 to 4. An open-ended item in April runs from the 10th to
    // the 30th.
    void dayRanges_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QDate>("periodDay");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        const int week = int(PeriodView::Week);
        const int month = int(PeriodView::Month);
        const QDate march16 = day("2026-03-16"); // a Monday
        // RngEndDate is set only when an end is given, so rows without one keep the field empty.
        const auto row = [](int kind, const char *date, bool cyc, const char *end) {
            QVariantMap v{{QStringLiteral("TaskType"), kind},
                          {QStringLiteral("TaskDate"), day(date)},
                          {QStringLiteral("CycNeed"), cyc}};
            if (end) v.insert(QStringLiteral("RngEndDate"), day(end));
            return v;
        };
        QTest::newRow("week: a plan without end from before the week, Monday only")
            << week << row(Plan, "2026-03-01", false, nullptr) << march16 << 1 << 1;
        QTest::newRow("week: a rule without end, from its first day")
            << week << row(ToDo, "2026-03-18", true, nullptr) << march16 << 3 << 7;
        QTest::newRow("week: an end inside the week")
            << week << row(Plan, "2026-03-10", false, "2026-03-19") << march16 << 1 << 4;
        QTest::newRow("week: an end after the week")
            << week << row(Plan, "2026-03-17", false, "2026-04-01") << march16 << 2 << 7;
        QTest::newRow("week: a one-off appointment")
            << week << row(Appointment, "2026-03-20", false, nullptr) << march16 << 5 << 5;
        QTest::newRow("month: an item without end, to the month's end")
            << month << row(ToDo, "2026-04-10", false, nullptr) << day("2026-04-01") << 10 << 30;
        QTest::newRow("month: from before the month, to its end date")
            << month << row(Plan, "2026-01-20", false, "2026-02-05") << day("2026-02-01") << 1 << 5;
        QTest::newRow("month: February stops at its 28th")
            << month << row(Appointment, "2026-01-01", true, nullptr) << day("2026-02-01") << 1 << 28;
        QTest::newRow("month: a one-off appointment")
            << month << row(Appointment, "2026-02-11", false, nullptr) << day("2026-02-01") << 11 << 11;
    }
    void dayRanges()
    {
        QFETCH(int, view);
        QFETCH(QVariantMap, values);
        QFETCH(QDate, periodDay);
        QFETCH(int, first);
        QFETCH(int, last);
        Schedule s;
        s.add(values);
        // The reader is built on Task right after Post, so it reads the row just added.
        const TaskRow row = TaskRowReader(s.m.Task).read();
        const Period period =
            PeriodView(view) == PeriodView::Week ? Period::week(periodDay) : Period::month(periodDay);
        const DayRange range = dayRange(PeriodView(view), row, period);
        QCOMPARE(range.first, first);
        QCOMPARE(range.last, last);
    }

    // Surrounding spaces, tabs and line ends are trimmed, each entry starts with "|:|", and an
    // appointment carries its begin time.
    void entryTexts()
    {
        TaskRow row;
        row.taskType = Appointment;
        row.begTime = QStringLiteral("09:30");
        row.taskDesc = QStringLiteral(" \t周例会\r\n");
        QCOMPARE(entryText(row), QStringLiteral("|:|09:30 周例会"));
        // 60 GBK bytes: one letter and 29 two-byte characters; the 30th would split.
        row.taskType = Plan;
        // The text is cut at 60 GBK bytes: "a" is 1 byte and 29 characters are 58, making 59. A
        // 30th character would make 61, so it is dropped whole.
        row.taskDesc = u'a' + QString(40, QChar(u'字'));
        QCOMPARE(entryText(row), QStringLiteral("|:|a") + QString(29, QChar(u'字')));
    }

    // In the week of March 16 to 22 the Monday/Friday meeting lands on days 1 and 5, the
    // open-ended plan only on Monday, the short plan on days 3 and 4, the Saturday to-do on 6 and
    // the match on 7. The holiday on March 10 falls outside the week.
    void weekAndMonthEntries()
    {
        Schedule s;
        s.add(with(task(Appointment, "2026-03-02", " 周例会 "), "BegTime", "09:30"),
              QStringLiteral("weeks 1 1,5"));
        s.add(task(Plan, "2026-03-01", "长期计划"));
        s.add(with(task(Plan, "2026-03-18", "短计划"), "RngEndDate", day("2026-03-19")));
        s.add(task(ToDo, "2026-03-21", "周六的任务"));
        s.add(task(Match, "2026-03-22", "决赛"));
        s.add(task(Holiday, "2026-03-10", "过去的假日"));

        const QString all = QStringLiteral("(1=1)");
        const Period week = Period::week(day("2026-03-18"));
        QVERIFY(openWeekCandidates(s.m.TaskDayEvent, all, week));
        const PeriodEntries w = expandCandidates(s.m.TaskDayEvent, PeriodView::Week, week, s.texts);
        QList<int> counts;
        for (int i = 1; i <= 7; ++i)
            counts.append(w[i].count);
        QCOMPARE(counts, QList<int>({2, 0, 1, 1, 1, 1, 1}));
        // Entries of one day are joined in candidate order, each with its own separator.
        QCOMPARE(w[1].text, QStringLiteral("|:|09:30 周例会|:|长期计划"));
        QCOMPARE(w[5].text, QStringLiteral("|:|09:30 周例会"));
        QCOMPARE(w[7].text, QStringLiteral("|:|决赛"));

        // The month view shows the open-ended plan every day and no matches.
        const Period march = Period::month(day("2026-03-18"));
        QVERIFY(openMonthCandidates(s.m.TaskDayEvent, all, march));
        const PeriodEntries m = expandCandidates(s.m.TaskDayEvent, PeriodView::Month, march, s.texts);
        // In the month view the open-ended plan runs to the 31st. Day 22 holds only the plan
        // because matches are left out and Sunday is not a meeting day.
        QCOMPARE(m[31].text, QStringLiteral("|:|长期计划"));
        QCOMPARE(m[22].count, 1);
        QCOMPARE(m[20].text, QStringLiteral("|:|09:30 周例会|:|长期计划"));
        // The 20th is a Friday, so it shows both the meeting and the plan.
        QCOMPARE(m[10].count, 2); // the holiday on its own day, and the plan
    }

    // The cards cover a birthday and a memorial day in one month, empty dates, a February 29
    // birthday and a name containing a quote.
    void anniversaryRows()
    {
        Schedule s;
        TGnTbl &book = s.m.AddrBook;
        book.FieldDefinitions = {strField(QStringLiteral("name"), 16),
                                 field(QStringLiteral("Birthday"), FieldKind::Date),
                                 field(QStringLiteral("MemoDay"), FieldKind::Date)};
        QVERIFY(book.OpenTable());
        const auto contact = [&](const char *name, const QDate &birthday, const QDate &memoDay) {
            QVERIFY(book.Append());
            book.FieldByName(QStringLiteral("name")).setValue(QString::fromUtf8(name));
            book.FieldByName(QStringLiteral("Birthday")).setValue(birthday);
            book.FieldByName(QStringLiteral("MemoDay")).setValue(memoDay);
            QVERIFY(book.Post());
        };
        contact("张三", day("1990-03-20"), day("2000-03-25"));
        contact("李四", QDate(), day("2010-03-21"));
        contact("王五", day("1988-12-31"), QDate());
        contact("赵六", day("1996-02-29"), QDate());
        contact("O'Brien", day("1980-01-02"), QDate());
        QVERIFY(book.SaveTable());
        // The address book is copied into tmpTbl before any anniversary rows are inserted.
        QVERIFY(loadAddressCopy(s.m.tmpTbl, book));
        const AnniversaryWords words{QStringLiteral("生日"), QStringLiteral("纪念日")};
        // Anniversary rows are told apart from ordinary tasks by this marker value in
        // TaskContacters, and are ordered by date.
        const QString rows =
            QStringLiteral("select * from Task where TaskContacters = 'qavrelo' order by TaskDate");
        const auto inserted = [&] {
            QStringList list;
            TQuery &q = s.m.TaskQry;
            if (!q.OpenSql(rows)) return QStringList({QStringLiteral("query fails")});
            for (q.First(); !q.Eof(); q.Next()) {
                list.append(q.FieldByName(QStringLiteral("TaskDate")).AsDate().toString(Qt::ISODate) + u' ' +
                            q.FieldByName(QStringLiteral("TaskDesc")).AsString());
            }
            return list;
        };
        {
            // The rows inserted by this object are removed by remove() or, at the latest, when it
            // goes out of scope at the end of this block.
            AnniversaryRows anniversaries(s.m.TmpQry2, words);
            // A birthday wins over a memorial day in the same period.
            QVERIFY(anniversaries.insertForPeriod(Period::month(day("2026-03-01"))));
            // 张三's birthday on March 20 wins over his March 25 memorial day. 李四 has only a
            // memorial day, on March 21. Both rows are stored as TaskType 4.
            QCOMPARE(inserted(), texts({"2026-03-20 张三*生日", "2026-03-21 李四*纪念日"}));
            QCOMPARE(s.column(rows, QStringLiteral("TaskType")), texts({"4", "4"}));
            QVERIFY(anniversaries.remove());
            // A week across the year's end, and a name that holds a quote.
            QVERIFY(anniversaries.insertForPeriod(Period::week(day("2026-12-31"))));
            QCOMPARE(inserted(), texts({"2026-12-31 王五*生日", "2027-01-02 O'Brien*生日"}));
            QVERIFY(anniversaries.remove());
            // A February 29 birthday falls on February 28 in 2027 and on February 29 in leap-year
            // 2028.
            QVERIFY(anniversaries.insertForPeriod(Period::month(day("2027-02-01"))));
            QCOMPARE(inserted(), texts({"2027-02-28 赵六*生日"}));
            QVERIFY(anniversaries.remove());
            QVERIFY(anniversaries.insertForPeriod(Period::month(day("2028-02-01"))));
            QCOMPARE(inserted(), texts({"2028-02-29 赵六*生日"}));
            QVERIFY(anniversaries.remove());
            // A single day lists only that day's anniversary, here 张三's memorial day, since his
            // birthday is on the 20th.
            QVERIFY(anniversaries.insertForDay(day("2026-03-25")));
            QCOMPARE(inserted(), texts({"2026-03-25 张三*纪念日"}));
            QVERIFY(anniversaries.remove());
            // Only the date part of the moment counts.
            QVERIFY(anniversaries.insertForMoment(QDateTime(day("2026-03-21"), QTime(8, 30))));
            QCOMPARE(inserted(), texts({"2026-03-21 李四*纪念日"}));
            // A later step fails: the rows still go when the object does.
            QVERIFY(!openMonthCandidates(s.m.TaskDayEvent, QStringLiteral("(no such field = 1)"),
                                         Period::month(day("2026-03-01"))));
        }
        // After the object is destroyed no marker rows remain, even though the step before failed,
        // and Task is empty again.
        QCOMPARE(inserted(), QStringList());
        QCOMPARE(s.m.Task.RecordCount(), 0);
    }

    // A card kept in the lunar calendar has its anniversary on the same lunar month and
    // day: Mid-Autumn (八月十五) falls on 25 September 2026, 15 September 2027 and 3 October
    // 2028 (published calendar).
    void lunarAnniversaries_data()
    {
        QTest::addColumn<QDate>("birthday");
        QTest::addColumn<QString>("view"); // "month", "week" or "day"
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QStringList>("rows");
        // Three lunar anchors are used: a fifteenth of the eighth month, the first of a leap
        // second month, and a thirtieth of the eighth month.
        const QDate midAutumn = day("1990-10-03");  // 八月十五
        const QDate leapSecond = day("2004-03-21"); // 闰二月初一
        const QDate thirtieth = day("2024-10-02");  // 八月三十
        QDate yearEnd;                              // the lunar day of 1 January 2027, in 1985
        // The loop scans 1985 for the first day whose lunar date equals that of January 1, 2027.
        // That card's anniversary then falls on January 1 in the week of December 31, 2026. If
        // 1985 held no match, yearEnd would stay invalid.
        for (QDate d = day("1985-01-01"); d.year() == 1985 && !yearEnd.isValid(); d = d.addDays(1))
            if (LunarDate(d) == LunarDate(day("2027-01-01"))) yearEnd = d;
        QTest::newRow("八月十五 in 2026")
            << midAutumn << "month" << day("2026-09-01") << texts({"2026-09-25"});
        QTest::newRow("八月十五 in 2027")
            << midAutumn << "month" << day("2027-09-01") << texts({"2027-09-15"});
        QTest::newRow("八月十五 in 2028")
            << midAutumn << "month" << day("2028-10-01") << texts({"2028-10-03"});
        QTest::newRow("not on the Gregorian day") << midAutumn << "month" << day("2026-10-01") << texts({});
        QTest::newRow("day view") << midAutumn << "day" << day("2026-09-25") << texts({"2026-09-25"});
        QTest::newRow("day view, Gregorian day") << midAutumn << "day" << day("2026-10-03") << texts({});
        QTest::newRow("leap month, in a year that has it")
            << leapSecond << "month" << day("2023-03-01") << texts({"2023-03-22"});
        QTest::newRow("leap month, no ordinary-month row that year")
            << leapSecond << "month" << day("2023-02-01") << texts({});
        QTest::newRow("leap month, in a year without it")
            << leapSecond << "month" << day("2026-03-01") << texts({"2026-03-19"});
        // In 2026 the eighth lunar month has only 29 days, so the thirtieth is shown on October 9,
        // the day after its last day.
        QTest::newRow("30th of a month that has 29 days")
            << thirtieth << "month" << day("2026-10-01") << texts({"2026-10-09"});
        QTest::newRow("30th of a month that has 30")
            << thirtieth << "month" << day("2024-10-01") << texts({"2024-10-02"});
        QTest::newRow("week across the Gregorian year's end")
            << yearEnd << "week" << day("2026-12-31") << texts({"2027-01-01"});
        // Past the lunar tables no row is inserted at all.
        QTest::newRow("beyond the lunar tables") << midAutumn << "month" << day("2051-09-01") << texts({});
    }
    void lunarAnniversaries()
    {
        QFETCH(QDate, birthday);
        QFETCH(QString, view);
        QFETCH(QDate, shown);
        QFETCH(QStringList, rows);
        Schedule s;
        TGnTbl &book = s.m.AddrBook;
        book.FieldDefinitions = {strField(QStringLiteral("name"), 16),
                                 field(QStringLiteral("Birthday"), FieldKind::Date),
                                 strField(QStringLiteral("daytype"), 8),
                                 field(QStringLiteral("MemoDay"), FieldKind::Date)};
        QVERIFY(book.OpenTable());
        QVERIFY(book.Append());
        book.FieldByName(QStringLiteral("name")).setValue(QStringLiteral("王五"));
        book.FieldByName(QStringLiteral("Birthday")).setValue(birthday);
        book.FieldByName(QStringLiteral("daytype")).setValue(QStringLiteral("农历"));
        QVERIFY(book.Post());
        QVERIFY(book.SaveTable());
        QVERIFY(loadAddressCopy(s.m.tmpTbl, book));
        // The anniversary words are passed inline. Only the birthday word is reached, since the
        // card has no MemoDay.
        AnniversaryRows anniversaries(s.m.TmpQry2, {QStringLiteral("生日"), QStringLiteral("纪念日")});
        if (view == u"day")
            QVERIFY(anniversaries.insertForDay(shown));
        else
            QVERIFY(
                anniversaries.insertForPeriod(view == u"week" ? Period::week(shown) : Period::month(shown)));
        QStringList dates;
        TQuery &q = s.m.TaskQry;
        QVERIFY(q.OpenSql(QStringLiteral("select TaskDate from Task where TaskContacters = 'qavrelo'")));
        for (q.First(); !q.Eof(); q.Next())
            dates << q.FieldByName(QStringLiteral("TaskDate")).AsDate().toString(Qt::ISODate);
        QCOMPARE(dates, rows);
    }

    // A new item of NoKind is stored as TaskType 0 on the picked date, with a reminder requested
    // and no recurrence.
    void newItemDefaults()
    {
        Schedule s;
        const QDateTime picked(day("2026-03-18"), QTime(14, 5));
        QVERIFY(appendTask(s.m.Task, NoKind, picked));
        QVERIFY(s.m.Task.Post());
        QCOMPARE(s.m.Task.FieldByName(QStringLiteral("TaskType")).AsInteger(), 0);
        QCOMPARE(s.m.Task.FieldByName(QStringLiteral("TaskDate")).AsDate(), picked.date());
        QVERIFY(s.m.Task.FieldByName(QStringLiteral("RmdNeed")).AsBoolean());
        QVERIFY(!s.m.Task.FieldByName(QStringLiteral("CycNeed")).AsBoolean());
        QVERIFY(s.m.Task.FieldByName(QStringLiteral("CycUnit")).IsNull());
    }

    // Finishing stamps finishDate with the clock time, repeating the same status keeps the first
    // stamp, and any other status clears it. With finishDate on March 5 the "after days 1" rule
    // occurs on March 6. Once the stamp is cleared it does not occur on March 8.
    void statusKeepsFinishDate()
    {
        Schedule s;
        const QString done = s.texts.finished;
        const QString busy = QStringLiteral("进行中");
        const int id = s.add(task(ToDo, "2026-03-01", "写报告"), QStringLiteral("after days 1"));
        const QDateTime first(day("2026-03-05"), QTime(10, 0));
        // The row is located afresh in Task on each call. A missing row gives January 1, 1900
        // instead of an invalid value.
        const auto finishDate = [&] {
            return s.m.Task.Locate(QStringLiteral("TaskID"), id)
                       ? s.m.Task.FieldByName(QStringLiteral("finishDate")).AsDateTime()
                       : QDateTime(day("1900-01-01"), QTime());
        };
        // The editor's form, on the row being edited.
        Clock::set(first);
        QVERIFY(s.m.Task.Edit());
        QVERIFY(setTaskStatus(s.m.Task, done, done));
        QVERIFY(s.m.Task.Post());
        QCOMPARE(finishDate(), first);
        QVERIFY(Tasking(s.m.Task, id, day("2026-03-06"), s.texts));
        Clock::set(first.addDays(2));
        QVERIFY(s.m.Task.Edit());
        QVERIFY(setTaskStatus(s.m.Task, done, done));
        QVERIFY(s.m.Task.Post());
        QCOMPARE(finishDate(), first);
        QVERIFY(s.m.Task.Edit());
        QVERIFY(setTaskStatus(s.m.Task, busy, done));
        QVERIFY(s.m.Task.Post());
        QVERIFY(!finishDate().isValid());
        QVERIFY(!Tasking(s.m.Task, id, day("2026-03-08"), s.texts));

        // The schedule window's form, by statements.
        const QDateTime second(day("2026-04-01"), QTime(9, 15));
        Clock::set(second);
        QVERIFY(setTaskStatus(s.m.TmpTask, id, done, done));
        QCOMPARE(finishDate(), second);
        Clock::set(second.addDays(3));
        QVERIFY(setTaskStatus(s.m.TmpTask, id, done, done));
        QCOMPARE(finishDate(), second);
        QVERIFY(setTaskStatus(s.m.TmpTask, id, busy, done));
        QVERIFY(!finishDate().isValid());
        QCOMPARE(s.m.Task.FieldByName(QStringLiteral("Status")).AsString(), busy);
        Clock::reset();
        // With no row for the id, Tasking answers false.
        QVERIFY(!Tasking(s.m.Task, id + 1, day("2026-04-02"), s.texts)); // no such row
    }

    // The tool asks the days that the views of the item's kind ask about, with the program
    // folder it is given.
    void toolPrintsOccurrences_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("errors");
        QTest::newRow("every 3 days")
            << QStringList{"TaskType=1", "TaskDate=2026-03-01", "CycNeed=true", "CycUnit=1",
                           "CycType=1",  "CycNums=每3日",       "--from",       "2026-03-01",
                           "--to",       "2026-03-12"}
            << 0 << "2026-03-01\n2026-03-04\n2026-03-07\n2026-03-10\n"
            << "";
        // Every second week on Monday and Friday from March 2 gives the 2nd and 6th, then the 16th
        // and 20th, then Monday the 30th. Friday April 3 is past RngEndDate.
        QTest::newRow("fortnightly Monday and Friday, in English")
            << QStringList{"TaskDate=2026-03-02",
                           "RngEndDate=2026-03-31",
                           "--rule",
                           "weeks 2 1,5",
                           "--from",
                           "2026-02-01",
                           "--to",
                           "2026-12-31",
                           "--language",
                           "English"}
            << 0 << "2026-03-02\n2026-03-06\n2026-03-16\n2026-03-20\n2026-03-30\n"
            << "CycNums=Every2week(Mon;Fri;)\n";
        QTest::newRow("one-off appointment: its own day only")
            << QStringList{"TaskType=1", "TaskDate=2026-03-26", "--from", "2026-03-20", "--to", "2026-03-31"}
            << 0 << "2026-03-26\n"
            << "";
        QTest::newRow("one-off to-do: its own day only")
            << QStringList{"TaskType=3", "TaskDate=2026-03-26", "--from", "2026-03-20", "--to", "2026-03-31"}
            << 0 << "2026-03-26\n"
            << "";
        QTest::newRow("plan: every day of its range")
            << QStringList{"TaskType=2", "TaskDate=2026-03-26", "RngEndDate=2026-03-28",
                           "--from",     "2026-03-20",          "--to",
                           "2026-03-31"}
            << 0 << "2026-03-26\n2026-03-27\n2026-03-28\n"
            << "";
        // An unreadable rule exits with code 2, prints nothing and names the bad rule on standard
        // error.
        QTest::newRow("not a rule") << QStringList{"TaskDate=2026-03-02", "--rule", "fortnights 2", "--from",
                                                   "2026-03-01",          "--to",   "2026-03-31"}
                                    << 2 << ""
                                    << "tessarin-tool occurs: 'fortnights 2' is not a rule; see --help\n";
    }
    // The tool gets the staged program folder through --home and has 30 s to finish. Errors, exit
    // code and output are all compared exactly.
    void toolPrintsOccurrences()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, days);
        QFETCH(QString, errors);
        QProcess tool;
        tool.start(toolPath(),
                   QStringList{"--home", qEnvironmentVariable("TESSARIN_STAGE_DIR"), "occurs"} + args);
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(tool.readAllStandardError()), errors);
        QCOMPARE(tool.exitCode(), exitCode);
        QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()), days);
    }

    // Without --home the tool looks where the program would, never in the build's folders.
    void toolNeedsTheProgramFolder()
    {
        // TESSARIN_HOME points at an empty temporary folder and no --home is given. The tool must
        // fail with code 2, print no dates and name that folder in its error.
        QTemporaryDir empty;
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TESSARIN_HOME", empty.path());
        tool.setProcessEnvironment(env);
        tool.start(toolPath(),
                   {"occurs", "TaskDate=2026-03-02", "--from", "2026-03-01", "--to", "2026-03-03"});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 2);
        QVERIFY(tool.readAllStandardOutput().isEmpty());
        QVERIFY(QString::fromUtf8(tool.readAllStandardError()).contains(empty.path()));
    }
};

// The tool runs as a separate process and nothing here needs widgets, so a GUI-less application is
// enough.
QTEST_GUILESS_MAIN(TestSchedule)
#include "test_schedule.moc"
