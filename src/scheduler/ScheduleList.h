// The schedule window's status-and-kind filter and its list page: the periods of the list
// units, stepping them, and the list statement over Task (no occurrence test: rows, not
// occurrences).
#pragma once

#include <QDateTime>
#include <QString>

namespace tessarin
{

enum class StatusFilter { All, Unfinished, Finished };
enum class KindFilter { All, DayPlan, Other, Day, Plan };

// The condition of the filter; `finishedCaption` is the finished status text of the
// language in use, quoted into the statement.
QString GetFilterStr(StatusFilter status, KindFilter kind, const QString &finishedCaption);

enum class ListUnit { Day, Week, Month, Year, All };

struct ListPeriod {
    QDateTime first;
    QDateTime last;
};

// The period of a unit around `now`: Day [now, now]; Week Monday 00:00 to Sunday
// 23:59:59.999; Month and Year likewise; All from now − 29200 to now + 21200 days.
ListPeriod listPeriod(ListUnit unit, const QDateTime &now);
// The period before (step −1) or after (+1); All does not step.
ListPeriod stepListPeriod(ListUnit unit, const ListPeriod &period, int step);

// The list query over the period, ordered by kind, date, time and priority.
QString listStatement(const QString &filter, const ListPeriod &period);

// Kinds other than appointments keep no times; the list page clears them before it shows.
QString clearTimesStatement();

} // namespace tessarin
