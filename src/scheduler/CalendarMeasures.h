// The calendar measures of the schedule: distances between days in days, weeks, months
// and years, and the week of the month by the Thursday rule. Weekdays are numbered
// 1 = Monday … 7 = Sunday (QDate::dayOfWeek).
#pragma once

#include <QDate>

namespace tessarin
{

// later − earlier in whole days (negative when `later` is the earlier day).
int daysBetween(const QDate &earlier, const QDate &later);

// Whole weeks between the Mondays of the two days' weeks (Monday to Sunday weeks).
int weeksBetween(const QDate &earlier, const QDate &later);

// 12 × year difference + month difference; the day of the month plays no part.
int monthsBetween(const QDate &earlier, const QDate &later);

// Year difference.
int yearsBetween(const QDate &earlier, const QDate &later);

// The week of the month a day lies in. Weeks run Monday to Sunday and belong to the month
// that holds their Thursday, so the first days of a month can lie in the previous month's
// last week and its last days in the next month's week 1.
struct WeekOfMonth {
    int week = 0;        // 1 … 5
    int monthOffset = 0; // −1: the week belongs to the previous month, 0: to the day's own, +1: to the next
};
WeekOfMonth weekOfMonth(const QDate &day);

// The Thursday of the day's week: its month is the month the week belongs to.
QDate weekThursday(const QDate &day);

} // namespace tessarin
