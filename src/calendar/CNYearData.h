// The built-in tables of the Chinese calendar for the years 1901 to 2050 (generated into
// CNYearData.cpp by tools/lunar-tables/generate.js). Index a table by year − FirstYear.
//
// | table           | size per year | meaning                                                     |
// |-----------------|---------------|-------------------------------------------------------------|
// | lunarMonthMasks | 16 bits       | lunar year Y (from the New Year in Gregorian year Y): bit 15 |
// |                 |               | is month 1, bit 14 month 2 ...; a leap month takes the bit   |
// |                 |               | right after its base month; set = 30 days, clear = 29        |
// | lunarLeapMonths | 4 bits        | leap month of lunar year Y, 0 = none; two years per byte,   |
// |                 |               | the even offset from 1901 in the high half                  |
// | gregorianYears  | 4 bytes       | Gregorian year Y. Byte 0: bit 7 set = the lunar month       |
// |                 |               | running on 1 January is month 12, clear = 11; bits 0-6 =    |
// |                 |               | its day on 1 January. Bytes 1-2 (high first): lengths of    |
// |                 |               | the 16 lunar months from that one on, bit 15 first, set =   |
// |                 |               | 30 days. Byte 3: leap month of the lunar year starting in Y |
// | solarTerms      | 12 bytes      | one per Gregorian month: high nibble h, the first term is   |
// |                 |               | on day 15 − h; low nibble l, the second on day 15 + l       |
#pragma once

#include <QtGlobal>

namespace tessarin::cnyeardata
{

constexpr int FirstYear = 1901;
constexpr int LastYear = 2050;
constexpr int YearCount = LastYear - FirstYear + 1;

extern const quint16 lunarMonthMasks[YearCount];
extern const quint8 lunarLeapMonths[YearCount / 2];
extern const quint8 gregorianYears[YearCount * 4];
extern const quint8 solarTerms[YearCount * 12];

} // namespace tessarin::cnyeardata
