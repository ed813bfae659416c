// Switching the interface language while the program runs: the language file, every open
// window, the data module's language-dependent tables and the main window follow.
#pragma once

#include <QString>
#include <functional>

namespace tessarin {

// The main window's parts of a switch, installed by the main window. Unset parts are
// skipped, except that tool windows are then closed directly.
struct MainWindowLanguageHooks {
    std::function<void()> closeToolWindows; // CloseAllWin, then saving the window placement
    std::function<void()> refresh;          // the show handler (caption, toolbar) and weekday panel
};
void setMainWindowLanguageHooks(MainWindowLanguageHooks hooks);

// The language commands: LangName := name, stored as the installation-wide setting
// "language"; tool windows closed; then ApplyLanguageToAllForms.
void ApplyLanguageChoice(const QString &name);

// The language application (also the last step of opening a tool window): reopens the
// file of LangName, translates every open window, and, when a user is signed in, points
// AddrFld, UAddrFld, IoItem and SubInfo at the members of the language, seeding the
// user's field definitions from the reference ones when the user has none yet. Then the
// main window is refreshed and the application takes the language's "SoftName".
// A table that fails to load or save is reported with ShowMsg; a user member that exists
// but cannot be read is never overwritten by the seeding.
void ApplyLanguageToAllForms();

} // namespace tessarin
