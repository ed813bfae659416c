/*
 * Forwards each free function to the MainServices installed by the main window, held in one
 * file-local pointer it does not own. Without it, CloseAllWin, StopWorking and CheckRestoreFromMin
 * answer true, the other queries false or null, and the rest do nothing; WeekDayName falls back to
 * the locale. The main window installs null when it goes.
 */
#include "ui/MainServices.h"

#include <QAction>
#include <QLocale>
#include <QWidget>

namespace tessarin
{

namespace
{

MainServices *g_services = nullptr;

} // namespace

void InstallMainServices(MainServices *services)
{
    g_services = services;
}

QWidget *MainWindow()
{
    return g_services ? g_services->mainWindow() : nullptr;
}

QWidget *OpenForm(const QString &className)
{
    return g_services ? g_services->openForm(className) : nullptr;
}

bool CloseAllWin()
{
    // True without a main window, since then no tool window is open to refuse.
    return !g_services || g_services->closeAllWin();
}

bool MainExitPending()
{
    return g_services && g_services->exitPending();
}

bool StopWorking()
{
    return !g_services || g_services->stopWorking();
}

void StartWorking()
{
    if (g_services) g_services->startWorking();
}

bool OpenFormRunning()
{
    return g_services && g_services->openFormRunning();
}

void ShowProgress(const QString &text, int position)
{
    if (g_services) g_services->showProgress(text, position);
}

QProgressBar *MainProgressBar()
{
    return g_services ? g_services->progressBar() : nullptr;
}

void ShowTrayAni(const QString &signal, bool on)
{
    if (g_services) g_services->showTrayAni(signal, on);
}

bool CheckRestoreFromMin(bool restore)
{
    return !g_services || g_services->checkRestoreFromMin(restore);
}

void ShowHelp(const QString &keyword)
{
    if (g_services) g_services->showHelp(keyword);
}

bool MainOptionChecked(const QString &actionName)
{
    return g_services && g_services->optionChecked(actionName);
}

QString WeekDayName(int dayOfWeek)
{
    if (g_services) return g_services->weekDayName(dayOfWeek);
    // Without the main window's list: the locale's name, so engines still read well.
    return QLocale().dayName(dayOfWeek);
}

void ApplyMainSettings()
{
    if (g_services) g_services->applyUserSettings();
}

QAction *MainAction(const QString &name)
{
    QWidget *window = MainWindow();
    // Only direct children of the main window are searched, so an action owned by a menu or a tool
    // window is not found.
    return window ? window->findChild<QAction *>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace tessarin
