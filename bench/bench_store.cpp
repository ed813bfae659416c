// The archive store's speed: SaveTable and LoadTable of a 20,000-row schedule table and of a
// 10,000-card address book of 55 columns, set against Info-ZIP compressing and encrypting
// (zip -1 -P) and extracting (unzip -p -P) the same member bytes in the same run; at the end
// each store time (wall clock and processor) is printed divided by its Info-ZIP time. Also
// one OpenSql of the week view's candidate statement over the schedule table.
#include "BenchSupport.h"
#include "platform/DateValue.h"
#include "scheduler/ScheduleQueries.h"
#include "storage/GreenTbl.h"
#include "storage/MemberCodec.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>

using namespace tessarin;

namespace
{

constexpr int kTasks = 20000;
constexpr int kCards = 10000;
const QString kPassword = QStringLiteral("tessarinuZS");

// A fixed linear congruential sequence keeps the data the same from run to run.
class Sequence
{
public:
    // A multiply-add that wraps modulo 2^32 in the unsigned state. The lowest 8 bits are dropped
    // because the low bits of such a generator repeat quickly, and the result lies in [0, range).
    int next(int range)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return int((m_state >> 8) % std::uint32_t(range));
    }

    // Chinese text of about `bytes` GBK bytes, with an ASCII word now and then.
    QString chinese(int bytes)
    {
        static const QString pool = QStringLiteral("的一是在不了有和人这中大为上个国我以要他时来用们生到作地"
                                                   "于出就分对成会可主发年动同工也能下过子说产种面"
                                                   "而方后多定行学法所民得经十三之进着等部度家电力里如水化高"
                                                   "自二理起小物现实加量都两体制机当使点从业本去把性"
                                                   "好应开它合还因由其些然前外天政四日那社义事平形相全表间样"
                                                   "与关各重新线内数正心反你明看原又么利比或但质气第向"
                                                   "道命此变条只没结解问意建月公无系军很情者最立代想已通并提"
                                                   "直题党程展五果料象员革位入常文总次品式活设及管特件"
                                                   "长求老头基资边流路级少图山统接知较将组见计别她手角期根论"
                                                   "运农指几九区强放决西被干做必战先回则任取据处队南给"
                                                   "色光门即保治北造百规热领七海口东导器压志世金增争济阶油思"
                                                   "术极交受联什认六共权收证改清己美再采转更单风切打白"
                                                   "教速花带安场身车例真务具万每目至达走积示议声报斗完类八离"
                                                   "华名确才科张信马节话米整空元况今集温传土许步群广石"
                                                   "记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际"
                                                   "商非验连断深难近矿千周委素技备半办青省列习响约支般"
                                                   "史感劳便团往酸历市克何除消构府称太准精值号率族维划选标写"
                                                   "存候毛亲快效斯院查江型眼王按格养易置派层片始却专状"
                                                   "育厂京识适属圆包火住调满县局照参红细引听该铁价严");
        QString text;
        // Characters are added until two more bytes would pass the limit. For example, with bytes
        // = 6 and only Chinese characters, the text grows 0, 2, 4, 6 bytes and then stops.
        while (gbkBytes(text) + 2 <= bytes) {
            // About one in nine steps adds an ASCII word of the form "ABC<n> " instead of a
            // Chinese character.
            if (next(9) == 0)
                text += QStringLiteral("ABC%1 ").arg(next(1000));
            else
                text += pool.at(next(int(pool.size())));
        }
        return text;
    }

private:
    // Counts one byte for each UTF-16 unit below 0x80 and two for any other unit.
    static int gbkBytes(const QString &text)
    {
        int n = 0;
        for (QChar c : text)
            n += c.unicode() < 0x80 ? 1 : 2;
        return n;
    }
    // A fixed seed, so every run makes the same rows.
    std::uint32_t m_state = 20050314;
};

