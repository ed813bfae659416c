// The candidate queries of the schedule views: the rows of `Task` that may occur on a day
// or in a week or month. Each runs with OpenSql on a query object that can name `Task`;
// the occurrence test then decides the days. `filter` is the status-and-kind condition the
// schedule window builds (its own texts, quoted); "(1=1)" selects everything.
#pragma once

#include "storage/Status.h"

#include <QDate>
#include <QString>

namespace tessarin
{

class TQuery;

// A view's period: whole days from `first` to `last`, both included.
struct Period {
    QDate first;
    QDate last;

    static Period week(const QDate &day);  // Monday to Sunday of the day's week
    static Period month(const QDate &day); // the day's month
    int days() const { return int(first.daysTo(last)) + 1; }
};

// The four panels of the day view.
enum class DayPanel { Appointments, Plans, ToDos, Holidays };

// Rows of one panel that may occur on `day`, in the panel's order.
Status openDayCandidates(TQuery &query, DayPanel panel, const QString &filter, const QDate &day);
// Rows that may occur in the week (every kind), ordered by TaskType, BegTime, TaskDate,
// with the fields of TaskRowReader::fieldNames() only.
Status openWeekCandidates(TQuery &query, const QString &filter, const Period &week);
// Rows that may occur in the month (no matches), ordered by TaskType, BegTime, TaskDate,
// with the fields of TaskRowReader::fieldNames() only.
Status openMonthCandidates(TQuery &query, const QString &filter, const Period &month);

// The day numbers the statements compare with: the first moment of the period's first day
// and the last moment (23:59:59.999) of its last day.
QString periodStartText(const Period &period);
QString periodEndText(const Period &period);

} // namespace tessarin
