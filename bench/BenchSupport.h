// Helpers the benchmark programs share.
#pragma once

#include "storage/Status.h"

#include <cstdio>
#include <cstdlib>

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

} // namespace tessarin::bench
