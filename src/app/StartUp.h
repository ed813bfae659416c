// The start-up sequence: one running copy, the interface language, the splash, the data
// module and the main window, the weekday copies and upkeep of every user's files, the
// sign-in (first user, automatic, or through the login window), the table migrations, the
// message loop, and an exit that writes every open table back.
//
// Each step is a function of its own, in the order run() calls them, so tests can drive
// them one by one. Windows that other modules build are reached through `hooks`; an empty
// hook falls back to the stand-in its comment names.
#pragma once

#include "app/UserCommands.h"
#include "storage/Status.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

namespace tessarin
{

class Tdm;

struct StartUpHooks {
    // The main window, created hidden (stand-in: a plain frame).
    std::function<QWidget *()> createMainWindow;
    // Shows the new-user window modally; the created user's name, or "" when it was
    // closed without one (stand-in: nobody is created, so a first start ends).
    std::function<QString()> newUserWindow;
    // Shows the login window modally with the names it offers; true when a user signed
    // in (stand-in: nobody signs in).
    std::function<bool(const QStringList &names)> loginWindow;
    // Points the user database at a user's archive and data folder (default: SelectUserDb).
    std::function<void(const QString &name)> selectUserDb;
    // Builds the address book table from the user's field definitions.
    std::function<void()> buildAddressBook = BuildAddressBook;
    // Shows the tip of the day.
    std::function<void()> showTipOfDay;
    // Starts the main window's timers and shows the tray icon.
    std::function<void()> startTimers;
    // Whether the main window has been told to exit already (Exit chosen while start-up
    // still ran): the program then ends instead of entering its message loop.
    std::function<bool()> mainWindowExited;
    // Tells the user why the program cannot go on (stand-in: a message box).
    std::function<void(const QString &message)> reportError;
};

class StartUp
{
public:
    // `arguments`: the command line after the program's name. Any argument means a quiet
    // start: no splash, the remembered user signed in, the program hidden in the tray.
    explicit StartUp(const QStringList &arguments);
    ~StartUp();
    StartUp(const StartUp &) = delete;
    StartUp &operator=(const StartUp &) = delete;

    StartUpHooks hooks;

    // The whole sequence and the message loop; the program's exit code. Returns at once,
    // with 0 and without any window, when another copy is running; when that copy is
    // still closing, says so first.
    int run();
    // The steps after the instance lock, up to a signed-in user; false when the program
    // is to end instead (no user, nobody signed in, configuration unreadable).
    bool start();
    // Writes every open table back and releases the data module and the windows.
    Status shutDown();

    // The steps.
    bool takeInstanceLock();  // false when another copy holds it, or (reported) the lock file is unusable
    void chooseLanguage();    // the system language; the main window applies the setting
    void showSplash();        // the application title; the about window as splash unless quiet
    void createDataModule();  // program folder, passwords, the "language" setting
    void createMainWindow();  // hidden; creates the program's folders
    void copyConfigArchive(); // Tessarin.gdb into dat/Day<weekday>/
    bool
    maintainUserFiles(); // weekday copies, old file names, copies from dat/; false when Users cannot be read
    bool askFirstUser(); // only when no user is registered; false when none was created
    QStringList
    pruneUsers(); // drops users whose archive is gone, reports unusable names; the names the login offers
    bool signInAutomatically(); // the remembered user of a quiet start, or the one user without password
    bool signIn();              // the login window
    void finishSignIn();        // address book, tray or window, migrations, tip, timers
    void migrateTables();       // old mail tables into their new members

    bool quiet() const { return !m_arguments.isEmpty(); }
    Tdm *dataModule() const { return m_dm.get(); }
    QWidget *mainWindow() const { return m_mainWindow; }
    QStringList loginNames() const { return m_loginNames; }

private:
    void selectUserDb(const QString &name);
    void reportError(const QString &message);
    void closeSplash();

    QStringList m_arguments;
    std::unique_ptr<Tdm> m_dm;
    QPointer<QWidget> m_mainWindow;
    QPointer<QWidget> m_splash;
    QStringList m_loginNames;
    bool m_failed = false; // an error was reported: the program ends with status 1
};

} // namespace tessarin
