// The windows of the address book module, registered with the main window's form registry
// (ui/FormRegistry.h) so that its commands and tray open them.
#pragma once

namespace tessarin
{

// Registers "TAddrBookFrm", "TZipCodeFrm" and "TComTelFrm".
void RegisterAddressBookWindows();

} // namespace tessarin
