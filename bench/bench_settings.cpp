// Settings reads and writes on a sysdef of a few hundred rows in a temporary archive. Reads
// are timed with 0 and with 52 other tables open (target: at most 5 µs, the same for both);
// a burst of 50 writes, as the toolbar loop makes, counts its archive writes (target: at
// most 2), and a lone write includes saving the archive.
#include "platform/Session.h"
#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"
#include "storage/Settings.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace
{

using namespace tessarin;

constexpr int SettingRows = 300;

struct FilledStore {
    QTemporaryDir dir;
    MemoryDatabase mdb;
    TGnDb db;
    TGnTbl sysdef{mdb, QStringLiteral("sysdef")};
    TQuery sysQry{mdb, QStringLiteral("SysQry"), {QStringLiteral("sysdef")}};
    Status ready;

    FilledStore()
    {
        db.DatabaseFile = dir.filePath(QStringLiteral("Tessarin"));
        db.password = QStringLiteral("bench");
        sysdef.Database = &db;
        sysdef.FileName = QStringLiteral("sysdef");
        sysdef.FieldDefinitions = {
            strField(QStringLiteral("FldName"), 60), field(QStringLiteral("FldBVol"), FieldKind::Boolean),
            strField(QStringLiteral("FldSVal"), 255), field(QStringLiteral("FldIVal"), FieldKind::Integer),
            field(QStringLiteral("FldFVol"), FieldKind::Float)};
        ready = sysdef.OpenTable();
        for (int i = 0; ready && i < SettingRows; ++i)
            ready = ExecSql(
                sysQry,
                QStringLiteral("insert into sysdef(fldname, fldsval) values('setting%1TOM','value %1')")
                    .arg(i));
        if (ready) ready = sysdef.SaveTable();
        session().CurUserName = QStringLiteral("Tom");
        installSettingsStore(&sysdef, &sysQry);
    }
    ~FilledStore() { installSettingsStore(nullptr, nullptr); }

    // Tables open beside sysdef, as the data module has them.
    void openOtherTables(int count)
    {
        for (int i = 0; i < count; ++i) {
            others.push_back(std::make_unique<TDataSet>(mdb, QStringLiteral("Other%1").arg(i)));
            others.back()->FieldDefinitions = {strField(QStringLiteral("Name"), 30),
                                               field(QStringLiteral("Value"), FieldKind::Integer)};
            if (!others.back()->CreateDataSet()) ready = Status::error(QStringLiteral("cannot open a table"));
        }
    }

    // Changes whenever the archive file is written (a new file replaces it).
    qulonglong archiveStamp() const
    {
        struct stat info;
        const QByteArray path = QFile::encodeName(db.archivePath());
        return ::stat(path.constData(), &info) == 0
                   ? qulonglong(info.st_ino) ^ qulonglong(info.st_mtim.tv_nsec)
                   : 0;
    }

    std::vector<std::unique_ptr<TDataSet>> others;
};

void BM_GetUserBool(benchmark::State &state)
{
    FilledStore store;
    store.openOtherTables(int(state.range(0)));
    if (!store.ready) return state.SkipWithError(qPrintable(store.ready.message()));
    SetUserBool(QStringLiteral("ShowTipOnStartUp"), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(GetUserBool(QStringLiteral("ShowTipOnStartUp"), true));
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("target: <= 5 us per read, flat in the open tables");
}
BENCHMARK(BM_GetUserBool)->Arg(0)->Arg(52)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The toolbar loop: 50 settings written one after the other, then the burst's end.
void BM_BurstOf50Writes(benchmark::State &state)
{
    FilledStore store;
    if (!store.ready) return state.SkipWithError(qPrintable(store.ready.message()));
    qint64 writes = 0;
    bool value = false;
    for (auto _ : state) {
        state.PauseTiming();
        QThread::msleep(110); // the last burst is over
        state.ResumeTiming();
        qulonglong stamp = store.archiveStamp();
        value = !value;
        for (int i = 0; i < 50; ++i) {
            SetUserBool(QStringLiteral("tb%1").arg(i), value);
            if (const qulonglong now = store.archiveStamp(); now != stamp) {
                ++writes;
                stamp = now;
            }
        }
        flushSettings();
        if (store.archiveStamp() != stamp) ++writes;
    }
    if (!lastSettingsStatus()) state.SkipWithError(qPrintable(lastSettingsStatus().message()));
    state.counters["archive_writes"] = double(writes) / double(state.iterations());
    state.SetLabel("target: <= 2 archive writes per burst");
}
BENCHMARK(BM_BurstOf50Writes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SetUserBool(benchmark::State &state)
{
    FilledStore store;
    if (!store.ready) return state.SkipWithError(qPrintable(store.ready.message()));
    bool value = false;
    setSettingsBurstMs(0); // every write alone, on disk before it returns
    for (auto _ : state)
        SetUserBool(QStringLiteral("ShowTipOnStartUp"), value = !value);
    setSettingsBurstMs(100);
    if (!lastSettingsStatus()) state.SkipWithError(qPrintable(lastSettingsStatus().message()));
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SetUserBool)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the burst's timer needs an application
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