FieldDefs taskFields()
{
    const auto i = [](const char *n) { return field(QLatin1String(n), FieldKind::Integer); };
    const auto b = [](const char *n) { return field(QLatin1String(n), FieldKind::Boolean); };
    const auto d = [](const char *n) { return field(QLatin1String(n), FieldKind::Date); };
    const auto t = [](const char *n) { return field(QLatin1String(n), FieldKind::DateTime); };
    const auto s = [](const char *n, int size) { return strField(QLatin1String(n), size); };
    // 35 columns. The AutoInc key comes first, and fill leaves it to the table.
    return {field(QStringLiteral("TaskID"), FieldKind::AutoInc),
            i("TaskType"),
            i("TaskGrpNames"),
            s("TaskContacters", 300),
            i("Icon"),
            d("TaskDate"),
            s("BegTime", 18),
            s("EndTime", 18),
            i("priority"),
            s("TimeType", 20),
            s("TaskDesc", 1024),
            s("finished", 20),
            b("RmdNeed"),
            i("RmdTime"),
            s("RmdUnit", 8),
            b("RmdLead"),
            s("RmdType", 12),
            b("CycNeed"),
            s("CycNums", 50),
            s("CycUnit", 10),
            s("CycDayType", 16),
            i("CycType"),
            d("RngBegDate"),
            i("RngEndType"),
            i("RngRepeat"),
            d("RngEndDate"),
            i("PrgRate"),
            t("finishDate"),
            s("Status", 16),
            t("NextRmdTime"),
            b("IsDeleted"),
            s("Spot", 30),
            field(QStringLiteral("TaskColor"), FieldKind::Int64),
            b("RunNeed"),
            s("RunCommand", 255)};
}

// 55 columns: the card's identity and dates, then text columns of 10 to 100 bytes.
FieldDefs addressFields()
{
    FieldDefs defs{field(QStringLiteral("userid"), FieldKind::AutoInc),
                   strField(QStringLiteral("name"), 20),
                   strField(QStringLiteral("nickname"), 20),
                   strField(QStringLiteral("sex"), 10),
                   field(QStringLiteral("Birthday"), FieldKind::Date),
                   field(QStringLiteral("workdate"), FieldKind::DateTime)};
    const char *names[] = {
        "Company",   "Dept",     "Title",    "Mobile",   "HomeTel",    "OfficeTel", "Fax",
        "Email",     "QQ",       "Msn",      "HomeAddr", "OfficeAddr", "PostCode",  "City",
        "Province",  "Country",  "Homepage", "Relate",   "Grp",        "Spouse",    "Children",
        "School",    "Major",    "Hobby",    "Native",   "IdCard",     "BankCard",  "Car",
        "Secretary", "SecTel",   "Pager",    "Fax2",     "Email2",     "Mobile2",   "Tel3",
        "Nation",    "Religion", "Blood",    "Height",   "Weight",     "Star",      "Animal",
        "Memo1",     "Memo2",    "Memo3",    "Memo4",    "Memo5",      "Memo6",     "Memo7"};
    int size = 10;
    for (const char *n : names) {
        defs.append(strField(QLatin1String(n), size));
        // Sizes cycle 10, 20, …, 100 and then start over at 10. For example, Company gets 10, Msn
        // 100 and HomeAddr 10 again.
        size = size >= 100 ? 10 : size + 10;
    }
    return defs;
}

