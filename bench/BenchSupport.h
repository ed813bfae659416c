// Helpers the benchmark programs share.
#pragma once

#include "storage/Status.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tessarin::bench
{

// Setting up a benchmark must not fail: a failure ends the program with its message, as a
// figure measured over broken data means nothing.
inline void must(const Status &status)
{
    if (status.ok()) return;
    std::fprintf(stderr, "benchmark set-up failed: %s\n", qPrintable(status.message()));
    std::exit(1);
}

// Prints as the console does and keeps each run's real and CPU milliseconds by benchmark
// name, so that main() can print them beside a target once the runs are done.
class TimesReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, std::pair<double, double>> ms;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            ms[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
};

} // namespace tessarin::bench
