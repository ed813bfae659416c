// Lunar date and day text of every day the tables cover, as the month views draw them, and
// DaysToLunar at both ends of the tables.
#include "calendar/CNYear.h"

#include <benchmark/benchmark.h>

using namespace tessarin;

static void lunarDateAndDayText(benchmark::State &state)
{
    const QDate first(LunarFirstYear, 1, 1);
    const QDate last(LunarLastYear, 12, 31);
    const qint64 days = first.daysTo(last) + 1;
    for (auto _ : state) {
        for (QDate date = first; date <= last; date = date.addDays(1)) {
            benchmark::DoNotOptimize(LunarDate(date));
            benchmark::DoNotOptimize(LunarDayText(date));
        }
    }
    state.SetItemsProcessed(state.iterations() * days);
    state.counters["per_day"] = benchmark::Counter(double(state.iterations() * days),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(lunarDateAndDayText)->Unit(benchmark::kMillisecond);

// DaysToLunar on the days of one Gregorian year. Target: flat in the year (a cumulative table
// of New Years and a binary search), so 2050 costs what 1901 costs.
static void daysToLunar(benchmark::State &state)
{
    const QDate first(LunarFirstYear, 1, 1);
    const int from = int(first.daysTo(QDate(int(state.range(0)), 1, 1)));
    for (auto _ : state) {
        for (int day = from; day < from + 365; ++day)
            benchmark::DoNotOptimize(DaysToLunar(day));
    }
    state.counters["per_call"] = benchmark::Counter(
        double(state.iterations() * 365), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(daysToLunar)->Arg(1901)->Arg(1975)->Arg(2050)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
