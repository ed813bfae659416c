// What the windows and engines of every module ask of the main window: opening tool
// windows, stopping and restarting its timers, the status bar, the notification icon,
// help, its option ticks and weekday names. The main window installs itself when it is
// created; until then (and in engine tests) every call does nothing and answers with the
// value its comment names.
#pragma once

#include <QString>

class QAction;
class QProgressBar;
class QWidget;

namespace tessarin
{

class MainServices
{
public:
    virtual ~MainServices() = default;
    virtual QWidget *mainWindow() = 0;
    virtual QWidget *openForm(const QString &className) = 0;
    virtual bool closeAllWin() = 0;
    virtual bool stopWorking() = 0;
    virtual void startWorking() = 0;
    virtual bool openFormRunning() const = 0;
    virtual void showProgress(const QString &text, int position) = 0;
    virtual QProgressBar *progressBar() = 0;
    virtual void showTrayAni(const QString &signal, bool on) = 0;
    virtual bool checkRestoreFromMin(bool restore) = 0;
    virtual void showHelp(const QString &keyword) = 0;
    virtual bool optionChecked(const QString &actionName) const = 0;
    virtual QString weekDayName(int dayOfWeek) const = 0;
    virtual void applyUserSettings() = 0;
    virtual bool exitPending() const { return false; }
};

// Installed by the main window (null when it goes).
void InstallMainServices(MainServices *services);

// The main window; null without one.
QWidget *MainWindow();

// Opens the one tool window of a registered class (FormRegistry.h), or brings the open one
// forward. Null when none was opened: no such class, a reminder pass running, the timers
// stopped, or OpenForm already running.
QWidget *OpenForm(const QString &className);

// Closes every tool window; false when one refused to close.
bool CloseAllWin();

// Switches the mail and reminder timers off. False, with nothing stopped, while a reminder
// pass runs: the caller is inside that pass and must not go on as if it had ended.
bool StopWorking();
// Switches both timers on again (after StopWorking).
void StartWorking();

// True while OpenForm is building or raising a window; a reminder tick then does nothing.
bool OpenFormRunning();

// Status text (a non-empty text replaces the first status panel) and the progress bar's
// position. The progress bar itself, for its range; null without a main window.
void ShowProgress(const QString &text, int position);
QProgressBar *MainProgressBar();

// Switches one signal of the notification icon ("task", "mail" or "stock") on or off.
void ShowTrayAni(const QString &signal, bool on);

// Asks for the password before the program comes back from the notification area when
// the user's options require it; false when refused. With restore the main window is then
// shown again. True without a main window.
bool CheckRestoreFromMin(bool restore);

// The help window at the page of a keyword, or at the welcome page.
void ShowHelp(const QString &keyword);

// Whether a checkable option of the main window ("mnTaskSound", "mnHourSound" ...) is ticked;
// false without a main window.
bool MainOptionChecked(const QString &actionName);

// The weekday's name in the active language, 1 = Monday ... 7 = Sunday.
QString WeekDayName(int dayOfWeek);

// The main window takes the user's settings of its look again at once: its background
// colour ("MainWinColor") and the toolbar buttons ("tbTask" ... "tbMail").
void ApplyMainSettings();

// Whether Exit was chosen and the program is waiting for work in progress to end; false
// without a main window.
bool MainExitPending();

// A command or option of the main window by its name ("mnBootLogin", "mnAutoStart"); null
// without a main window or without such a command.
QAction *MainAction(const QString &name);

} // namespace tessarin
