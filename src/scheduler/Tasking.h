// The occurrence test: does a schedule item occur on a given day? It reads the item's
// recurrence fields and recurrence description and compares them with texts and numbers
// computed from the day. Callers ask only about days their candidate queries bring (never
// before TaskDate nor after RngEndDate); the test itself does not look at those bounds.
//
// A description that cannot be read (a count that is no number, a count of 0 in an
// after-completion rule) ends the test with the verdict reached so far, which is "occurs"
// unless an earlier step already said no. Texts written under another language are not
// recognised.
#pragma once

#include "scheduler/RecurrenceTexts.h"
#include "scheduler/TaskRecord.h"

namespace tessarin
{

class TDataSet;

// The test on a row's values.
bool Tasking(const TaskRow &task, const QDate &day, const RecurrenceTexts &texts);

// The test on the row of `task` whose TaskID is taskId; moves the dataset's current row
// there. False when no such row exists.
bool Tasking(TDataSet &task, int taskId, const QDate &day, const RecurrenceTexts &texts);

} // namespace tessarin
