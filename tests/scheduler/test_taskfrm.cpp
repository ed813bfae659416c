// The schedule window on a staged user archive: a day with more appointments than its
// panel holds, the week across a year's end with its birthdays, the week number text in
// English, month entries, the list with a finished row, and a search with a quote.
#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "scheduler/windows/SchedulerWindows.h"
#include "scheduler/windows/TaskFrm.h"
#include "scheduler/windows/TaskSeek.h"
#include "scheduler/windows/TaskViews.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"
#include "ui/CnCalendar.h"
#include "ui/FormRegistry.h"
#include "ui/Messages.h"
#include "ui/TransferProgress.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace tessarin;
using namespace tessarin::test;

namespace
{

// The fixed day the tests treat as today. init pins the clock to 08:00 on it, so the 今天 label and
// the relative dates built from it (the day before, forty days on) come out the same on every run.
const QDate kDay(2026, 3, 18);

// Reads the literal's bytes as UTF-8, so Chinese texts written in this source compare equal to the
// texts the window produces.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

class TestTaskFrm : public QObject
{
    Q_OBJECT

    StagedFolder *folder = nullptr;
    // Built in init and handed to setDm. cleanup calls setDm(nullptr) before deleting it, so the
    // registration never outlives the object.
    Tdm *m = nullptr;

    // Appends one Task row with description, kind and date, then sets each extra field by name,
    // and Post stores the row. The QVERIFY on setValue turns a false return for an extra field
    // into a test failure. A failed Append or Post makes QVERIFY return from this void helper at
    // once, so the caller goes on without the row.
    void add(const QString &desc, int kind, const QDate &date, const QVariantMap &more = {})
    {
        TGnTbl &task = m->Task;
        QVERIFY(task.Append());
        task.FieldByName(QStringLiteral("TaskDesc")).setValue(desc);
        task.FieldByName(QStringLiteral("TaskType")).setValue(kind);
        task.FieldByName(QStringLiteral("TaskDate")).setValue(date);
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            QVERIFY(task.FieldByName(it.key()).setValue(it.value()));
        QVERIFY(task.Post());
    }

    // Opens the language file named after the language and records the same name in the session,
    // so the texts in use and the session's language name agree.
    void useLanguage(const QString &name)
    {
        OpenLangFile(name + QStringLiteral(".ini"));
        session().LangName = name;
    }

private Q_SLOTS:
    // Every test gets a fresh staged folder, a default session, Chinese texts, a user archive
    // inside the folder with its Task table open, and a clock fixed at 08:00 on kDay. The session
    // is reset before useLanguage; in the other order the reset would wipe the language name just
    // set.
    void init()
    {
        folder = new StagedFolder;
        session() = Session();
        useLanguage(QStringLiteral("中文(中国)"));
        m = new Tdm;
        m->setProgramFolder(folder->path());
        m->UserDB.DatabaseFile = folder->path() + QStringLiteral("Tom");
        QVERIFY(m->Task.OpenTable());
        setDm(m);
        // Pinning the clock makes kDay today for the checks that depend on it, such as the 今天
        // prefix in moreAppointmentsThanRows.
        Clock::set(QDateTime(kDay, QTime(8, 0)));
    }

    // Undoes init in reverse. It drops the message box hook and the form registrations,
    // unregisters the data module before deleting it, removes the folder and lets the clock run
    // again. The file dialog hook is not reset here, so a test that sets one must clear it itself.
    void cleanup()
    {
        setMessageBoxHook({});
        ClearRegistrations();
        setDm(nullptr);
        delete m;
        delete folder;
        Clock::reset();
    }

    // Once RegisterSchedulerWindows has run, both the list window and the item window must be
    // known to the registry under their class names.
    void registersForTheMainWindow()
    {
        RegisterSchedulerWindows();
        QVERIFY(FormRegistered(QStringLiteral("TTaskFrm")));
        QVERIFY(FormRegistered(QStringLiteral("TTaskItemFrm")));
    }

