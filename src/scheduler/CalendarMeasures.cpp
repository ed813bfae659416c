#include "scheduler/CalendarMeasures.h"

namespace tessarin
{

namespace
{
QDate mondayOf(const QDate &day)
{
    return day.addDays(1 - day.dayOfWeek());
}
} // namespace

int daysBetween(const QDate &earlier, const QDate &later)
{
    return int(earlier.daysTo(later));
}

int weeksBetween(const QDate &earlier, const QDate &later)
{
    return int(mondayOf(earlier).daysTo(mondayOf(later)) / 7);
}

int monthsBetween(const QDate &earlier, const QDate &later)
{
    // One calendar conversion per date: year() and month() would each convert again.
    int ey = 0, em = 0, ly = 0, lm = 0;
    earlier.getDate(&ey, &em, nullptr);
    later.getDate(&ly, &lm, nullptr);
    return 12 * (ly - ey) + lm - em;
}

int yearsBetween(const QDate &earlier, const QDate &later)
{
    return later.year() - earlier.year();
}

WeekOfMonth weekOfMonth(const QDate &day)
{
    // The week's Thursday decides the month, and Thursdays of week n fall on days 7n−6 … 7n.
    const QDate thursday = weekThursday(day);
    WeekOfMonth result;
    result.week = (thursday.day() - 1) / 7 + 1;
    result.monthOffset = monthsBetween(day, thursday);
    return result;
}

QDate weekThursday(const QDate &day)
{
    return day.addDays(4 - day.dayOfWeek());
}

} // namespace tessarin
