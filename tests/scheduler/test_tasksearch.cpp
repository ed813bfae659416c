// The schedule's statements and files on an in-memory Task table: the search conditions
// (compared as the rows they find), the list periods and filter, and a CSV export read
// back into equal rows.
#include "platform/LangFile.h"
#include "scheduler/ScheduleList.h"
#include "scheduler/TaskCsv.h"
#include "scheduler/TaskSearch.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessarin;
using namespace tessarin::test;

namespace
{

// The fixed "today" every row and period is placed from; it falls on a Wednesday, so the week
// checks below expect Monday 16 March as the week's first day.
const QDate kDay(2026, 3, 18);

// The literals are UTF-8 source text; fromUtf8 keeps the Chinese descriptions intact for
// comparison with what the table returns.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// Qt runs init before and cleanup after each test function and each data row, so every case starts
// from a fresh module with the same six Task rows and never sees another case's changes.
class TestTaskSearch : public QObject
{
    Q_OBJECT

    StagedFolder *folder = nullptr;
    // The data module owning the Task table and the TaskQry query that the searches run through;
    // init builds it anew each time.
    Tdm *m = nullptr;

    // Appends and posts one Task row; more maps further field names to values, and a name the
    // table lacks or a value it refuses fails the test at that field.
    void add(const char *desc, int kind, const QDate &date, const QVariantMap &more = {})
    {
        TGnTbl &task = m->Task;
        QVERIFY(task.Append());
        task.FieldByName(QStringLiteral("TaskDesc")).setValue(text(desc));
        task.FieldByName(QStringLiteral("TaskType")).setValue(kind);
        task.FieldByName(QStringLiteral("TaskDate")).setValue(date);
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            QVERIFY(task.FieldByName(it.key()).setValue(it.value()));
        QVERIFY(task.Post());
    }

    // Runs a statement through TaskQry and returns the TaskDesc of each row found, sorted so the
    // expected lists need not follow the statement's order. A statement that fails to open yields
    // a single entry starting with "error: ", which searchFindsRows checks for.
    QStringList found(const QString &statement)
    {
        TQuery &q = m->TaskQry;
        if (Status s = q.OpenSql(statement); !s) return {QStringLiteral("error: ") + s.message()};
        QStringList descs;
        for (q.First(); !q.Eof(); q.Next())
            descs << q.FieldByName(QStringLiteral("TaskDesc")).AsString();
        descs.sort();
        return descs;
    }

private Q_SLOTS:
    void init()
    {
        folder = new StagedFolder;
        OpenLangFile(QStringLiteral("中文(中国).ini"));
        m = new Tdm;
        m->setProgramFolder(folder->path());
        m->UserDB.DatabaseFile = folder->path() + QStringLiteral("Tom");
        QVERIFY(m->Task.OpenTable());
        // The six rows give each condition below both a hit and a miss: two meetings on different
        // days with different contacts and status, two kind 2 plans that start 40 days back and
        // end 5 and 60 days on, a report ten days on, and a visit whose text holds a single quote.
        add("北京会议", 1, kDay, {{"TaskContacters", text("张三;李四;")}, {"BegTime", "09:00"}});
        add("上海会议", 1, kDay.addDays(2), {{"TaskContacters", text("王五;")}, {"Status", text("已完成")}});
        add("北京出差计划", 2, kDay.addDays(-40), {{"RngEndDate", kDay.addDays(5)}});
        add("写报告", 3, kDay.addDays(10));
        add("O'Brien 来访", 1, kDay.addDays(1));
        add("长计划", 2, kDay.addDays(-40), {{"RngEndDate", kDay.addDays(60)}});
    }

    // The module goes first, since its database file lives in the staged folder.
    void cleanup()
    {
        delete m;
        delete folder;
    }

