// The windows of the notebook module, registered with the main window's form registry
// (ui/FormRegistry.h) so that its toolbar button, menu command, shortcut and tray command
// open the notebook.
#pragma once

namespace tessarin
{

// Registers "TNoteFrm".
void RegisterNotebookWindows();

} // namespace tessarin
