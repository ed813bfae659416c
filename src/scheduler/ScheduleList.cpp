/*
 * Works out the periods the schedule list covers and the SQL it runs over Task. listPeriod gives
 * the period around now for a unit, and stepListPeriod moves that period back or forth.
 * GetFilterStr builds the status and kind filter, and listStatement joins it with a period's
 * day-number bounds into one select. clearTimesStatement blanks the times of rows whose kind is
 * neither null nor 1.
 */
#include "scheduler/ScheduleList.h"

#include "platform/DateValue.h"
#include "storage/MemoryDatabase.h"

namespace tessarin
{

namespace
{

// The end of a period is set to the last millisecond, so it covers the whole of its last day.
const QTime kLastMoment(23, 59, 59, 999);

QDate monday(const QDate &day)
{
    // A Wednesday (3) moves back two days, and a Monday stays where it is.
    return day.addDays(1 - day.dayOfWeek());
}

ListPeriod monthOf(const QDate &day)
{
    const QDate first(day.year(), day.month(), 1);
    // The first of the next month minus one day gives the month's last day, for example 29
    // February 2024.
    return {QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1).addDays(-1), kLastMoment)};
}

ListPeriod yearOf(const QDate &day)
{
    return {QDateTime(QDate(day.year(), 1, 1), QTime(0, 0)),
            QDateTime(QDate(day.year(), 12, 31), kLastMoment)};
}

} // namespace

QString GetFilterStr(StatusFilter status, KindFilter kind, const QString &finishedCaption)
{
    const QString finished = MemoryDatabase::quote(finishedCaption);
    QString filter;
    switch (status) {
    case StatusFilter::All:
        filter = QStringLiteral("(1 = 1)");
        break;
    case StatusFilter::Unfinished:
        // Under SQL comparison rules a null Status never satisfies "<>", so null is added
        // explicitly to count as unfinished.
        filter = QStringLiteral("((Status <> ") + finished + QStringLiteral(") or (Status is null))");
        break;
    case StatusFilter::Finished:
        filter = QStringLiteral("(Status = ") + finished + u')';
        break;
    }
    switch (kind) {
    case KindFilter::All:
        break;
    case KindFilter::DayPlan:
        filter += QStringLiteral(" and ((Tasktype = 1) or (TaskType = 2))");
        break;
    case KindFilter::Day:
        filter += QStringLiteral(" and (Tasktype = 1)");
        break;
    case KindFilter::Plan:
        filter += QStringLiteral(" and (Tasktype = 2)");
        break;
    case KindFilter::Other:
        filter += QStringLiteral(" and ((Tasktype <> 1) and (TaskType <> 2))");
        break;
    }
    return filter;
}

ListPeriod listPeriod(ListUnit unit, const QDateTime &now)
{
    const QDate today = now.date();
    switch (unit) {
    case ListUnit::Day:
        // The day period is the instant now at both ends. listStatement reduces both ends to day
        // numbers.
        return {now, now};
    case ListUnit::Week:
        return {QDateTime(monday(today), QTime(0, 0)), QDateTime(monday(today).addDays(6), kLastMoment)};
    case ListUnit::Month:
        return monthOf(today);
    case ListUnit::Year:
        return yearOf(today);
    case ListUnit::All:
        break;
    }
    return {now.addDays(-29200), now.addDays(21200)};
}

ListPeriod stepListPeriod(ListUnit unit, const ListPeriod &period, int step)
{
    switch (unit) {
    case ListUnit::Day:
        return {period.first.addDays(step), period.last.addDays(step)};
    case ListUnit::Week:
        return {period.first.addDays(7 * step), period.last.addDays(7 * step)};
    case ListUnit::Month:
    case ListUnit::Year: {
        // Only the sign of step matters here, and step 0 moves forward. Eight days past the
        // period's edge lands in the next or previous month or year, which is then widened to
        // whole. For example, 1–31 March with step 1 goes to 8 April and so to all of April.
        const QDate beyond = step < 0 ? period.first.date().addDays(-8) : period.last.date().addDays(8);
        return unit == ListUnit::Month ? monthOf(beyond) : yearOf(beyond);
    }
    case ListUnit::All:
        break;
    }
    return period;
}

QString listStatement(const QString &filter, const ListPeriod &period)
{
    const QString s = dayNumberText(toDateValue(period.first));
    const QString e = dayNumberText(toDateValue(period.last));
    // The filter is parenthesised so that its "or" cannot leak into the rest. Without parentheses,
    // "and" binds tighter than "or". Rows of kind 1 or no kind must begin by the period's end.
    // Rows without an end date must also recur or begin within the period, unless they end on or
    // after its start.
    return QStringLiteral("select * from Task where (") + filter +
           QStringLiteral(") and ((tasktype is null) or (TaskType = 1)  and (TaskDate <= ") + e +
           QStringLiteral(") and ((RngEndDate is null) and ((CycNeed) or (TaskDate >= ") + s +
           QStringLiteral(")) or (RngEndDate >= ") + s +
           QStringLiteral(")) or ((TaskType = 2) or (TaskType=3) or (TaskType = 4)) and (TaskDate <= ") + e +
           QStringLiteral(") and ((RngEndDate is null) or (RngEndDate >= ") + s +
           QStringLiteral("))) order by TaskType, TaskDate,BegTime, Priority");
}

QString clearTimesStatement()
{
    // Rows whose kind is null are left unchanged.
    return QStringLiteral(
        "update Task Set BegTime = '', EndTime = ''  where (TaskType <> 1) and (TaskType Is Not Null)");
}

} // namespace tessarin
