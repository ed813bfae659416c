// The windows, commands, synchronisation state and reminder pass that modules above the
// main window plug into it. The main window's commands look them up when they run, so a
// command whose module is not built into the program does nothing. Modules register at
// start-up, before the main window exists; registering a name again replaces the entry.
//
// Window class names are the tool windows' and dialogs' class names: "TTaskFrm",
// "TAddrBookFrm", "TNoteFrm", "TZipCodeFrm", "TComTelFrm" (tool windows opened by
// OpenForm), "TTaskItemFrm" (the task editor of the quick new task) and "TSetOptionFrm"
// (the options window). Command names are the main window's action names ("mnBackDB",
// "mnRestoreDB", "mnUpdateOut", "mnUpdateIn", "pmPrompt") and "CreateAddrBookFromUAddrFld"
// (builds the signed-in user's address book table at sign-in and after a change of user).
// A tool window that has a card view derives from CardViewForm; the options command sends
// it back to its grid before the options window opens.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tessarin
{

// Creates a window without a parent; the caller owns it.
using FormFactory = std::function<QWidget *()>;

void RegisterForm(const QString &className, FormFactory factory);
// The factory of a class, or an empty function when none is registered.
FormFactory RegisteredForm(const QString &className);

void RegisterCommand(const QString &name, std::function<void()> command);
// Runs the command registered under `name`; false when there is none.
bool RunRegisteredCommand(const QString &name);

// Whether a synchronisation runs; the main window waits for it before it closes and asks
// it to stop before a change of user. Unset: never busy, nothing to stop.
void RegisterSynchronisation(std::function<bool()> busy, std::function<void()> stop);
bool SynchronisationBusy();
void StopSynchronisation();

// The kinds of tick of the main window's reminder timer: the first tick of a program run,
// the regular ticks 30 seconds apart, and a tick brought forward so that it falls just
// before a full hour (it strikes the hour and raises no prompt).
enum class ReminderTick { StartUp, Regular, BeforeHour };

// The reminder pass that each tick of the main window's reminder timer runs. The timer is
// off while it runs and is armed again afterwards, also when the pass throws. Unset: the
// ticks only re-arm the timer.
void RegisterReminderPass(std::function<void(ReminderTick tick)> pass);
void RunReminderPass(ReminderTick tick);

// Whether a window class or a command is registered.
bool FormRegistered(const QString &className);
bool CommandRegistered(const QString &name);

// Called after every registration and after ClearRegistrations, so a window that offers
// commands can enable those whose module has just arrived. One observer; null removes it.
void setRegistrationObserver(std::function<void()> observer);

// Removes every registration (tests).
void ClearRegistrations();

} // namespace tessarin
