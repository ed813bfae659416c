/*
 * Computes the date range of a day, week, month, year or all time. It steps a range forward or
 * back by its unit and keeps the calendar's day in step. It builds the filter text that limits
 * NoteBook to one group and range.
 */
#include "notebook/NotePeriod.h"

#include "platform/DateValue.h"

namespace tessarin
{

namespace
{

const QDate kDayZero(1899, 12, 30);

} // namespace

NotePeriod computeNotePeriod(NotePeriodUnit unit, const QDate &day)
{
    switch (unit) {
    case NotePeriodUnit::Day:
        return {day, day};
    case NotePeriodUnit::Week: {
        // dayOfWeek runs from Monday = 1 to Sunday = 7, so a Sunday moves back 6 days to its
        // week's Monday.
        const QDate monday = day.addDays(1 - day.dayOfWeek());
        return {monday, monday.addDays(6)};
    }
    case NotePeriodUnit::Month: {
        const QDate first(day.year(), day.month(), 1);
        // The day before the next month's first, so February 2024 ends on the 29th.
        return {first, first.addMonths(1).addDays(-1)};
    }
    case NotePeriodUnit::Year:
        return {QDate(day.year(), 1, 1), QDate(day.year(), 12, 31)};
    case NotePeriodUnit::All:
        break;
    }
    // All spans from kDayZero to 999999 days later.
    return {kDayZero, kDayZero.addDays(999999)};
}

NotePeriod stepNotePeriod(NotePeriodUnit unit, const NotePeriod &period, int direction, QDate *calendarDay)
{
    switch (unit) {
    case NotePeriodUnit::Day:
    case NotePeriodUnit::Week: {
        // `direction` multiplies the step, so -1 moves one day or week back.
        const int days = (unit == NotePeriodUnit::Day ? 1 : 7) * direction;
        const NotePeriod moved{period.start.addDays(days), period.end.addDays(days)};
        *calendarDay = moved.start;
        return moved;
    }
    case NotePeriodUnit::Month:
        *calendarDay = calendarDay->addMonths(direction);
        // The range is recomputed from its start, so it covers a whole month or year again, while
        // the calendar day moves on its own.
        return computeNotePeriod(unit, period.start.addMonths(direction));
    case NotePeriodUnit::Year:
        *calendarDay = calendarDay->addYears(direction);
        return computeNotePeriod(unit, period.start.addYears(direction));
    case NotePeriodUnit::All:
        break;
    }
    return period;
}

QString notePeriodFilter(int group, const NotePeriod &period)
{
    // For group 2 this gives "Group = 2 and workdate >= '<start>' and workdate <='<end>'" with
    // short date texts.
    return QStringLiteral("Group = %1 and workdate >= '%2' and workdate <='%3'")
        .arg(group)
        .arg(shortDateText(period.start), shortDateText(period.end));
}

} // namespace tessarin
