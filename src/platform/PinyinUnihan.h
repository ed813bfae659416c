// The Mandarin initials of Han characters that GBK holds, generated at build time from
// Unicode's Unihan readings (kMandarin, first reading).
#pragma once

namespace tessarin
{

struct UnihanInitial {
    char16_t character;
    char letter;
};

extern const UnihanInitial unihanInitials[];
extern const int unihanInitialCount;

} // namespace tessarin
