// The Chinese calendar for the Gregorian years 1901 to 2050: lunar dates, the cyclic name
// and zodiac animal of a lunar year, solar terms and the festivals of a day. Pure
// computation over built-in tables; dates outside 1901 to 2050 have no lunar date and give
// 0 or empty texts.
#pragma once

#include <QDate>
#include <QString>

namespace tessarin
{

constexpr int LunarFirstYear = 1901;
constexpr int LunarLastYear = 2050;

// Days of a lunar month and of the leap month that follows it (0 when none follows).
struct LunarMonthLength {
    int days = 0;
    int leapDays = 0;
};

// A lunar date as DaysToLunar gives it; leap is set for a day of a leap month, whose
// month carries its base month's number. Year 0 marks a day outside the tables.
struct LunarDay {
    int year = 0;
    int month = 0;
    int day = 0;
    bool leap = false;
};

// Leap month of a lunar year (the year from the Chinese New Year in Gregorian year
// lunarYear), 0 for none and for years outside 1901 to 2050.
int LunarLeapMonth(int lunarYear);

// Lengths of month 1 to 12 of a lunar year. Outside 1901 to 2050 (and for months outside 1
// to 12) a month has 30 days and no leap month follows.
LunarMonthLength LunarMonthDays(int lunarYear, int month);

// Days of a lunar year including its leap month.
int LunarYearDays(int lunarYear);

// The lunar date of the day `days` whole days after 1 January 1901 (a day number − 367).
// Defined from 1 January 1901 to the last day of lunar year 2050; year 0 outside.
LunarDay DaysToLunar(int days);

// The Gregorian day of day `day` of lunar month `month` of a lunar year, in the leap month
// that follows that month when `leap` is set. Invalid outside the lunar years 1901 to 2050
// and when the year has no such month or day.
QDate LunarToDate(int lunarYear, int month, int day, bool leap = false);

// Stem, branch, "年" and the animal in brackets, e.g. "甲申年(猴)" for 2004.
QString LunarYearName(int lunarYear);

// "农历" + LunarYearName.
QString LunarYearText(int lunarYear);

// Number 1 ("小寒") to 24 ("冬至") of the solar term on a Gregorian day, 0 when none.
int SolarTerm(int year, int month, int day);

// Lunar month × 100 + lunar day, negated for a day of a leap month; 0 outside 1901 to 2050.
int LunarDate(const QDate &date);

// Month name + "月" ("正月", "冬月"), or "闰" + month name in a leap month ("闰二").
QString LunarMonthText(const QDate &date);

// The lunar day's name alone, "初一" to "三十".
QString LunarDayName(const QDate &date);

// "*" + DayFestivalText when the day has a solar term or festival, else LunarDayName.
QString LunarDayText(const QDate &date);

// The solar term's name and the festival names of a day, or empty. Lunar festival names
// follow the term directly; a Gregorian festival follows after ";". Festivals count only
// after 19 April 2001.
QString DayFestivalText(const QDate &date);

// A lunar text (month, day, year, festival and solar-term names, "农历") in traditional
// characters, for the 繁體 interface; characters the two forms share stay as they are.
QString LunarTraditional(const QString &text);

} // namespace tessarin
