/*
 * Registers factories by name for the task item editor, built over the data module's Task table,
 * and for the task window.
 */
#include "scheduler/windows/SchedulerWindows.h"

#include "scheduler/windows/TaskFrm.h"
#include "scheduler/windows/TaskItem.h"
#include "storage/datamod.h"
#include "ui/FormRegistry.h"

namespace tessarin
{

void RegisterSchedulerWindows()
{
    RegisterForm(QStringLiteral("TTaskItemFrm"), [] { return new TTaskItemFrm(dm().Task); });
    RegisterForm(QStringLiteral("TTaskFrm"), [] { return new TTaskFrm; });
}

} // namespace tessarin
