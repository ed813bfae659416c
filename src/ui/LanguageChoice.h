// Switching the interface language while the program runs: the language file, every open
// window, the data module's language-dependent tables and the main window follow.
#pragma once

#include "storage/Status.h"

#include <QString>
#include <functional>

namespace tessarin
{

class Tdm;

// The main window's parts of a switch, installed by the main window. Unset parts are
// skipped, except that tool windows are then closed directly.
struct MainWindowLanguageHooks {
    std::function<void()> closeToolWindows; // CloseAllWin, then saving the window placement
    std::function<void()> refresh;          // the show handler (caption, toolbar) and weekday panel
};
void setMainWindowLanguageHooks(MainWindowLanguageHooks hooks);

// Opens the signed-in user's address-card field definitions of the new language, seeding
// them from the reference ones the first time (the address book layer's SetAddrFld, which
// lives above this library); installed at start-up. Unset, the definitions stay closed.
void setFieldDefinitionsHook(std::function<Status(Tdm &)> hook);

// The language commands: LangName := name, stored as the installation-wide setting
// "language"; tool windows closed; then ApplyLanguageToAllForms.
void ApplyLanguageChoice(const QString &name);

// The language application (also the last step of opening a tool window): reopens the
// file of LangName, translates every open window, and, when a user is signed in, points
// AddrFld, UAddrFld, IoItem and SubInfo at the members of the language and runs the field
// definitions hook. Then the main window is refreshed and the application takes the
// language's "SoftName". A table that fails to load or save is reported with ShowMsg.
void ApplyLanguageToAllForms();

} // namespace tessarin