    // Twelve appointments on kDay are more than the first day panel holds. The panel must show
    // exactly as many as fit and report that more exist. A finished plan that covers kDay must
    // show struck through in the second panel.
    void moreAppointmentsThanRows()
    {
        // Meeting i starts at 20 − i o'clock: meeting 00 at 20:00 down to meeting 11 at 09:00. The
        // zero padding keeps both the descriptions and the times two digits wide.
        for (int i = 0; i < 12; ++i)
            add(QStringLiteral("meeting %1").arg(i, 2, 10, QChar(u'0')), 1, kDay,
                {{"BegTime", QStringLiteral("%1:00").arg(20 - i, 2, 10, QChar(u'0'))}});
        // A plan (kind 2) that starts the day before kDay and runs through kDay by its range end,
        // with a finished status.
        add(text("做完的计划"), 2, kDay.addDays(-1), {{"RngEndDate", kDay}, {"Status", text("已完成")}});
        TTaskFrm frm;
        // A fixed size and a wait for exposure give the panel its real height before showDay fills
        // it. The capacity below depends on that height.
        frm.resize(900, 600);
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        frm.showDay(kDay);
        const TaskDayPanel *appointments = frm.DayPanels[0];
        // The test's own estimate of how many rows fit: 33 pixels a row, at least one. At 600
        // pixels of window height this must stay below 12, or the overflow case would not be
        // exercised.
        const int capacity = qMax(1, appointments->height() / 33);
        QVERIFY(capacity < 12);
        QCOMPARE(appointments->items().size(), capacity);
        QVERIFY(appointments->more());
        // In the query's order, by start time: the latest added starts first.
        QCOMPARE(appointments->items().first().text, QStringLiteral("meeting 11"));
        QCOMPARE(appointments->items().first().head, QStringLiteral("09:00 ~ "));
        // The second panel holds only the finished plan, and it is marked struck.
        QCOMPARE(frm.DayPanels[1]->items().size(), 1);
        QVERIFY(frm.DayPanels[1]->items().first().struck);
        // The shown day equals the clock's date, hence the 今天 prefix. Under Chinese texts the
        // eighth label carries the lunar date; englishWeekNumber checks that it stays empty in
        // English.
        QCOMPARE(frm.outLabel1->text().left(2), text("今天"));
        QVERIFY(frm.outLabel8->text().startsWith(text("农历")));
    }

    // Showing 1 January 2026 gives a week that begins in December 2025. Address book birthdays and
    // a New Year's Eve appointment must land on their weekdays, and the week number must be 1. The
    // Task table must end with as many rows as it had before.
    void weekAcrossTheYearsEnd()
    {
        TGnTbl &book = m->AddrBook;
        // The address book gets only what this test needs: a 16-character name and two date
        // fields. They are set before OpenTable creates the table.
        book.FieldDefinitions = {strField(QStringLiteral("name"), 16),
                                 field(QStringLiteral("Birthday"), FieldKind::Date),
                                 field(QStringLiteral("MemoDay"), FieldKind::Date)};
        QVERIFY(book.OpenTable());
        // Birth years differ from the shown week, so only month and day matter. Their
        // anniversaries fall on Tuesday 30 December 2025 and Friday 2 January 2026.
        const std::pair<const char *, QDate> people[] = {{"张三", QDate(1980, 12, 30)},
                                                         {"李四", QDate(1990, 1, 2)}};
        for (const auto &[name, birthday] : people) {
            QVERIFY(book.Append());
            book.FieldByName(QStringLiteral("name")).setValue(text(name));
            book.FieldByName(QStringLiteral("Birthday")).setValue(birthday);
            QVERIFY(book.Post());
        }
        QVERIFY(book.SaveTable());
        add(text("跨年晚会"), 1, QDate(2025, 12, 31), {{"BegTime", "20:00"}});
        // Task's row count taken before the window builds the week, compared again at the end.
        const int rows = m->Task.RecordCount();
        TTaskFrm frm;
        frm.showWeek(QDate(2026, 1, 1));
        const PeriodEntries &week = frm.weekEntries();
        // Entries are indexed by weekday number: Tuesday 30 December is 2, Wednesday 31 December
        // is 3 and Friday 2 January is 5. Each entry text follows the |:| prefix; a birthday reads
        // as the name, an asterisk and 生日, and an appointment as its start time and description.
        QCOMPARE(week[2].text, text("|:|张三*生日"));
        QCOMPARE(week[3].text, text("|:|20:00 跨年晚会"));
        QCOMPARE(week[5].text, text("|:|李四*生日"));
        // Expected as week 1 although the week starts in 2025, because it holds Thursday 1
        // January.
        QCOMPARE(frm.WeekGrid->weekText(), text("第 1 周"));
        QCOMPARE(m->Task.RecordCount(), rows); // the anniversary rows are gone again
    }

