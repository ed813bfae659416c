// The main window's commands around the signed-in user: switch user, new user and change
// password, and the sign-in windows the start-up sequence calls. The main window hands in
// what only it can do through UserCommandHooks; an empty hook is skipped.
#pragma once

#include <QString>
#include <functional>

namespace tessarin
{

struct StartUpHooks;

// Sets up the signed-in user's address book from their field definitions (after sign-in,
// a switch of user or a restore; UserDB already points at the user); a failure is shown
// with ShowMsg and the program goes on.
void BuildAddressBook();

struct UserCommandHooks {
    std::function<void()> stopSynchronisation; // asks a running synchronisation to stop
    std::function<void()> closeAllWindows;     // closes every tool window (CloseAllWin)
    std::function<void()> stopTimers;          // StopWorking
    std::function<void()> enableTimers;        // MailTimer and TaskTimer on again
    std::function<void()> buildAddressBook =
        BuildAddressBook;                                  // the address book table from the user's fields
    std::function<void(const QString &name)> showUserName; // status panel 5
};

// mnSwapUser: closes the user's windows and tables and shows the login window. When nobody
// signs in there, the user who was signed in is signed in again. True when a user is signed
// in and the program goes on; false when nobody is and the caller ends the program.
bool SwapUser(const UserCommandHooks &hooks);

// mnNewUser: the new-user window between stopped and restarted timers; a created user is
// signed in.
void NewUser(const UserCommandHooks &hooks);

// mnModiPass: the change-password window.
void ModifyPassword();

// Points the start-up's call points at the login window and the new-user window.
void installSignInHooks(StartUpHooks &hooks);

} // namespace tessarin
