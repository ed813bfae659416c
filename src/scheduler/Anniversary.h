// When a birthday or memorial day comes round: on the same Gregorian month and day, or, for
// a card that keeps it in the lunar calendar, on the same lunar month and day.
#pragma once

#include "scheduler/ScheduleQueries.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tessarin
{

// Whether a card's `daytype` or `mdaytype` names the lunar calendar ("农历").
bool isLunarDayType(const QString &dayType);

class Anniversary
{
public:
    Anniversary() = default;
    // `date` is the Gregorian day it comes from. A lunar anniversary of a day outside the
    // lunar tables (1901 to 2050) has no lunar date to keep and recurs as a Gregorian one.
    Anniversary(const QDate &date, bool lunar);

    bool isValid() const { return m_date.isValid(); }
    const QDate &date() const { return m_date; }
    bool isLunar() const { return m_lunar != 0; }

    // The first day within the period on which it comes round, also across a year's end.
    // A Gregorian 29 February falls on 28 February in common years; a lunar day of a leap
    // month falls in the ordinary month of that number in years without that leap month,
    // and a 30th on the 29th of a short month.
    std::optional<QDate> within(const Period &period) const;
    // Whether it comes round on `day`.
    bool fallsOn(const QDate &day) const;

private:
    QDate inLunarYear(int lunarYear) const;

    QDate m_date;
    int m_lunar = 0; // LunarDate of m_date when it recurs in the lunar calendar, else 0
};

} // namespace tessarin
