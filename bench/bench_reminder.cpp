// One regular reminder pass at the largest personal sizes: 20,000 schedule items over
// some years and an address book of 5,000 cards stored in the user's archive (a quarter of
// them with lunar birthdays), read again when it changed, for today's birthdays. The pass runs every 30
// seconds, also on a laptop on battery; the target is 20 ms of processor time per pass.
#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "scheduler/RecurrenceDescription.h"
#include "scheduler/ReminderEngine.h"
#include "storage/datamod.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <random>

using namespace tessarin;

namespace
{

ReminderTexts chineseTexts()
{
    QFile file(QStringLiteral(TESSARIN_LANGUAGE_DIR "/中文(中国).ini"));
    if (!file.open(QIODevice::ReadOnly)) qFatal("no language file");
    const LangFile lang = LangFile::parse(toGbk(QString::fromUtf8(file.readAll())));
    return ReminderTexts::fromLookup(
        [&lang](const QString &section, const QString &key) { return lang.text(section, key); });
}

const QDate kToday(2026, 3, 18);

// Processor time of this thread: the machine that runs the benchmark is often busy with
// other work, which would swell wall-clock times.
double cpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct UserData {
    QTemporaryDir folder;
    Tdm m;
    ReminderTexts texts = chineseTexts();
    std::mt19937 random{2026};

    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); }

    void set(TGnTbl &table, const char *field, const QVariant &value)
    {
        if (!table.FieldByName(QString::fromLatin1(field)).setValue(value))
            qFatal("%s refuses its value", field);
    }

    UserData(int tasks, int cards)
    {
        m.setProgramFolder(folder.path() + u'/');
        m.UserDB.DatabaseFile = folder.path() + QStringLiteral("/bench");
        m.UserDB.password = QStringLiteral("benchpassword");
        addTasks(tasks);
        addCards(cards);
    }

    // Mostly one-off appointments with times and leads, to-dos and plans spread over four
    // years around today; a fifth recur by days, weeks, months or years.
    void addTasks(int count)
    {
        if (!m.Task.OpenTable()) qFatal("Task does not open");
        static const char *const rules[] = {"days 1",     "days 3",       "weeks 1 1,2,3,4,5",
                                            "weeks 2 3",  "months 1 day", "months 1 lunar",
                                            "years 1 day"};
        for (int i = 0; i < count; ++i) {
            if (!m.Task.Append()) qFatal("append fails");
            const QDate date = kToday.addDays(pick(-3 * 365, 365));
            const int kind = pick(1, 100) <= 60 ? 1 : pick(2, 4);
            set(m.Task, "TaskType", kind);
            set(m.Task, "TaskDate", date);
            set(m.Task, "TaskDesc", QStringLiteral("日程项目 %1 的说明，地点和参加的人").arg(i));
            set(m.Task, "RmdNeed", true);
            set(m.Task, "RmdTime", pick(0, 4) * 15);
            set(m.Task, "RmdUnit", texts.unitMin);
            if (kind == 1) {
                const int hour = pick(7, 20);
                set(m.Task, "BegTime", QStringLiteral("%1:00").arg(hour, 2, 10, QChar(u'0')));
                set(m.Task, "EndTime", QStringLiteral("%1:30").arg(hour, 2, 10, QChar(u'0')));
            }
            if (kind == 2) set(m.Task, "RngEndDate", date.addDays(pick(1, 30)));
            if (pick(1, 5) == 1) {
                const auto rule = ruleFromWords(QString::fromLatin1(rules[pick(0, 6)]), date);
                set(m.Task, "CycNeed", true);
                set(m.Task, "CycUnit", cycUnitText(rule->unit));
                set(m.Task, "CycType", int(rule->type));
                set(m.Task, "CycNums", recurrenceDescription(*rule, texts.recurrence));
            }
            if (!m.Task.Post()) qFatal("post fails");
        }
    }

    void addCards(int count)
    {
        TGnTbl &book = m.AddrBook;
        book.FieldDefinitions = {strField(QStringLiteral("name"), 16),
                                 strField(QStringLiteral("Relate"), 20),
                                 strField(QStringLiteral("Company"), 60),
                                 strField(QStringLiteral("Title"), 20),
                                 strField(QStringLiteral("Mobile"), 20),
                                 strField(QStringLiteral("HomeTel"), 20),
                                 strField(QStringLiteral("WorkTel"), 20),
                                 strField(QStringLiteral("Email"), 50),
                                 strField(QStringLiteral("Address"), 100),
                                 strField(QStringLiteral("ZipCode"), 6),
                                 strField(QStringLiteral("PyIndex"), 16),
                                 field(QStringLiteral("BirthDay"), FieldKind::Date),
                                 field(QStringLiteral("MemoDay"), FieldKind::Date),
                                 strField(QStringLiteral("daytype"), 4),
                                 strField(QStringLiteral("Memo"), 200)};
        if (!book.OpenTable()) qFatal("AddrBook does not open");
        for (int i = 0; i < count; ++i) {
            if (!book.Append()) qFatal("append fails");
            set(book, "name", QStringLiteral("联系人%1").arg(i));
            set(book, "Relate", QStringLiteral("朋友"));
            set(book, "Company", QStringLiteral("某某科技有限公司第%1分公司").arg(i % 50));
            set(book, "Mobile", QStringLiteral("139%1").arg(10000000 + i));
            set(book, "Email", QStringLiteral("contact%1@example.com").arg(i));
            set(book, "Address", QStringLiteral("某省某市某区某某路%1号").arg(i));
            if (pick(0, 2) > 0) set(book, "BirthDay", QDate(pick(1950, 2010), pick(1, 12), pick(1, 28)));
            // Many keep birthdays in the lunar calendar, which costs a conversion per pass.
            if (pick(0, 3) == 0) set(book, "daytype", QStringLiteral("农历"));
            if (pick(0, 9) == 0) set(book, "MemoDay", QDate(pick(1990, 2025), pick(1, 12), pick(1, 28)));
            if (!book.Post()) qFatal("post fails");
        }
        if (!book.SaveTable()) qFatal("AddrBook is not saved");
    }

    // Nothing of the benchmark is kept.
    ~UserData()
    {
        m.Task.Close();
        m.NowTask.Close();
        m.AddrBook.Close();
        m.tmpTbl.Close();
    }
};

} // namespace

static void regularPass(benchmark::State &state)
{
    UserData data(int(state.range(0)), int(state.range(1)));
    ReminderEngine engine(data.m);
    int second = 0;
    // The first pass reads the address book; later ones read it again only when the
    // archive changed.
    double start = cpuMilliseconds();
    if (!engine.run(false, QDateTime(kToday, QTime(7, 59, 30)), data.texts))
        state.SkipWithError("the pass fails");
    state.counters["first_pass_ms"] = cpuMilliseconds() - start;
    double milliseconds = 0;
    for (auto _ : state) {
        const QDateTime now(kToday, QTime(8, 0).addSecs(30 * (second++ % 1440)));
        start = cpuMilliseconds();
        if (!engine.run(false, now, data.texts)) state.SkipWithError("the pass fails");
        milliseconds += cpuMilliseconds() - start;
        benchmark::DoNotOptimize(engine.dueCount());
    }
    state.counters["ms_per_pass"] = milliseconds / double(state.iterations());
    state.counters["target_ms"] = 20;
}
BENCHMARK(regularPass)
    ->Args({20000, 5000})
    ->Args({20000, 0})
    ->Args({0, 5000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("target: one regular pass over 20,000 tasks and 5,000 cards within 20 ms\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
