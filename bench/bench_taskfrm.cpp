// The schedule window's month and week pages at 5,000 tasks: one switch to the next month
// or week, computing its entries and painting the page offscreen into an image, against one
// frame (16 ms).
#include "BenchSupport.h"
#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "scheduler/RecurrenceDescription.h"
#include "scheduler/windows/TaskFrm.h"
#include "storage/datamod.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <random>

using namespace tessarin;

namespace
{

// A program folder with the Chinese language file, as installed (GBK).
void stageLanguage(const QString &folder)
{
    // The source is read as UTF-8 and written back as GBK, the encoding the installed language
    // file has.
    QFile source(QStringLiteral(TESSARIN_LANGUAGE_DIR "/中文(中国).ini"));
    source.open(QIODevice::ReadOnly);
    QDir(folder).mkpath(QStringLiteral("language"));
    QFile staged(folder + QStringLiteral("/language/中文(中国).ini"));
    staged.open(QIODevice::WriteOnly);
    staged.write(toGbk(QString::fromUtf8(source.readAll())));
    staged.close();
    // The app path and language name are set before OpenLangFile, which is given only the bare
    // name of the copy staged under this folder.
    setAppPath(folder);
    session().LangName = QStringLiteral("中文(中国)");
    OpenLangFile(QStringLiteral("中文(中国).ini"));
}

// Some years of items: one-off appointments, to-dos, plans and holidays, and a fifth that
// repeats, every rule written by the recurrence builder.
struct Schedule {
    // Declared before m, so the folder outlives the data module and is removed only after m is
    // destroyed.
    QTemporaryDir folder;
    Tdm m;

    explicit Schedule(int count)
    {
        // The language must be open before RecurrenceTexts::fromLanguage below reads its texts.
        stageLanguage(folder.path());
        m.setProgramFolder(folder.path() + u'/');
        m.UserDB.DatabaseFile = folder.path() + QStringLiteral("/bench");
        bench::must(m.Task.OpenTable());
        // setDm installs this module globally, and the destructor clears it before closing the
        // table.
        setDm(&m);
        const RecurrenceTexts texts = RecurrenceTexts::fromLanguage();
        static const char *const rules[] = {"days 2",         "weeks 1 1,3,5", "weeks 2 2",    "months 1 day",
                                            "months 1 lunar", "years 1 day",   "years 1 lunar"};
        // A fixed seed gives the same 5,000 items on every run, so timings compare across runs.
        std::mt19937 random(18);
        const auto pick = [&](int from, int to) {
            return std::uniform_int_distribution<int>(from, to)(random);
        };
        for (int i = 0; i < count; ++i) {
            // Offsets of 0 to 1460 days spread the items from 1 January 2023 to 31 December 2026.
            const QDate day = QDate(2023, 1, 1).addDays(pick(0, 4 * 365));
            // Kind 1 also gets a begin hour and kind 2 an end date; kinds 3 and 4 get neither.
            const int kind = pick(1, 4);
            bench::must(m.Task.Append());
            const auto set = [&](const char *field, const QVariant &value) {
                m.Task.FieldByName(QString::fromLatin1(field)).setValue(value);
            };
            set("TaskType", kind);
            set("TaskDate", day);
            set("TaskDesc", QStringLiteral("日程项目 %1").arg(i));
            // pick(8, 20) is padded to two digits, so 8 gives "08:00".
            if (kind == 1) set("BegTime", QStringLiteral("%1:00").arg(pick(8, 20), 2, 10, QChar(u'0')));
            if (kind == 2) set("RngEndDate", day.addDays(pick(1, 30)));
            // About one item in five repeats. Its rule is one of the seven word forms, anchored on
            // the item's day, and stored as unit text and description text.
            if (pick(1, 5) == 1) {
                const auto rule = ruleFromWords(QString::fromLatin1(rules[pick(0, 6)]), day);
                set("CycNeed", true);
                set("CycUnit", cycUnitText(rule->unit));
                set("CycType", 1);
                set("CycNums", recurrenceDescription(*rule, texts));
            }
            // Each row is posted before the next Append starts another.
            bench::must(m.Task.Post());
        }
    }
    ~Schedule()
    {
        // Cleared before the table closes, while the module is still whole.
        setDm(nullptr);
        m.Task.Close();
    }
};

template <class Switch> void switchPages(benchmark::State &state, Switch next, QWidget *TTaskFrm::*page)
{
    // The schedule is built before the window, so the window is created with the data already
    // open.
    Schedule schedule(int(state.range(0)));
    TTaskFrm frm;
    // A fixed size means every run paints the same area.
    frm.resize(1000, 700);
    frm.TaskPage->setCurrentWidget(frm.*page);
    // The image is made once at the page's size and painted over on each iteration, so the loop
    // times only the switch and the paint.
    QImage image((frm.*page)->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        // step starts at 1, so each iteration shows a different page from the one before.
        next(frm, ++step);
        (frm.*page)->render(&image);
    }
    state.SetLabel("target: <= 16 ms per switch, one frame");
}

} // namespace

static void monthSwitch(benchmark::State &state)
{
    // step % 36 walks the 36 months from January 2025. The first step shows February 2025, and
    // step 36 wraps back to January 2025.
    switchPages(
        state, [](TTaskFrm &frm, int step) { frm.showMonth(QDate(2025, 1, 1).addMonths(step % 36)); },
        &TTaskFrm::MonSheet);
}
BENCHMARK(monthSwitch)->Arg(5000)->Unit(benchmark::kMillisecond);

static void weekSwitch(benchmark::State &state)
{
    // Seven days per step keeps the weekday of 6 January 2025, and after 149 steps it wraps back
    // to that week.
    switchPages(
        state, [](TTaskFrm &frm, int step) { frm.showWeek(QDate(2025, 1, 6).addDays(7 * (step % 150))); },
        &TTaskFrm::WeekSheet);
}
BENCHMARK(weekSwitch)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Set before QApplication is built, because the platform plugin is chosen when it is
    // constructed. This way no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