    // descOp 0 needs every word, 1 any word and 2 the whole text. Kind 0 sets no condition on the
    // kind, as the any-word row finds kinds 1 and 2. An expected list of just "error" means the
    // statement must fail to open.
    void searchFindsRows_data()
    {
        QTest::addColumn<QString>("desc");
        QTest::addColumn<int>("descOp");
        QTest::addColumn<QString>("contacts");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("all words") << text("会议 北京") << 0 << QString() << QString() << 0
                                   << QStringList{text("北京会议")};
        // Runs of blanks and blanks at either end are dropped when the words are split; the rows
        // holding 北京 or 上海 are found, whatever else their text holds.
        QTest::newRow("any word, blanks")
            << text("  北京   上海 ") << 1 << QString() << QString() << 0
            << QStringList{text("上海会议"), text("北京会议"), text("北京出差计划")};
        QTest::newRow("exactly") << text("北京会议") << 2 << QString() << QString() << 0
                                 << QStringList{text("北京会议")};
        QTest::newRow("a quote in the text")
            << text("O'Brien") << 0 << QString() << QString() << 0 << QStringList{text("O'Brien 来访")};
        // Had the quote closed the literal, the added "or" would match every row; the empty result
        // shows the whole input is matched as text, which no description holds.
        QTest::newRow("a quote that would close the literal")
            << text("x') or (1=1) or ('") << 0 << QString() << QString() << 0 << QStringList();
        QTest::newRow("contacts") << QString() << 0 << text("李四") << QString() << 0
                                  << QStringList{text("北京会议")};
        // Of the two kind 1 meetings only 上海会议 carries the status 已完成.
        QTest::newRow("status and kind")
            << text("会议") << 0 << QString() << text("已完成") << 1 << QStringList{text("上海会议")};
        QTest::newRow("kind only") << QString() << 0 << QString() << QString() << 3
                                   << QStringList{text("写报告")};
        // An operator outside 0 to 2 gives a statement the query refuses, not an empty match.
        QTest::newRow("unknown word match")
            << text("会议") << 7 << QString() << QString() << 0 << QStringList{QStringLiteral("error")};
    }
    void searchFindsRows()
    {
        QFETCH(QString, desc);
        QFETCH(int, descOp);
        QFETCH(QString, contacts);
        QFETCH(QString, status);
        QFETCH(int, kind);
        QFETCH(QStringList, rows);
        TaskSearchCriteria c;
        c.desc = desc;
        c.descOp = descOp;
        c.contacts = contacts;
        c.status = status;
        c.kind = kind;
        QStringList result = found(taskSearchStatement(c));
        // For the error case only the prefix is compared, since the rest of the message comes from
        // the query.
        if (rows == QStringList{QStringLiteral("error")}) {
            QVERIFY(result.value(0).startsWith(QStringLiteral("error")));
            return;
        }
        QCOMPARE(result, rows);
    }

    // Checks the statement text itself: all words are joined with "and" and any word with "or". A
    // begin date alone still lets rows without a TaskDate through, is written as a number rather
    // than a quoted text, and orders by TaskDate then BegTime.
    void searchStatementsAsWritten()
    {
        TaskSearchCriteria c;
        c.desc = text("会议 北京");
        QVERIFY(
            taskSearchStatement(c).contains(text("((Taskdesc like '%会议%') and (Taskdesc like '%北京%'))")));
        c.descOp = 1;
        QVERIFY(
            taskSearchStatement(c).contains(text("((Taskdesc like '%会议%') or  (Taskdesc like '%北京%'))")));
        TaskSearchCriteria dates;
        dates.begDate = QDateTime(kDay, QTime(12, 0));
        QCOMPARE(
            taskSearchStatement(dates),
            QStringLiteral("select * from Task where ( (TaskDate is null) or (TaskDate >= 46099.5)) order "
                           "by TaskDate,BegTime"));
    }

    void datesFindPlansByTheirEnd()
    {
        // The range runs from 50 days back to 7 days on. The report ten days on falls outside,
        // while the plan of 40 days back is found by its end, 5 days on.
        TaskSearchCriteria c;
        c.begDate = QDateTime(kDay.addDays(-50), QTime(0, 0));
        c.endDate = QDateTime(kDay.addDays(7), QTime(0, 0));
        // The long plan started in range but ends after it; the short one ends within.
        QCOMPARE(found(taskSearchStatement(c)), QStringList({text("O'Brien 来访"), text("上海会议"),
                                                             text("北京会议"), text("北京出差计划")}));
    }

