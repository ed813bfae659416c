// The windows of the schedule, registered with the main window's form registry
// (ui/FormRegistry.h) so that its commands, tray and the reminder prompt open them.
#pragma once

namespace tessarin
{

// Registers "TTaskItemFrm" (over the data module's Task) and "TTaskFrm".
void RegisterSchedulerWindows();

} // namespace tessarin
