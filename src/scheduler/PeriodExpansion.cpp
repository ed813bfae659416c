/*
 * Spreads the candidate rows of a period view over its days. dayRange limits each row to the
 * 1-based day indices it may fill. An OccurrenceTest, built once, checks each of those days
 * against the row's rules. Each occurrence adds one to the day's count and appends the row's entry
 * text.
 */
#include "scheduler/PeriodExpansion.h"

#include "platform/Gbk.h"
#include "scheduler/Tasking.h"
#include "storage/DataSet.h"

#include <algorithm>

namespace tessarin
{

namespace
{

// Trims control characters and blanks, as the schedule has always trimmed item texts;
// ideographic spaces stay.
QString trimmedText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] <= u' ')
        ++begin;
    while (end > begin && text[end - 1] <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

DayRange dayRange(PeriodView view, const TaskRow &row, const Period &period)
{
    // Index 1 is period.first, so the period's third day gives 3.
    const auto index = [&](const QDate &day) { return int(period.first.daysTo(day)) + 1; };
    const bool noEnd = !row.rngEndDate.isValid();
    const bool oneOffAppointment = row.taskType == Appointment && !row.cycNeed;
    DayRange range;
    // A row that starts before the period starts at index 1.
    range.first = row.taskDate >= period.first ? index(row.taskDate) : 1;
    if (view == PeriodView::Week) {
        const int full = 7;
        range.last = range.first;
        // In the week view, a row with no end date reaches day 7 when it recurs or is an
        // appointment. A row with an end date stops there, or at 7 if it ends later. Otherwise the
        // row stays on its first day.
        if (noEnd && (row.cycNeed || row.taskType == Appointment))
            range.last = full;
        else if (!noEnd)
            range.last = row.rngEndDate > period.last ? full : index(row.rngEndDate);
    } else {
        range.last = noEnd || row.rngEndDate > period.last ? 31 : index(row.rngEndDate);
        // 31 is then cut to the period's length, so a 30-day period without end gives 30.
        range.last = std::min(range.last, period.days());
    }
    // A non-recurring appointment shows only on its start day, whatever its end date.
    if (oneOffAppointment) range.last = range.first;
    return range;
}

QString entryText(const TaskRow &row)
{
    // The description is cut to 60 GBK bytes after trimming.
    const QString desc = cutToGbkBytes(trimmedText(row.taskDesc), 60);
    if (row.taskType == Appointment) return QStringLiteral("|:|") + row.begTime + u' ' + desc;
    return QStringLiteral("|:|") + desc;
}

PeriodEntries expandCandidates(TDataSet &candidates, PeriodView view, const Period &period,
                               const RecurrenceTexts &texts)
{
    PeriodEntries entries;
    // The rules and the days are worked out once for the whole period.
    OccurrenceTest test(texts);
    // Slot 0 stays unused, so day indices 1 to 31 index the array directly.
    std::array<OccurrenceDay, 32> days;
    for (int i = 1; i < int(days.size()); ++i)
        days[size_t(i)] = OccurrenceDay(period.first.addDays(i - 1));
    const TaskRowReader reader(candidates);
    // Only the fields of a TaskRow are read of each candidate.
    candidates.ScanRows(reader.fields(), [&] {
        const TaskRow row = reader.read();
        const DayRange range = dayRange(view, row, period);
        QString text;
        for (int i = range.first; i <= range.last; ++i) {
            if (!test.occurs(row, days[size_t(i)])) continue;
            // The text is built once per row, on its first occurrence.
            if (text.isEmpty()) text = entryText(row);
            ++entries[i].count;
            // Entries of the same day are concatenated, each starting with "|:|".
            entries[i].text += text;
        }
    });
    return entries;
}

} // namespace tessarin
