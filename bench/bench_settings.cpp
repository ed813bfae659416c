// Settings reads and writes on a sysdef of a few hundred rows in a temporary archive; a
// write includes saving the archive, as every write does.
#include "platform/Session.h"
#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"
#include "storage/Settings.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
};

void BM_GetUserBool(benchmark::State &state)
{
    FilledStore store;
    if (!store.ready) return state.SkipWithError(qPrintable(store.ready.message()));
    SetUserBool(QStringLiteral("ShowTipOnStartUp"), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(GetUserBool(QStringLiteral("ShowTipOnStartUp"), true));
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GetUserBool)->UseRealTime();

void BM_SetUserBool(benchmark::State &state)
{
    FilledStore store;
    if (!store.ready) return state.SkipWithError(qPrintable(store.ready.message()));
    bool value = false;
    for (auto _ : state)
        SetUserBool(QStringLiteral("ShowTipOnStartUp"), value = !value);
    if (!lastSettingsStatus()) state.SkipWithError(qPrintable(lastSettingsStatus().message()));
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SetUserBool)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
