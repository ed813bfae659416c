/*
 * Builds the day ranges of the week and month views and the candidate SQL statements of the
 * schedule views, and opens them on a TQuery. Period::week and Period::month give whole-day
 * ranges, and periodStartText and periodEndText turn their first and last day into the day-number
 * texts that the statements compare TaskDate and RngEndDate with. openDayCandidates picks one
 * statement for each day panel. The week and month openers share one statement shape that names
 * only TaskRowReader's fields. The caller's filter is spliced in unchanged inside parentheses, so
 * it must already be a complete condition.
 */
#include "scheduler/ScheduleQueries.h"

#include "platform/DateValue.h"
#include "scheduler/TaskRecord.h"
#include "storage/Query.h"

namespace tessarin
{

Period Period::week(const QDate &day)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so adding 1 − dayOfWeek steps back to
    // Monday: a Thursday (4) moves back 3 days, and a Monday stays where it is.
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    return {monday, monday.addDays(6)};
}

Period Period::month(const QDate &day)
{
    const QDate first(day.year(), day.month(), 1);
    // The last day is the first day plus daysInMonth − 1: in a leap-year February, 29 − 1 = 28
    // days after the 1st is the 29th.
    return {first, first.addDays(first.daysInMonth() - 1)};
}

QString periodStartText(const Period &period)
{
    return dayNumberText(toDateValue(period.first));
}

QString periodEndText(const Period &period)
{
    // The end is the last moment of the last day, so a value stored with a time of day on that day
    // still compares as not after the period.
    return dayNumberText(toDateValue(QDateTime(period.last, QTime(23, 59, 59, 999))));
}

Status openDayCandidates(TQuery &query, DayPanel panel, const QString &filter, const QDate &day)
{
    // d is the start of the day as a day number. Each panel statement uses it as the upper bound
    // on TaskDate and as the lower bound on RngEndDate.
    const QString d = dayNumberText(toDateValue(day));
    QString sql;
    switch (panel) {
    case DayPanel::Appointments:
        // An appointment qualifies when it starts on or before the day and either has no range end
        // and is cyclic or dated that day, or has a range end on or after the day. BegTime orders
        // the panel by time of day.
        sql = QStringLiteral("select * from Task where (TaskType = 1) and (") + filter +
              QStringLiteral(") and (((TaskDate <= ") + d +
              QStringLiteral(") and ((RngEndDate is null) and ((CycNeed) or (TaskDate >= ") + d +
              QStringLiteral(")) or (RngEndDate >= ") + d + QStringLiteral(")))) order by BegTime");
        break;
    case DayPanel::Plans:
        // A plan is offered on every day from its TaskDate up to its RngEndDate, or on every later
        // day when it has no end. CycNeed is not tested.
        sql = QStringLiteral("select * from Task where (TaskType = 2) and (") + filter +
              QStringLiteral(") and ((TaskDate <= ") + d +
              QStringLiteral(") and ((RngEndDate is null) or (RngEndDate >= ") + d +
              QStringLiteral("))) order by TaskDate");
        break;
    case DayPanel::ToDos:
    case DayPanel::Holidays:
        // To-dos and holidays share one statement that differs only in the kind digit. A row
        // qualifies on exactly its TaskDate, or, when CycNeed is set, on any day inside its range.
        // SQL's "and" binds tighter than "or", so CycNeed gates only the range branch.
        sql = QStringLiteral("select * from Task where (TaskType = ") +
              (panel == DayPanel::ToDos ? u'3' : u'4') + QStringLiteral(") and (") + filter +
              QStringLiteral(") and ((TaskDate = ") + d +
              QStringLiteral(") or (CycNeed) and ((TaskDate <= ") + d +
              QStringLiteral(") and ((RngEndDate is null) or (RngEndDate >= ") + d +
              QStringLiteral(")))) order by TaskDate");
        break;
    }
    // The statement only narrows the rows; the occurrence test decides whether each one really
    // falls on the day.
    return query.OpenSql(sql);
}

namespace
{

// The week and month views only test and list their candidates: copying the fields a
// TaskRow reads, rather than all of them, is most of what opening the query costs.
QString periodCandidatesFrom()
{
    // The column list comes from TaskRowReader so that the reader finds every field it reads. The
    // caller appends the filter and closes its parenthesis.
    return QStringLiteral("select ") + TaskRowReader::fieldNames().join(u',') +
           QStringLiteral(" from Task where (");
}

} // namespace

Status openWeekCandidates(TQuery &query, const QString &filter, const Period &week)
{
    const QString s = periodStartText(week);
    const QString l = periodEndText(week);
    // Rows with a null TaskType always pass. Kinds 1 and 5 take the appointment test against the
    // period (s for the start, l for the end), and kinds 2 to 4 take only the range-overlap test.
    // Ordering by TaskType first groups the rows by kind.
    return query.OpenSql(
        periodCandidatesFrom() + filter +
        QStringLiteral(") and ((tasktype is null) or ((TaskType = 1) or (TaskType = 5)) and (TaskDate <= ") +
        l + QStringLiteral(") and ((RngEndDate is null) and ((CycNeed) or (TaskDate >= ") + s +
        QStringLiteral(")) or (RngEndDate >= ") + s +
        QStringLiteral(")) or ((TaskType = 2) or (TaskType = 3) or (TaskType = 4)) and (TaskDate <= ") + l +
        QStringLiteral(") and ((RngEndDate is null) or (RngEndDate >= ") + s +
        QStringLiteral("))) order by TaskType,BegTime,TaskDate"));
}

Status openMonthCandidates(TQuery &query, const QString &filter, const Period &month)
{
    const QString s = periodStartText(month);
    const QString l = periodEndText(month);
    // Only kind 1 gets the appointment test here, and kind 5 matches no branch, so kind-5 rows
    // never reach the month view.
    return query.OpenSql(
        periodCandidatesFrom() + filter +
        QStringLiteral(") and ((tasktype is null) or (TaskType = 1)  and (TaskDate <= ") + l +
        QStringLiteral(") and ((RngEndDate is null) and ((CycNeed) or (TaskDate >= ") + s +
        QStringLiteral(")) or (RngEndDate >= ") + s +
        QStringLiteral(")) or ((TaskType = 2) or (TaskType=3) or (TaskType = 4)) and (TaskDate <= ") + l +
        QStringLiteral(") and ((RngEndDate is null) or (RngEndDate >= ") + s +
        QStringLiteral("))) order by TaskType,BegTime,TaskDate"));
}

} // namespace tessarin
