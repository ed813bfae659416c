// Pinyin initials over a large GBK text, as when a whole address book is keyed.
#include "platform/Pinyin.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{

// 1 MB of mixed GBK: level-1 and level-2 characters, ASCII letters and digits, blanks.
// A fixed linear congruential sequence keeps the text the same from run to run.
QByteArray mixedGbkText()
{
    constexpr qsizetype size = 1 << 20;
    QByteArray text;
    text.reserve(size + 1);
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    while (text.size() < size) {
        switch (next(8)) {
        case 0:
        case 1:
        case 2: // level-1: rows B0 to D7
            text.append(char(0xB0 + next(0xD7 - 0xB0 + 1)));
            text.append(char(0xA1 + next(94)));
            break;
        case 3:
        case 4: // level-2: rows D8 to F7
            text.append(char(0xD8 + next(0xF7 - 0xD8 + 1)));
            text.append(char(0xA1 + next(94)));
            break;
        case 5:
            text.append(char('a' + next(26)));
            break;
        case 6:
            text.append(char('0' + next(10)));
            break;
        default:
            text.append(' ');
            break;
        }
    }
    return text;
}

void BM_PinyinInitials(benchmark::State &state)
{
    const QByteArray text = mixedGbkText();
    for (auto _ : state)
        benchmark::DoNotOptimize(tessarin::PinyinInitials(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_PinyinInitials);

} // namespace

BENCHMARK_MAIN();
