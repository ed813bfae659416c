// TMainForm: the frame of the program. A multiple-document area holds the tool windows (one
// per class, OpenForm); a menu bar, a toolbar whose buttons follow the user's settings, a
// status bar with the date, weekday, lunar date and user; an icon in the notification area
// through which the program lives on while no window is shown; the reminder timer with its
// busy protocol; and an exit that waits for a running reminder pass or synchronisation and
// writes the open tables back. Option ticks survive restarts in Tessarin.ini (section
// "000"). The window installs itself as the program's MainServices while it exists.
#pragma once

#include "ui/MainServices.h"

#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <array>
#include <functional>

class QAction;
class QLabel;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QTimer;
class QToolBar;

namespace tessarin
{

struct StartUpHooks;

// The interval between regular ticks of the reminder timer.
inline constexpr int RegularTickInterval = 30000;

// The interval of the reminder timer after a pass ending at `now`: 30 s, or less so that a
// tick falls 10 s before the full hour when fewer than 40 s are left to it; at least 100 ms.
int NextTaskTimerInterval(const QTime &now);

class TMainForm : public QMainWindow, public MainServices
{
    Q_OBJECT
public:
    static constexpr int StartUpTickInterval = 1300;

    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The timers on and the notification icon shown: the end of a sign-in at start-up.
    void startTimers();

    // MainServices.
    QWidget *mainWindow() override { return this; }
    QWidget *openForm(const QString &className) override;
    bool closeAllWin() override;
    bool stopWorking() override;
    void startWorking() override;
    bool openFormRunning() const override { return m_openFormRunning; }
    void showProgress(const QString &text, int position) override;
    QProgressBar *progressBar() override { return ProgressBar1; }
    void showTrayAni(const QString &signal, bool on) override;
    bool checkRestoreFromMin(bool restore) override;
    void showHelp(const QString &keyword) override;
    bool optionChecked(const QString &actionName) const override;
    QString weekDayName(int dayOfWeek) const override;
    void applyUserSettings() override { FormActivate(); }
    bool exitPending() const override { return m_exitPending; }

    // An action of the window by its name ("mnExit", "pmAddCalc", "btnTask" ...); null when
    // there is none.
    QAction *action(const QString &name) const;
    // The open tool window of a class, or null.
    QWidget *toolForm(const QString &className) const;

    // Whether the desktop has a notification area; without one the close box minimises
    // the window, since nothing could bring a hidden program back. Tests pretend one.
    bool trayAvailable() const { return m_trayAvailable; }
    void setTrayAvailable(bool available) { m_trayAvailable = available; }

    // The icons the notification icon cycles through, as files ("" for the program's own
    // icon when its file is missing); one entry when there is nothing to signal.
    QStringList trayFrames() const { return m_trayFrameFiles; }
    bool trayAnimating() const;

    // Searches the focused text editor (or the one the active tool window last focused) for
    // `text` from its cursor on, wrapping once; remembers the text for find next. False
    // when there is no editor or no match.
    bool findInFocusedEditor(const QString &text);

    // Enables each command whose window or command is registered, and gives the others a
    // hint that says why they do nothing.
    void applyCommandAvailability();

    // The tray hint while shown, else null.
    QWidget *trayHint() const;

    // Set once Exit has closed everything; `exited` is emitted then.
    bool hasExited() const { return m_exited; }

    // Whether the program was started with command-line arguments (hidden, signed in
    // without a password): the restore password prompt depends on it.
    bool StartedWithArguments = false;

    QMdiArea *MdiArea;
    QMenuBar *MainBar;
    QToolBar *TBToolbar1;
    QStatusBar *StatusBar;
    std::array<QLabel *, 6> StatusPanels{};
    QProgressBar *ProgressBar1;
    QListWidget *WeekDays;
    QSystemTrayIcon *TrayIcon;
    QMenu *TrayPop;
    QTimer *TaskTimer, *MailTimer, *Timer1, *tmrhint, *tmrhide, *TrayAniTimer;

Q_SIGNALS:
    void exited();

public Q_SLOTS:
    void FormActivate();
    void FormShow();
    void FormResize();
    void Button2Click();

    void TaskTimerTimer();
    void TrayIconClick();
    void TrayIconMouseMove(const QPoint &globalPos);
    void TrayPopPopup();
    void tmrhintTimer();
    void tmrhideTimer();
    void Timer1Timer();

    void mnExitClick();
    void mnSwapUserClick();
    void mnNewUserClick();
    void mnOptionClick();
    void mnAutoStartClick();
    void pmAddCalcClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Creation.
    QAction *newAction(const char *name, const QKeySequence &shortcut, std::function<void()> handler);
    QAction *newOption(const char *name, bool checkedAtFirst);
    void createActions();
    void createMenus();
    void createToolbar();
    void createStatusBar();
    void createTray();
    void createTimers();
    void createEditActions();
    void applyIcons();

    // The window.
    void setGeometryForScreen();
    void updateStatusPanels();
    void applyToolbarLayout();
    void applyMenuLook();
    void loadOptions();
    void saveOptions() const;

    // Notification area.
    void hideToTray();
    void restoreFromTray();
    bool shownFromTray();
    void rebuildTrayIcon();
    void stopTrayAnimation();
    void nextTrayFrame();
    void hideTrayHint();
    void watchTrayWidget();

    // Editing: the focused editor, and the commands it takes.
    enum class EditCommand { Cut, Copy, Paste, SelectAll, Undo };
    QWidget *focusedEditor() const;
    void editFocused(EditCommand command);
    void SearchFind1Execute();
    void applyLanguageTicks();

    // Commands.
    void openToolForm(const QString &className);
    void runFromTray(const std::function<void()> &command);
    void openAllWindows();
    bool timersCanStop();

    // Exit.
    void continueExit();
    void FormClose();

    QMdiSubWindow *toolWindow(const QString &className) const;
    // Shows the toolbar of the active tool window in the dock and hides the others'.
    void dockFormToolBar(QMdiSubWindow *activated);

    QHash<QString, QAction *> m_actions;
    QList<QAction *> m_toolbarSlots; // the six buttons that follow the user's settings
    QHash<QString, bool> m_traySignals;
    QList<QIcon> m_trayFrames;
    QStringList m_trayFrameFiles;
    int m_trayFrame = 0;
    QLabel *m_trayHint = nullptr;
    QPointer<QWidget> m_trayWidget; // the icon's own window, where the desktop gives it one
    QPoint m_hintPos;
    QTimer *m_exitWait = nullptr;
    QDate m_panelDate;
    QString m_findText;
    QPointer<QWidget> m_lastEditor; // the last editor that had the focus
    bool m_trayAvailable = false;
    bool m_openFormRunning = false;
    bool m_passRunning = false;
    bool m_startUpTickPending = true; // the next pass is the first of the program run
    bool m_exitPending = false;
    bool m_exited = false;
};

// Points the start-up's main window, timer and address-book call points at TMainForm; the
// program ends when the main window has exited.
void installMainWindowHooks(StartUpHooks &hooks);

} // namespace tessarin
