// The reminder module of the main window: what each tick of the reminder timer does with
// the reminder engine's result (the hour chime, the task signal and summary of the
// notification icon, a desktop notification, the restore password while the program is
// hidden, the prompt on regular ticks), and the tray command that opens the prompt.
#pragma once

#include "ui/FormRegistry.h"

namespace tessarin
{

// One tick (TaskTimerTimer without the timer's own part, which the main window does).
// Failures of the pass are logged ("tessarin.scheduler"), once while they repeat.
void TaskTimerTimer(ReminderTick tick);

// Strikes the hour when the main window's option "mnHourSound" is ticked.
void btnHourAlarmClick();

// Registers the pass and the tray command "pmPrompt".
void installReminders();

} // namespace tessarin
