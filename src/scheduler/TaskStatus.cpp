/*
 * Sets a task's status while keeping finishDate in step, in two ways. One writes the fields of a
 * dataset row that is being edited. The other updates Task by TaskId with two statements.
 */
#include "scheduler/TaskStatus.h"

#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"

namespace tessarin
{

Status setTaskStatus(TDataSet &task, const QString &status, const QString &finishedText)
{
    const TField statusField = task.FieldByName(QStringLiteral("Status"));
    const TField finishField = task.FieldByName(QStringLiteral("finishDate"));
    // Read before setValue overwrites the status, so a change into or out of the finished text can
    // be seen; setting the finished status twice leaves finishDate alone.
    const bool wasFinished = statusField.AsString() == finishedText;
    const bool isFinished = status == finishedText;
    if (!statusField.setValue(status))
        return Status::error(QStringLiteral("the task row is not being edited"));
    if (isFinished && !wasFinished)
        finishField.setValue(Clock::now());
    else if (!isFinished && wasFinished)
        finishField.Clear();
    return {};
}

Status setTaskStatus(TQuery &query, int taskId, const QString &status, const QString &finishedText)
{
    const QString row = QStringLiteral(" where (TaskId = %1)").arg(taskId);
    const QString finished = MemoryDatabase::quote(finishedText);
    Status result;
    // The finishDate statement runs first because its where clause tests the row's old Status,
    // with a null status counting as not finished. If it fails, the status is left unchanged.
    if (status == finishedText) {
        result = query.ExecSql(
            QStringLiteral("update Task set finishDate = ") + dayNumberText(toDateValue(Clock::now())) + row +
            QStringLiteral(" and ((Status <> ") + finished + QStringLiteral(") or (Status is null))"));
    } else {
        result = query.ExecSql(QStringLiteral("update Task set finishDate = null") + row +
                               QStringLiteral(" and (Status = ") + finished + u')');
    }
    if (!result) return result;
    return query.ExecSql(QStringLiteral("update Task set Status = ") + MemoryDatabase::quote(status) + row);
}

} // namespace tessarin
