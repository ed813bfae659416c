#include "scheduler/Anniversary.h"

#include "calendar/CNYear.h"

#include <algorithm>
#include <cstdlib>

namespace tessarin
{

namespace
{

QDate sameDayIn(const QDate &date, int year)
{
    if (date.month() == 2 && date.day() == 29 && !QDate::isLeapYear(year)) return QDate(year, 2, 28);
    return QDate(year, date.month(), date.day());
}

} // namespace

bool isLunarDayType(const QString &dayType)
{
    const QString text = dayType.trimmed();
    // A card typed under the 繁體 interface may hold the traditional form.
    return text == u"农历" || text == u"農曆";
}

Anniversary::Anniversary(const QDate &date, bool lunar) : m_date(date), m_lunar(lunar ? LunarDate(date) : 0)
{
}

QDate Anniversary::inLunarYear(int lunarYear) const
{
    const int month = std::abs(m_lunar) / 100;
    const LunarMonthLength length = LunarMonthDays(lunarYear, month);
    const bool leap = m_lunar < 0 && length.leapDays > 0;
    const int day = std::min(std::abs(m_lunar) % 100, leap ? length.leapDays : length.days);
    return LunarToDate(lunarYear, month, day, leap);
}

std::optional<QDate> Anniversary::within(const Period &period) const
{
    if (!isValid()) return std::nullopt;
    // A lunar year begins in January or February, so the one before the period's first
    // Gregorian year may still run into it.
    for (int year = period.first.year() - (isLunar() ? 1 : 0); year <= period.last.year(); ++year) {
        const QDate day = isLunar() ? inLunarYear(year) : sameDayIn(m_date, year);
        if (day.isValid() && day >= period.first && day <= period.last) return day;
    }
    return std::nullopt;
}

bool Anniversary::fallsOn(const QDate &day) const
{
    if (!isValid()) return false;
    if (!isLunar()) return sameDayIn(m_date, day.year()) == day;
    const LunarDay lunar = DaysToLunar(int(QDate(LunarFirstYear, 1, 1).daysTo(day)));
    return lunar.year != 0 && inLunarYear(lunar.year) == day;
}

} // namespace tessarin