// Inserts `rows` rows straight into the table, `value(field, row)` giving each stored value.
void fill(TDataSet &table, int rows, const std::function<QVariant(const FieldDef &, int)> &value)
{
    MemoryDatabase &mdb = table.memoryDatabase();
    QStringList names, marks;
    FieldDefs stored;
    for (const FieldDef &def : table.Fields()) {
        // Calculated and AutoInc columns are left out of the insert, so the database numbers the
        // rows itself.
        if (!def.calculated && def.kind != FieldKind::AutoInc) {
            stored.append(def);
            names.append(MemoryDatabase::quoteName(def.name));
            marks.append(QStringLiteral("?"));
        }
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(MemoryDatabase::quoteName(table.name()), names.join(u','), marks.join(u','));
    // All rows go in one transaction, so the setup does not commit once per row.
    bench::must(mdb.exec(QStringLiteral("BEGIN")));
    for (int row = 0; row < rows; ++row) {
        QVariantList values;
        for (const FieldDef &def : std::as_const(stored))
            values.append(value(def, row));
        // Values are bound in the order of stored, which matches the column names and the "?"
        // marks.
        bench::must(mdb.exec(sql, values));
    }
    bench::must(mdb.exec(QStringLiteral("COMMIT")));
    // Refresh makes the dataset show the rows inserted straight into the database.
    table.Refresh();
}

QVariant taskValue(Sequence &seq, const FieldDef &def, int row)
{
    // Every call draws a day first, whatever the field. This keeps the sequence's use fixed per
    // field, and the day falls within 1500 days of the start date.
    const double day = toDateValue(QDate(2004, 1, 1)) + seq.next(1500);
    const QString &n = def.name;
    // The kind is 1 to 5, and the description is 20 to 139 bytes.
    if (n == QLatin1String("TaskType")) return 1 + seq.next(5);
    if (n == QLatin1String("TaskDesc")) return seq.chinese(20 + seq.next(120));
    if (n == QLatin1String("TaskContacters")) return seq.next(3) == 0 ? seq.chinese(12) : QVariant();
    if (n == QLatin1String("BegTime") || n == QLatin1String("EndTime"))
        return QStringLiteral("%1:%2").arg(8 + seq.next(10)).arg(seq.next(4) * 15, 2, 10, QLatin1Char('0'));
    if (n == QLatin1String("Status") || n == QLatin1String("finished"))
        return seq.next(2) ? QStringLiteral("未完成") : QStringLiteral("已完成");
    if (n == QLatin1String("RngEndDate")) return seq.next(2) ? QVariant() : QVariant(day + 30);
    // Each row gets its own colour value: row 5 gives 0x1000005.
    if (n == QLatin1String("TaskColor")) return qint64(0x1000000) + row;
    if (n == QLatin1String("RunCommand") || n == QLatin1String("CycNums") || n == QLatin1String("Spot"))
        return seq.next(4) == 0 ? seq.chinese(std::min(def.stringSize(), 24)) : QVariant();
    switch (def.kind) {
    case FieldKind::Date:
        return day;
    case FieldKind::DateTime:
        // Adds a fraction of a day in whole minutes: a draw of 720 adds 0.5, which is noon.
        return day + seq.next(1440) / 1440.0;
    case FieldKind::Boolean:
        return seq.next(2);
    case FieldKind::Integer:
        return seq.next(100);
    case FieldKind::String:
        // Other text columns get at most 12 bytes, or the column's size if that is smaller.
        return seq.chinese(std::min(def.stringSize(), 12));
    default:
        return QVariant();
    }
}

QVariant cardValue(Sequence &seq, const FieldDef &def, int)
{
    switch (def.kind) {
    case FieldKind::Date:
        return toDateValue(QDate(1950, 1, 1)) + seq.next(20000);
    case FieldKind::DateTime:
        // Up to 500 days after the start date, in thousandths of a day.
        return toDateValue(QDate(2005, 1, 1)) + seq.next(500000) / 1000.0;
    default:
        break;
    }
    // Most text columns of a card are filled, to 40-90 % of their size.
    if (seq.next(5) == 0) return QVariant();
    // For example, a 50-byte column with a draw of 2 gets 50 × 6 / 10 = 30 bytes of text.
    return seq.chinese(def.stringSize() * (4 + seq.next(6)) / 10);
}

// One archive holding both tables, and Info-ZIP's own archive of the same member bytes.
struct Store {
    QTemporaryDir dir;
    MemoryDatabase mdb;
    TGnDb db;
    std::unique_ptr<TGnTbl> task;
    std::unique_ptr<TGnTbl> cards;

    Store()
    {
        db.DatabaseFile = dir.filePath(QStringLiteral("user"));
        db.password = kPassword;
        // One sequence serves both tables, so the cards continue the sequence the task rows left
        // off.
        Sequence seq;
        task = table(QStringLiteral("Task"), taskFields());
        fill(*task, kTasks, [&](const FieldDef &def, int row) { return taskValue(seq, def, row); });
        cards = table(QStringLiteral("AddrBook"), addressFields());
        fill(*cards, kCards, [&](const FieldDef &def, int row) { return cardValue(seq, def, row); });
        for (TGnTbl *t : {task.get(), cards.get()}) {
            bench::must(t->SaveTable());
            // The member's bytes as a file, for Info-ZIP.
            QByteArray bytes;
            // The same member bytes are written as a plain file named after the member. Info-ZIP
            // then compresses exactly what the store compresses.
            bench::must(MemberCodec::encode(*t, &bytes));
            QFile f(dir.filePath(t->FileName));
            if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        }
    }

    std::unique_ptr<TGnTbl> table(const QString &name, const FieldDefs &defs)
    {
        auto t = std::make_unique<TGnTbl>(mdb, name);
        t->Database = &db;
        // FileName is both the member's name in the archive and the file name Info-ZIP works on.
        t->FileName = name;
        t->FieldDefinitions = defs;
        bench::must(t->OpenTable());
        return t;
    }

    TGnTbl &byIndex(int which) { return which == 0 ? *task : *cards; }

    // Runs Info-ZIP in the store's folder; standard output is thrown away.
    bool infoZip(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(program, args);
        // Waits with no timeout. Success needs the program to have run and exited with code 0.
        return p.waitForFinished(-1) && p.exitCode() == 0;
    }
};

Store &store()
{
    // Built on first use, so its setup is timed by none of the benchmarks; every benchmark then
    // works on the same archive.
    static Store s;
    return s;
}

// Processor time of this process and of the children it waited for (Info-ZIP, the tool).
double cpuSeconds()
{
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) +
           seconds(children.ru_stime);
}

