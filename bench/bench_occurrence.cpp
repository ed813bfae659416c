// The occurrence engine at the sizes the schedule meets: the month view's whole work for a
// month over 5,000 tasks (candidate query, day ranges, the test on every candidate day),
// and the reminder pass's share, the test for today over 20,000 tasks.
#include "BenchSupport.h"
#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "scheduler/PeriodExpansion.h"
#include "scheduler/RecurrenceDescription.h"
#include "scheduler/Tasking.h"
#include "storage/datamod.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <random>

using namespace tessarin;

namespace
{

// Reads the language file as UTF-8 and converts it to GBK before LangFile::parse. The recurrence
// wording is then looked up in the parsed file by section and key.
RecurrenceTexts chineseTexts()
{
    QFile file(QStringLiteral(TESSARIN_LANGUAGE_DIR "/中文(中国).ini"));
    file.open(QIODevice::ReadOnly);
    const LangFile lang = LangFile::parse(toGbk(QString::fromUtf8(file.readAll())));
    return RecurrenceTexts::fromLookup(
        [&lang](const QString &section, const QString &key) { return lang.text(section, key); });
}

// A personal schedule of some years: mostly one-off appointments and to-dos, some plans
// and holidays, a fifth recurring by days, weeks, months, years or after completion.
std::vector<TaskRow> schedule(int count, const RecurrenceTexts &texts)
{
    // A fixed seed yields the same schedule for a given count on every run.
    std::mt19937 random(2026);
    // Both bounds are inclusive, so pick(0, 3) returns one of four values.
    const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    const QDate start(2023, 1, 1);
    std::vector<TaskRow> rows;
    for (int i = 0; i < count; ++i) {
        TaskRow row;
        row.taskId = i + 1;
        // Dates spread over 1,460 days from 2023-01-01.
        row.taskDate = start.addDays(pick(0, 4 * 365));
        // Hours 7 to 20 and quarter-hour minutes, zero-padded. For example, 9 and 2 give "09:30".
        row.begTime = QStringLiteral("%1:%2")
                          .arg(pick(7, 20), 2, 10, QChar(u'0'))
                          .arg(pick(0, 3) * 15, 2, 10, QChar(u'0'));
        row.taskDesc = QStringLiteral("日程项目 %1 的说明").arg(i);
        // Shares out of 100: appointments 45, to-dos 15, holidays 5, plans 13, and the remaining
        // 22 recurring.
        const int kind = pick(1, 100);
        std::optional<RecurrenceRule> rule;
        if (kind <= 45) {
            row.taskType = Appointment;
        } else if (kind <= 60) {
            row.taskType = ToDo;
        } else if (kind <= 65) {
            row.taskType = Holiday;
        } else if (kind <= 78) {
            row.taskType = Plan;
            row.rngEndDate = row.taskDate.addDays(pick(1, 30));
        } else {
            row.taskType = pick(0, 1) ? Appointment : ToDo;
            static const char *const rules[] = {"days 1",           "days 3",         "weeks 1 1,2,3,4,5",
                                                "weeks 2 2,4",      "months 1 day",   "months 3 day",
                                                "months 1 weekday", "months 1 lunar", "years 1 day",
                                                "years 1 lunar",    "after days 7",   "after months 1"};
            // The rule is read from one of the twelve word forms, anchored at the task's date. If
            // no rule results, the row stays non-recurring.
            rule = ruleFromWords(QString::fromLatin1(rules[pick(0, 11)]), row.taskDate);
            // One in three recurring rows gets an end date 30 to 700 days later.
            if (pick(0, 2) == 0) row.rngEndDate = row.taskDate.addDays(pick(30, 700));
        }
        if (rule) {
            row.cycNeed = true;
            row.cycUnit = cycUnitText(rule->unit);
            row.cycNums = recurrenceDescription(*rule, texts);
            // Half of the after-completion rules are marked finished at 18:00 on a day up to 60
            // days after the task.
            if (rule->type == RepeatType::AfterCompletion && pick(0, 1)) {
                row.status = texts.finished;
                row.finishDate = QDateTime(row.taskDate.addDays(pick(0, 60)), QTime(18, 0));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// The rows in the data module's Task table, as the views query it.
struct MonthView {
    QTemporaryDir folder;
    Tdm m;
    // A default member initializer, so the texts are loaded before the constructor body passes
    // them to schedule.
    RecurrenceTexts texts = chineseTexts();

    explicit MonthView(int count)
    {
        m.setProgramFolder(folder.path() + u'/');
        m.UserDB.DatabaseFile = folder.path() + QStringLiteral("/bench");
        bench::must(m.Task.OpenTable());
        for (const TaskRow &row : schedule(count, texts)) {
            bench::must(m.Task.Append());
            const auto set = [&](const char *field, const QVariant &value) {
                m.Task.FieldByName(QString::fromLatin1(field)).setValue(value);
            };
            set("TaskType", row.taskType);
            set("TaskDate", row.taskDate);
            set("BegTime", row.begTime);
            set("TaskDesc", row.taskDesc);
            set("CycNeed", row.cycNeed);
            set("CycUnit", row.cycUnit);
            set("CycNums", row.cycNums);
            set("Status", row.status);
            // Only valid dates are written, so the other rows leave these fields untouched.
            if (row.finishDate.isValid()) set("finishDate", row.finishDate);
            if (row.rngEndDate.isValid()) set("RngEndDate", row.rngEndDate);
            bench::must(m.Task.Post());
        }
    }
    // Nothing of the benchmark is kept.
    ~MonthView() { m.Task.Close(); }
};

} // namespace

static void monthView(benchmark::State &state)
{
    // state.range(0) is the Arg given at registration, here 5,000 tasks.
    MonthView view(int(state.range(0)));
    int month = 0;
    for (auto _ : state) {
        // Cycles through the twelve months of 2026 and wraps back to January after December.
        const Period period = Period::month(QDate(2026, 1 + month++ % 12, 1));
        // The filter (1=1) keeps every row. The candidates for the period are opened into
        // TaskDayEvent first, then expanded.
        bench::must(openMonthCandidates(view.m.TaskDayEvent, QStringLiteral("(1=1)"), period));
        benchmark::DoNotOptimize(
            expandCandidates(view.m.TaskDayEvent, PeriodView::Month, period, view.texts));
    }
    // The candidate count from the last month run.
    state.counters["candidates"] = view.m.TaskDayEvent.RecordCount();
    state.SetLabel("target: <= 8 ms, half a frame");
}
BENCHMARK(monthView)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The rows are built outside the loop. Each iteration tests one row against a fixed day, and i
// wraps so that all 20,000 rows take turns.
static void taskingForToday(benchmark::State &state)
{
    const RecurrenceTexts texts = chineseTexts();
    const std::vector<TaskRow> rows = schedule(int(state.range(0)), texts);
    const QDate today(2026, 3, 18);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tasking(rows[i], today, texts));
        i = (i + 1) % rows.size();
    }
}
BENCHMARK(taskingForToday)->Arg(20000)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
