// mnRestoreDB: the main window's restore of the signed-in user's data from a backup folder
// (sync/DataRestore.h does the copying and keeps the files of before). Refused while any
// window besides the main window is open (a reminder prompt, a dialog); the tool windows are
// closed and the timers stopped first, and re-armed on every way out.
#pragma once

namespace tessarin
{

void RestoreData();

// Whether a window other than the main window is shown (tooltips and popup menus aside).
bool OtherWindowsOpen();

} // namespace tessarin
