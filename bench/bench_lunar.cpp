// Lunar date and day text of every day the tables cover, as the month views draw them.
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

BENCHMARK_MAIN();
