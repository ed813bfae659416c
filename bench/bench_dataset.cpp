// The table engine on a 20,000-row address-book-like table: appending row by row, walking,
// scrolling a grid, posting edits in index order, locating and reading the table again.
// Targets over 20,000 rows: an ordered append at most 5 µs a row, a walk at most 0.5 µs a
// row, a Locate at most 0.3 ms; each benchmark prints its figure per row beside its target.
#include "BenchSupport.h"
#include "storage/DataSet.h"
#include "storage/MemoryDatabase.h"
#include "storage/TableModel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

using namespace tessarin;

constexpr int Rows = 20000;

// Id is an AutoInc column that appendCard never sets, and Memo is never filled.
FieldDefs cardFields()
{
    return {field(QStringLiteral("Id"), FieldKind::AutoInc),
            strField(QStringLiteral("Name"), 30),
            strField(QStringLiteral("Grp"), 16),
            strField(QStringLiteral("Tel"), 30),
            field(QStringLiteral("Birth"), FieldKind::Date),
            field(QStringLiteral("Memo"), FieldKind::Memo)};
}

// The values of card i, made before any timing: formatting them is no part of an append.
struct CardValues {
    QString name, grp, tel;
    QDate birth;
};

const std::vector<CardValues> &cardValues()
{
    // The static is built once, on the first call, so later callers share the same 20,000 values.
    static const std::vector<CardValues> values = [] {
        std::vector<CardValues> v;
        v.reserve(Rows);
        for (int i = 0; i < Rows; ++i)
            v.push_back({QStringLiteral("联系人%1").arg((i * 7919) % Rows),
                         QStringLiteral("组%1").arg(i % 12), QStringLiteral("0571-%1").arg(80000000 + i),
                         QDate(1960, 1, 1).addDays(i)});
        return v;
    }();
    return values;
}

void appendCard(TDataSet &ds, int i)
{
    const CardValues &card = cardValues()[size_t(i)];
    // Any failed Append or Post ends the program through must.
    bench::must(ds.Append());
    ds.FieldByName(QStringLiteral("Name")).setValue(card.name);
    ds.FieldByName(QStringLiteral("Grp")).setValue(card.grp);
    ds.FieldByName(QStringLiteral("Tel")).setValue(card.tel);
    ds.FieldByName(QStringLiteral("Birth")).setValue(card.birth);
    bench::must(ds.Post());
}

struct Cards {
    MemoryDatabase mdb;
    // ds is declared after mdb, so the database it is built on exists first.
    TDataSet ds{mdb, QStringLiteral("AddrBook")};
    Cards()
    {
        ds.FieldDefinitions = cardFields();
        bench::must(ds.CreateDataSet());
        for (int i = 0; i < Rows; ++i)
            appendCard(ds, i);
    }
};

void BM_AppendRows(benchmark::State &state)
{
    // The value table is built here, outside the timed loop.
    cardValues();
    for (auto _ : state) {
        MemoryDatabase mdb;
        TDataSet ds(mdb, QStringLiteral("AddrBook"));
        ds.FieldDefinitions = cardFields();
        // The Grp;Name index is set before the table is created, so every append lands in order,
        // and the grid model attached below is kept up to date during the timed appends.
        ds.setIndexFieldNames(QStringLiteral("Grp;Name"));
        bench::must(ds.CreateDataSet());
        TableModel grid(&ds);
        for (int i = 0; i < Rows; ++i)
            appendCard(ds, i);
        benchmark::DoNotOptimize(grid.rowCount());
    }
    // kIsRate divides the value by the time and kInvert turns it over, giving µs per row: 0.2 s
    // over 2 iterations is 0.2 / (2·20000·1e-6) = 5.
    state.counters["us_per_row"] = benchmark::Counter(
        double(state.iterations()) * Rows * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("target: <= 5 us per ordered append");
}
BENCHMARK(BM_AppendRows)->Unit(benchmark::kMillisecond);

void BM_WalkAllRows(benchmark::State &state)
{
    Cards cards;
    for (auto _ : state) {
        qint64 sum = 0;
        // Tel is looked up by name on each row, so the name lookup counts in the per-row cost.
        for (cards.ds.First(); !cards.ds.Eof(); cards.ds.Next())
            sum += cards.ds.FieldByName(QStringLiteral("Tel")).AsString().size();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["us_per_row"] = benchmark::Counter(
        double(state.iterations()) * Rows * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("target: <= 0.5 us per row");
}
BENCHMARK(BM_WalkAllRows)->Unit(benchmark::kMillisecond);

// A grid of 30 visible rows scrolled one screen at a time from top to bottom.
void BM_ScrollGrid(benchmark::State &state)
{
    Cards cards;
    TableModel grid(&cards.ds);
    for (auto _ : state) {
        for (int top = 0; top < Rows; top += 30) {
            // The last screen starts at 19,980, and min clamps it to 20 rows.
            for (int row = top; row < std::min(top + 30, Rows); ++row) {
                for (int column = 0; column < grid.columnCount(); ++column)
                    benchmark::DoNotOptimize(grid.data(grid.index(row, column)));
            }
        }
    }
}
BENCHMARK(BM_ScrollGrid)->Unit(benchmark::kMillisecond);

void BM_EditInIndexOrder(benchmark::State &state)
{
    Cards cards;
    cards.ds.setIndexFieldNames(QStringLiteral("Name"));
    int i = 0;
    for (auto _ : state) {
        // Each edit jumps 31 rows further on, wrapping at Rows, and it changes the column the
        // index is on.
        cards.ds.MoveTo((i * 31) % Rows);
        bench::must(cards.ds.Edit());
        cards.ds.FieldByName(QStringLiteral("Name")).setValue(QStringLiteral("改%1").arg(i++));
        bench::must(cards.ds.Post());
    }
}
BENCHMARK(BM_EditInIndexOrder)->Unit(benchmark::kMicrosecond);

void BM_Locate(benchmark::State &state)
{
    Cards cards;
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            cards.ds.Locate(QStringLiteral("Name"), QStringLiteral("联系人%1").arg(i++ % Rows), true));
    state.SetLabel("target: <= 300 us");
}
BENCHMARK(BM_Locate)->Unit(benchmark::kMicrosecond);

void BM_RefreshFilteredOrdered(benchmark::State &state)
{
    Cards cards;
    cards.ds.setIndexFieldNames(QStringLiteral("Grp;Birth"));
    // Group 3 holds the rows with i % 12 == 3, which is 1,667 rows, so 18,333 rows remain after
    // each Refresh.
    cards.ds.setFilter(QStringLiteral("Grp <> '组3'"));
    cards.ds.setFiltered(true);
    for (auto _ : state) {
        cards.ds.Refresh();
        benchmark::DoNotOptimize(cards.ds.RecordCount());
    }
}
BENCHMARK(BM_RefreshFilteredOrdered)->Unit(benchmark::kMillisecond);

} // namespace

// The main here creates no Qt application object.
BENCHMARK_MAIN();
