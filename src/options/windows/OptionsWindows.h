// The options window, registered with the main window's form registry (ui/FormRegistry.h)
// so that the main window's options command opens it.
#pragma once

namespace tessarin
{

// Registers "TSetOptionFrm".
void RegisterOptionsWindows();

} // namespace tessarin