// The store's and Info-ZIP's wall and processor time per iteration, measured by the
// benchmarks themselves so that the ratios print whatever the reporting mode (aggregates
// only, repetitions, JSON): a reporter sees no single run when only aggregates are reported.
struct Spent {
    double wall = 0;
    double cpu = 0;
    long iterations = 0;
};
// Keyed by "<benchmark>/<table>", for example "SaveTable/Task", so that printRatio can pair each
// store time with its Info-ZIP time.
std::map<std::string, Spent> g_spent;

class WallTime
{
public:
    // Start times are taken as the object is built. Whatever ran before its declaration is
    // therefore left out.
    WallTime(benchmark::State &state, std::string name) : m_state(state), m_name(std::move(name)) {}
    ~WallTime()
    {
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - m_start;
        Spent &total = g_spent[m_name];
        total.wall += spent.count();
        total.cpu += cpuSeconds() - m_cpu;
        // The library calls a benchmark function several times while it settles the iteration
        // count. Each call adds its time and its iterations here, so total / iterations stays a
        // per-iteration figure.
        total.iterations += long(m_state.iterations());
    }

private:
    benchmark::State &m_state;
    std::string m_name;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    double m_cpu = cpuSeconds();
};

void BM_SaveTable(benchmark::State &state, int which)
{
    TGnTbl &t = store().byIndex(which);
    const WallTime wall(state, "SaveTable/" + t.FileName.toStdString());
    int version = 0;
    for (auto _ : state) {
        // A table is written only when it changed: one field of one row changes each time.
        t.First();
        // Sets field 1 of the first row to 1, 0, 1, … in turn, so every save has a change to
        // write.
        if (!t.Edit() || !t.FieldAt(1).setValue(++version % 2) || !t.Post())
            state.SkipWithError("cannot change the table");
        if (!t.SaveTable()) state.SkipWithError("SaveTable failed");
    }
}

void BM_LoadTable(benchmark::State &state, int which)
{
    TGnTbl &t = store().byIndex(which);
    const WallTime wall(state, "LoadTable/" + t.FileName.toStdString());
    for (auto _ : state) {
        if (!t.LoadTable()) state.SkipWithError("LoadTable failed");
    }
    state.counters["rows"] = t.RecordCount();
}

void BM_InfoZipCompress(benchmark::State &state, int which)
{
    const QString member = store().byIndex(which).FileName;
    const WallTime wall(state, "InfoZipCompress/" + member.toStdString());
    for (auto _ : state) {
        if (!store().infoZip(QStringLiteral("zip"),
                             {QStringLiteral("-q"), QStringLiteral("-1"), QStringLiteral("-P"), kPassword,
                              QStringLiteral("infozip.zip"), member}))
            state.SkipWithError("zip failed");
    }
}

void BM_InfoZipExtract(benchmark::State &state, int which)
{
    const QString member = store().byIndex(which).FileName;
    // Makes infozip.zip before the timer starts, so extraction has an archive even when the
    // compress benchmark is filtered out.
    store().infoZip(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-1"), QStringLiteral("-P"),
                                            kPassword, QStringLiteral("infozip.zip"), member});
    const WallTime wall(state, "InfoZipExtract/" + member.toStdString());
    for (auto _ : state) {
        if (!store().infoZip(QStringLiteral("unzip"), {QStringLiteral("-p"), QStringLiteral("-P"), kPassword,
                                                       QStringLiteral("infozip.zip"), member}))
            state.SkipWithError("unzip failed");
    }
}

