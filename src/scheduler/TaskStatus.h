// Setting a task's status. `finishDate` follows the status so that the after-completion
// rules can occur: it becomes the current moment (Clock::now) when the status becomes the
// finished text, and is cleared when the status leaves it. Setting the finished status on
// a row that already has it keeps the first moment.
#pragma once

#include "storage/Status.h"

#include <QString>

namespace tessarin
{

class TDataSet;
class TQuery;

// On the current row of a dataset in edit or insert state (the task editor).
Status setTaskStatus(TDataSet &task, const QString &status, const QString &finishedText);

// By statements on a query over `Task` (the schedule window's status menu).
Status setTaskStatus(TQuery &query, int taskId, const QString &status, const QString &finishedText);

} // namespace tessarin