    // Under English texts the week label takes the English pattern and the lunar label stays
    // empty. Wednesday 18 March 2026 lies 11 weeks after Monday 29 December 2025, which is week 1,
    // so it is in week 12.
    void englishWeekNumber()
    {
        useLanguage(QStringLiteral("English"));
        TTaskFrm frm;
        frm.showWeek(kDay);
        QCOMPARE(frm.WeekGrid->weekText(), QStringLiteral("The 12 week"));
        QVERIFY(frm.outLabel8->text().isEmpty());
        // The list draws its icons whatever the column titles are.
        add(QStringLiteral("Call"), 1, kDay);
        frm.TaskPage->setCurrentWidget(frm.AllSheet);
        QVERIFY(!frm.TaskGrid->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    }

    // A weekly Monday meeting starting 2 March and a finished to-do on 18 March fill the March
    // 2026 entries, which are indexed by day of the month. The unfinished filter must drop the
    // to-do but keep the meeting.
    void monthEntriesAndFilters()
    {
        // Unit "2" with this description is the weekly form: every 1 week on Monday (一), starting
        // from the row's date of Monday 2 March.
        add(text("例会"), 1, QDate(2026, 3, 2),
            {{"BegTime", "09:00"},
             {"CycNeed", true},
             {"CycUnit", "2"},
             {"CycType", 1},
             {"CycNums", text("每1周(一;)")}});
        add(text("已交"), 3, kDay, {{"Status", text("已完成")}});
        TTaskFrm frm;
        frm.showMonth(QDate(2026, 3, 1), true);
        QCOMPARE(frm.monthEntries()[9].text, text("|:|09:00 例会"));
        // Tuesday 10 March has no item.
        QCOMPARE(frm.monthEntries()[10].count, 0);
        QCOMPARE(frm.monthEntries()[18].text, text("|:|已交"));
        // The filter only shows in entries built after it is triggered, so the month is built
        // again before the counts are checked.
        frm.pmUnfinished->trigger();
        frm.showMonth(QDate(2026, 3, 1), true);
        QCOMPARE(frm.monthEntries()[18].count, 0);
        // Monday 30 March still holds the meeting; the status filter leaves the unfinished
        // recurring row in.
        QCOMPARE(frm.monthEntries()[30].count, 1);
    }

    // When the list first opens it holds two rows; the item forty days ahead (27 April) is not
    // among them. Next come the icon, tooltip and colour roles of those rows, and then a search
    // for a description that contains an apostrophe.
    void listAndSearch()
    {
        // The apostrophe is the quote the search must survive. Priority 2 gives this row a
        // priority icon, while row 1 has priority 0.
        add(text("O'Brien 来访"), 1, kDay, {{"BegTime", "10:00"}, {"priority", 2}});
        add(text("已交报告"), 3, kDay, {{"Status", text("已完成")}});
        add(text("下月的事"), 3, kDay.addDays(40));
        TTaskFrm frm;
        frm.TaskPage->setCurrentWidget(frm.AllSheet);
        const QAbstractItemModel *grid = frm.TaskGrid->model();
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->headerData(0, Qt::Horizontal).toString(), text("类型"));
        QCOMPARE(grid->headerData(6, Qt::Horizontal).toString(), text("优先级"));
        // Kind and priority are icons, their words in the tooltip; priority 0 shows nothing.
        QVERIFY(!grid->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(grid->index(0, 0).data().toString().isEmpty());
        QCOMPARE(grid->index(0, 0).data(Qt::ToolTipRole).toString(), text("日程"));
        QVERIFY(!grid->index(0, 6).data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(grid->index(1, 6).data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(grid->index(1, 6).data().toString().isEmpty());
        // Row 1 is the finished to-do, and the test expects exactly this background colour for it.
        QCOMPARE(grid->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(172, 252, 219));

        // The search dialog works on the window passed in. Its search button stays disabled until
        // a description is typed.
        TTaskSeekFrm seek(&frm);
        QVERIFY(!seek.btnSeek->isEnabled());
        seek.DescStr->setText(QStringLiteral("O'Brien"));
        QVERIFY(seek.btnSeek->isEnabled());
        seek.btnSeek->click();
        // After the search the window switches to its list sheet, which holds only the matching
        // row, and the button that moves to the last row is expected to be disabled.
        QCOMPARE(frm.TaskPage->currentWidget(), frm.AllSheet);
        QCOMPARE(frm.TaskGrid->model()->rowCount(), 1);
        QVERIFY(!frm.btnLast->isEnabled());
        // Resetting clears the typed description, so the search button must be disabled again.
        seek.btnResetClick();
        QVERIFY(!seek.btnSeek->isEnabled());
    }

    void deleteAsksFirst()
    {
        add(text("要删的"), 3, kDay);
        TTaskFrm frm;
        frm.TaskPage->setCurrentWidget(frm.AllSheet);
        // Selecting row 0 gives btnDelClick a current row whose description it can quote.
        frm.TaskGrid->setCurrentIndex(frm.TaskGrid->model()->index(0, 0));
        QString asked;
        // The hook takes the place of the modal box: it records the trimmed text and answers Ok
        // without showing anything, so the delete goes ahead.
        setMessageBoxHook([&](QMessageBox &box) {
            asked = box.text().trimmed();
            return int(QMessageBox::Ok);
        });
        frm.btnDelClick();
        QCOMPARE(asked, text("真的要删除“要删的”这条记录吗？"));
        QCOMPARE(m->Task.RecordCount(), 0);
    }

    // Exports the one row through the window's action and then imports the calendar fixture. The
    // final count of 6 is the existing row plus the five added items; the merged item does not
    // become a row of its own.
    void iCalendarOutAndIn()
    {
        add(text("周会"), 1, kDay);
        TTaskFrm frm;
        QStringList messages;
        setMessageBoxHook([&](QMessageBox &box) {
            messages << box.text().trimmed();
            return int(QMessageBox::Ok);
        });
        QString chosen = folder->path() + QStringLiteral("schedule.ics");
        // The lambda captures chosen by reference, so reassigning chosen before the second trigger
        // sends the import to the fixture file.
        setFileDialogHook([&](QFileDialog &) { return chosen; });
        frm.btnICalExp->trigger();
        QCOMPARE(messages.last(), GetLangStr(QStringLiteral("ExportDone")).arg(1));
        chosen = fixture(QStringLiteral("ical/calendar-export.ics"));
        frm.btnICalImp->trigger();
        // cleanup resets only the message box hook, so the file dialog hook is cleared here.
        setFileDialogHook({});
        QCOMPARE(messages.last(), ImportSummaryText(5, 1, 0, 1));
        QCOMPARE(m->Task.RecordCount(), 6);
    }
};

QTEST_MAIN(TestTaskFrm)
#include "test_taskfrm.moc"