// The week view's candidate query with no status or kind chosen, over one week.
void BM_WeekViewOpenSql(benchmark::State &state)
{
    TQuery query(store().mdb, QStringLiteral("TaskQry"), {QStringLiteral("Task")});
    const Period week = Period::week(QDate(2005, 3, 14));
    for (auto _ : state) {
        // "(1=1)" is a condition every row meets, so the only limit is the week.
        if (const Status st = openWeekCandidates(query, QStringLiteral("(1=1)"), week); !st)
            state.SkipWithError(qPrintable(st.message()));
    }
    // Counters describe the last run's result.
    state.counters["rows"] = query.RecordCount();
    state.counters["fields"] = double(query.Fields().size());
    state.SetLabel("target: <= 15 ms");
}

// Closing unchanged tables, as an exit with nothing changed does: nothing is written.
void BM_SaveUnchanged(benchmark::State &state)
{
    Store &s = store();
    for (TGnTbl *t : {s.task.get(), s.cards.get()}) {
        // Reloads both tables from the archive, so neither holds an edit when the loop starts.
        if (!t->LoadTable()) return state.SkipWithError("LoadTable failed");
    }
    const QString before = QString::number(QFileInfo(s.db.archivePath()).lastModified().toMSecsSinceEpoch());
    for (auto _ : state) {
        if (!TGnTbl::SaveChangedTables({s.task.get(), s.cards.get()})) state.SkipWithError("save failed");
    }
    const QString after = QString::number(QFileInfo(s.db.archivePath()).lastModified().toMSecsSinceEpoch());
    // Compares the archive's modification time in milliseconds before and after all iterations.
    // The counter is therefore 0 or 1, not a count of writes.
    state.counters["archive_writes"] = before == after ? 0 : 1;
    state.SetLabel("target: 0 archive writes");
}

// tessarin-tool archive dump of a member, set against unzip -p of the same member.
void BM_ToolDump(benchmark::State &state, int which)
{
    const QString member = store().byIndex(which).FileName;
    const WallTime wall(state, "ToolDump/" + member.toStdString());
    for (auto _ : state) {
        // Runs through the same helper, in the store's folder with standard output discarded. It
        // is set against the InfoZipExtract time of the same member.
        if (!store().infoZip(QStringLiteral(TESSARIN_TOOL),
                             {QStringLiteral("archive"), QStringLiteral("dump"), store().db.archivePath(),
                              member, QStringLiteral("--password"), kPassword}))
            state.SkipWithError("tessarin-tool archive dump failed");
    }
}

// One ratio line: wall clock and processor time of `name` over those of `base`.
void printRatio(const std::string &name, const std::string &base)
{
    const auto n = g_spent.find(name);
    const auto b = g_spent.find(base);
    // Prints nothing if either benchmark did not run.
    if (n == g_spent.end() || b == g_spent.end() || n->second.iterations == 0 || b->second.iterations == 0)
        return;
    const auto per = [](double total, long iterations) { return total / double(iterations); };
    // For example, 30 ms per save against 25 ms per zip prints 1.20.
    std::printf("  %-22s wall %6.2f   CPU %6.2f\n", name.c_str(),
                per(n->second.wall, n->second.iterations) / per(b->second.wall, b->second.iterations),
                per(n->second.cpu, n->second.iterations) / per(b->second.cpu, b->second.iterations));
}

void printRatios()
{
    std::printf("\nStore time / Info-ZIP time (target: at or below 1.5)\n");
    for (const char *table : {"Task", "AddrBook"}) {
        printRatio("SaveTable/" + std::string(table), "InfoZipCompress/" + std::string(table));
        printRatio("LoadTable/" + std::string(table), "InfoZipExtract/" + std::string(table));
    }
    std::printf("\ntessarin-tool archive dump time / unzip -p time (target: at or below 2)\n");
    for (const char *table : {"Task", "AddrBook"})
        printRatio("ToolDump/" + std::string(table), "InfoZipExtract/" + std::string(table));
}

} // namespace

// Each store benchmark is registered next to the Info-ZIP benchmark it is compared with.
BENCHMARK_CAPTURE(BM_SaveTable, Task, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_InfoZipCompress, Task, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadTable, Task, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_InfoZipExtract, Task, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SaveTable, AddrBook, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_InfoZipCompress, AddrBook, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadTable, AddrBook, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_InfoZipExtract, AddrBook, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WeekViewOpenSql)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ToolDump, Task, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ToolDump, AddrBook, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Runs after every benchmark, so all the totals in g_spent are complete.
    printRatios();
    benchmark::Shutdown();
    return 0;
}
