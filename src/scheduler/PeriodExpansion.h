// The week and month views' expansion: for every candidate row, the days of the period it
// may cover (its day range), the occurrence test on each of them, and per day a count and
// a text of the items that occur.
#pragma once

#include "scheduler/RecurrenceTexts.h"
#include "scheduler/ScheduleQueries.h"
#include "scheduler/TaskRecord.h"

#include <array>

namespace tessarin
{

class TDataSet;

enum class PeriodView { Week, Month };

// Day indexes within the period, 1 = its first day; empty when last < first.
struct DayRange {
    int first = 1;
    int last = 0;
    bool isEmpty() const { return last < first; }
};

// The days of `period` a candidate row is tested on. A row that started before the period
// starts at index 1; the end follows the row's end date, or the period's end for rules and
// rows without an end date, with the views' own rules per kind (a plan without an end date
// that started before the week is tested on its Monday only). Month ranges stop at the
// month's last day.
DayRange dayRange(PeriodView view, const TaskRow &row, const Period &period);

// What a day shows of one item: "|:|", then for an appointment BegTime and a blank, then
// the first 60 GBK bytes of the trimmed TaskDesc.
QString entryText(const TaskRow &row);

struct DayEntries {
    int count = 0;
    QString text; // entryText of each item, in candidate order
};

// Index 1 … 7 (week) or 1 … 31 (month); index 0 is not used.
using PeriodEntries = std::array<DayEntries, 32>;

// Runs the occurrence test over the day range of every row of `candidates` (the result of
// openWeekCandidates, openMonthCandidates or another "select *" over Task) and collects the
// entries of the days on which it holds. The candidates' current row stays where it was.
PeriodEntries expandCandidates(TDataSet &candidates, PeriodView view, const Period &period,
                               const RecurrenceTexts &texts);

} // namespace tessarin