    void filterAndListPeriods()
    {
        const QString finished = text("已完成");
        // The periods below are built from 10:00 on kDay.
        const QDateTime now(kDay, QTime(10, 0));
        // Day: now at both ends, so a one-off appointment of today (at 00:00) is left out.
        QCOMPARE(found(listStatement(GetFilterStr(StatusFilter::All, KindFilter::All, finished),
                                     listPeriod(ListUnit::Day, now))),
                 QStringList({text("北京出差计划"), text("长计划")}));
        // Of the week's unfinished rows, the plans and the report are of other kinds and 上海会议 is
        // finished, which leaves the visit and 北京会议.
        QCOMPARE(found(listStatement(GetFilterStr(StatusFilter::Unfinished, KindFilter::Day, finished),
                                     listPeriod(ListUnit::Week, now))),
                 QStringList({text("O'Brien 来访"), text("北京会议")}));
        // Only 上海会议 carries the finished text.
        QCOMPARE(found(listStatement(GetFilterStr(StatusFilter::Finished, KindFilter::All, finished),
                                     listPeriod(ListUnit::Week, now))),
                 QStringList{text("上海会议")});
        // A quote in the finished text is data, not statement.
        QCOMPARE(
            found(listStatement(GetFilterStr(StatusFilter::Finished, KindFilter::All, QStringLiteral("x'")),
                                listPeriod(ListUnit::Week, now))),
            QStringList());

        // A month runs from midnight on its first day to the last millisecond of its last day; one
        // step on gives April, whose period ends on the 30th.
        const ListPeriod month = listPeriod(ListUnit::Month, now);
        QCOMPARE(month.first, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
        QCOMPARE(month.last, QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59, 999)));
        const ListPeriod next = stepListPeriod(ListUnit::Month, month, 1);
        QCOMPARE(next.first.date(), QDate(2026, 4, 1));
        QCOMPARE(next.last.date(), QDate(2026, 4, 30));
        // A negative step goes back: the year of now, 2026, stepped by -1 begins on 1 January
        // 2025.
        QCOMPARE(stepListPeriod(ListUnit::Year, listPeriod(ListUnit::Year, now), -1).first.date(),
                 QDate(2025, 1, 1));
        // Now on Wednesday 18 March gives a week from Monday 16 March; one step on ends on Sunday
        // 29 March.
        const ListPeriod week = listPeriod(ListUnit::Week, now);
        QCOMPARE(week.first.date(), QDate(2026, 3, 16));
        QCOMPARE(stepListPeriod(ListUnit::Week, week, 1).last.date(), QDate(2026, 3, 29));
    }

    // The added row puts a comma, a line break and double quotes in its text, and sets a boolean,
    // a date-time and a text with brackets and semicolons. The export must quote these and the
    // import must give each value back equal.
    void csvExportImportGivesEqualRows()
    {
        TGnTbl &task = m->Task;
        QVERIFY(task.Append());
        task.FieldByName(QStringLiteral("TaskDesc")).setValue(text("两行,带逗号\n和\"引号\""));
        task.FieldByName(QStringLiteral("TaskType")).setValue(3);
        task.FieldByName(QStringLiteral("RmdNeed")).setValue(true);
        task.FieldByName(QStringLiteral("finishDate")).setValue(QDateTime(kDay, QTime(8, 30)));
        task.FieldByName(QStringLiteral("CycNums")).setValue(text("每2周(一;五;)"));
        QVERIFY(task.Post());
        const int before = task.RecordCount();
        // Snapshot of every row's values from field 1 on, taken before the export; field 0 is left
        // out both here and in the check.
        QList<QVariantList> rows;
        for (task.First(); !task.Eof(); task.Next()) {
            QVariantList row;
            for (int f = 1; f < int(task.Fields().size()); ++f)
                row << task.FieldAt(f).Value();
            rows << row;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tasks.csv"));
        QVERIFY(exportTaskCsv(task, path));
        int imported = 0;
        // The import appends rather than replaces, so the table ends with twice the rows and the
        // copies follow the originals in the same order.
        QVERIFY(importTaskCsv(task, path, &imported));
        QCOMPARE(imported, before);
        QCOMPARE(task.RecordCount(), 2 * before);
        // Move past the originals to the first imported row.
        task.First();
        for (int i = 0; i < before; ++i)
            task.Next();
        for (int i = 0; i < before; ++i, task.Next()) {
            for (int f = 1; f < int(task.Fields().size()); ++f)
                QCOMPARE(task.FieldAt(f).Value(), rows[i][f - 1]);
        }

        // A damaged line ends where its field refuses a value; the rows before stay.
        QFile bad(dir.filePath(QStringLiteral("bad.csv")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // One line whose sixth column refuses a date; the 10:00 after it is never set.
        bad.write("9,1,,,,not a date,10:00,\r\n");
        bad.close();
        QVERIFY(importTaskCsv(task, bad.fileName(), &imported));
        // The line still counts as one imported row, holding the values before the refused column,
        // and it is the current row afterwards.
        QCOMPARE(imported, 1);
        QCOMPARE(task.FieldByName(QStringLiteral("TaskType")).AsInteger(), 1);
        QVERIFY(task.FieldByName(QStringLiteral("BegTime")).IsNull());
        // A file that does not exist makes the import fail; the count pointer may be left out.
        QVERIFY(!importTaskCsv(task, dir.filePath(QStringLiteral("missing.csv"))));
    }
};

QTEST_MAIN(TestTaskSearch)
#include "test_tasksearch.moc"
