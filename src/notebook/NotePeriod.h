// The period the notebook lists: a day, a week (Monday to Sunday), a month, a year or
// everything, computed from the calendar's day and stepped back and forth, and the
// NoteBook filter of one group and period.
#pragma once

#include <QDate>
#include <QString>

namespace tessarin
{

// In the order of the period selector's items.
enum class NotePeriodUnit { Day, Week, Month, Year, All };

struct NotePeriod {
    QDate start, end; // both inclusive
};

// The period of `unit` that holds `day`. "All" is day 0 to day 999999 of the day-number
// calendar (1899-12-30 to 4637-11-25).
NotePeriod computeNotePeriod(NotePeriodUnit unit, const QDate &day);

// The period before (`direction` -1) or after (+1) `period`: a day or a week is moved by one
// or seven days, a month or a year becomes the previous or next calendar month or year.
// "All" does not move. `calendarDay` receives the day the calendar shows afterwards: the
// new start for a day or week, the calendar's day moved by a month or year otherwise.
NotePeriod stepNotePeriod(NotePeriodUnit unit, const NotePeriod &period, int direction, QDate *calendarDay);

// "Group = g and workdate >= 'start' and workdate <='end'" with short dates.
QString notePeriodFilter(int group, const NotePeriod &period);

} // namespace tessarin
