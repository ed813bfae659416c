// TMainForm at work: the window and its status panels, the tool windows it opens, the
// reminder timer, the commands of its menus, and the exit. MainBuild.cpp builds it.
#include "app/MAIN.h"

#include "app/About.h"
#include "app/HelpWindow.h"
#include "app/Log.h"
#include "app/MainTables.h"
#include "app/StartUp.h"
#include "app/UserCommands.h"
#include "calendar/CNYear.h"
#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "platform/InstanceLock.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/Settings.h"
#include "storage/datamod.h"
#include "ui/CardViewForm.h"
#include "ui/ColorValue.h"
#include "ui/FormRegistry.h"
#include "ui/FormToolBar.h"
#include "ui/LanguageChoice.h"
#include "ui/Messages.h"
#include "ui/Translate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStyleFactory>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <memory>

namespace tessarin
{

using namespace mainform;

namespace
{

QSettings placementFile()
{
    return QSettings(appPath() + QStringLiteral("Tessarin.ini"), QSettings::IniFormat);
}

UserCommandHooks userCommandHooks(TMainForm &form)
{
    UserCommandHooks hooks;
    hooks.stopSynchronisation = StopSynchronisation;
    hooks.closeAllWindows = [&form] { form.closeAllWin(); };
    hooks.stopTimers = [&form] { form.stopWorking(); };
    hooks.enableTimers = [&form] { form.startWorking(); };
    hooks.buildAddressBook = [] { RunRegisteredCommand(QStringLiteral("CreateAddrBookFromUAddrFld")); };
    hooks.showUserName = [&form](const QString &name) { form.StatusPanels[5]->setText(name); };
    return hooks;
}

} // namespace

int NextTaskTimerInterval(const QTime &now)
{
    const double intoHour = now.minute() * 60 + now.second() + now.msec() / 1000.0;
    const double left = 3600 - intoHour;
    int interval = RegularTickInterval;
    if (left < 40) interval = int(std::floor((left - 10) * 1000));
    return std::max(interval, 100);
}

// ---- the window ----

QAction *TMainForm::action(const QString &name) const
{
    return m_actions.value(name);
}

bool TMainForm::optionChecked(const QString &actionName) const
{
    const QAction *act = action(actionName);
    return act && act->isCheckable() && act->isChecked();
}

QString TMainForm::weekDayName(int dayOfWeek) const
{
    const QListWidgetItem *item = WeekDays->item(dayOfWeek - 1);
    return item ? item->text() : QString();
}

void TMainForm::loadOptions()
{
    QSettings file = placementFile();
    file.beginGroup(kOptionsGroup);
    for (const Option &option : kOptions) {
        QAction *act = action(QString::fromLatin1(option.name));
        const QSignalBlocker quiet(act); // restoring is not a change worth saving
        act->setChecked(file.value(act->objectName(), option.checkedAtFirst).toBool());
    }
}

void TMainForm::saveOptions() const
{
    QSettings file = placementFile();
    file.beginGroup(kOptionsGroup);
    for (const Option &option : kOptions) {
        const QAction *act = action(QString::fromLatin1(option.name));
        file.setValue(act->objectName(), act->isChecked());
    }
}

void TMainForm::setGeometryForScreen()
{
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect area = s->geometry();
    move(area.x() - 2, area.y() - 2);
    resize(area.width() + 4, area.height() - 25);
}

void TMainForm::updateStatusPanels()
{
    const QDate today = Clock::today();
    m_panelDate = today;
    StatusPanels[2]->setText(shortDateText(today));
    StatusPanels[3]->setText(weekDayName(today.dayOfWeek()));
    // The lunar date in Chinese only: the calendar's texts have no English form. After an
    // exit request the panel tells the reminder timer's state instead.
    if (!m_exitPending) {
        QString lunar;
        if (session().isChinese()) {
            lunar = QStringLiteral("农历") + LunarMonthText(today) + LunarDayText(today).remove(u'*');
            if (session().isTraditional()) lunar = LunarTraditional(lunar);
        }
        StatusPanels[4]->setText(lunar);
        StatusPanels[4]->setVisible(session().isChinese());
    }
    StatusPanels[5]->setText(session().CurUserName);
}

void TMainForm::applyToolbarLayout()
{
    const Qt::ToolButtonStyle layout = optionChecked(QStringLiteral("mnShowCaption"))
                                           ? Qt::ToolButtonTextUnderIcon
                                           : Qt::ToolButtonTextBesideIcon;
    // Every toolbar in the frame, also those that tool windows place there.
    for (QToolBar *bar : findChildren<QToolBar *>())
        bar->setToolButtonStyle(layout);
}

// The XP look: light menus with a framed blue highlight, as office programs of that time
// drew them; the standard look is the desktop style's own.
void TMainForm::applyMenuLook()
{
    static const QString xpLook = QStringLiteral(
        "QMenuBar { background: #ece9d8; }"
        "QMenuBar::item { padding: 3px 8px; border: 1px solid transparent; }"
        "QMenuBar::item:selected { background: #c1d2ee; border: 1px solid #316ac5; }"
        "QMenu { background: #fcfcf9; border: 1px solid #8a867a; }"
        "QMenu::item { padding: 4px 24px 4px 30px; border: 1px solid transparent; }"
        "QMenu::item:selected { background: #c1d2ee; border: 1px solid #316ac5; color: black; }"
        "QMenu::item:disabled { color: #aca899; }"
        "QMenu::separator { height: 1px; background: #c5c2b8; margin: 3px 2px 3px 30px; }");
    const QString look = optionChecked(QStringLiteral("XPStyleActn")) ? xpLook : QString();
    const bool shadows = optionChecked(QStringLiteral("ShadowActn"));
    MainBar->setStyleSheet(look);
    QList<QMenu *> menus = MainBar->findChildren<QMenu *>();
    menus.append(TrayPop);
    for (QMenu *menu : menus) {
        menu->setStyleSheet(look);
        menu->setWindowFlag(Qt::NoDropShadowWindowHint, !shadows);
    }
}

void TMainForm::FormActivate()
{
    MainBar->setFont(QApplication::font("QMenu"));
    MdiArea->setBackground(colorFromValue(GetUserInt(QStringLiteral("MainWinColor"), ColorAppWorkSpace)));
    int slot = 0;
    for (const ToolbarButton &entry : kToolbar)
        if (entry.setting)
            m_toolbarSlots.at(slot++)->setVisible(GetUserBool(QString::fromLatin1(entry.setting), true));
    applyToolbarLayout();
}

void TMainForm::FormShow()
{
    FormActivate();
    setWindowTitle(GetLangStr(QStringLiteral("softName")) + u'[' + GetLangStr(QStringLiteral("bzname")) +
                   QStringLiteral("] ") + ProgramVersionText());
    applyLanguageTicks();
    applyCommandAvailability();
}

void TMainForm::applyLanguageTicks()
{
    for (const char *name : {"outEnglish", "outSimplified", "outTraditional"}) {
        QAction *act = action(QString::fromLatin1(name));
        act->setChecked(act->data().toString() == session().LangName);
    }
}

void TMainForm::applyCommandAvailability()
{
    for (const CommandSource &source : kCommandSources) {
        QAction *act = action(QString::fromLatin1(source.action));
        const QString name = QString::fromLatin1(source.name);
        const bool available = (source.by == ServedBy::Form && FormRegistered(name)) ||
                               (source.by == ServedBy::Command && CommandRegistered(name));
        act->setEnabled(available);
        QString hint = ActiveLangFile().text(objectName(), act->objectName() + QStringLiteral(".H"));
        if (!available)
            hint = GetLangStr(source.by == ServedBy::OtherEdition ? QStringLiteral("NotInEdition")
                                                                  : QStringLiteral("NotAvailableYet"));
        act->setToolTip(hint); // empty: the caption, as for every other action
    }
}

void TMainForm::FormResize()
{
    updateStatusPanels();
}

void TMainForm::Button2Click()
{
    ApplyLanguageToAllForms();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TMainForm::showProgress(const QString &text, int position)
{
    if (!text.isEmpty()) StatusPanels[0]->setText(text);
    ProgressBar1->setValue(position);
    ProgressBar1->setVisible(position > ProgressBar1->minimum() && position < ProgressBar1->maximum());
}

// ---- tool windows ----

QMdiSubWindow *TMainForm::toolWindow(const QString &className) const
{
    for (QMdiSubWindow *sub : MdiArea->subWindowList())
        if (sub->widget() && sub->widget()->property(kFormClass).toString() == className) return sub;
    return nullptr;
}

QWidget *TMainForm::toolForm(const QString &className) const
{
    QMdiSubWindow *sub = toolWindow(className);
    return sub ? sub->widget() : nullptr;
}

QWidget *TMainForm::openForm(const QString &className)
{
    if (!TaskTimer->isActive()) {
        QApplication::beep();
        return nullptr;
    }
    QCoreApplication::processEvents();
    if (m_openFormRunning) return nullptr;
    QMdiSubWindow *sub = toolWindow(className);
    const FormFactory create = sub ? FormFactory() : RegisteredForm(className);
    if (!sub && !create) return nullptr;

    m_openFormRunning = true;
    MdiArea->setUpdatesEnabled(false);
    const auto done = qScopeGuard([this] {
        MdiArea->setUpdatesEnabled(true);
        MdiArea->update();
        m_openFormRunning = false;
    });
    if (sub) {
        if (sub->isMinimized()) sub->showNormal();
        sub->showMaximized();
        MdiArea->setActiveSubWindow(sub);
        sub->raise();
        return sub->widget();
    }
    if (!LangFileLoaded()) OpenLangFile(session().LangName + QStringLiteral(".ini"));
    QWidget *form = create();
    form->setProperty(kFormClass, className);
    sub = MdiArea->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->showMaximized();
    Button2Click();
    return form;
}

void TMainForm::dockFormToolBar(QMdiSubWindow *activated)
{
    // Null also while the frame itself is inactive: the last active window keeps its bar.
    QMdiSubWindow *active = activated ? activated : MdiArea->currentSubWindow();
    for (QMdiSubWindow *sub : MdiArea->subWindowList()) {
        QToolBar *bar = FormToolBar(sub->widget());
        if (!bar) continue;
        if (sub != active) {
            bar->hide();
            continue;
        }
        if (bar->parentWidget() != this) {
            addToolBar(Qt::TopToolBarArea, bar);
            applyToolbarLayout();
        }
        bar->show();
    }
}

void TMainForm::openToolForm(const QString &className)
{
    openForm(className);
}

void TMainForm::openAllWindows()
{
    for (const QString &className : {kTaskFrm, kAddrBookFrm, kNoteFrm})
        openForm(className);
}

bool TMainForm::closeAllWin()
{
    MdiArea->closeAllSubWindows();
    // Closed windows are deleted later; let them go now, so callers see them gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return MdiArea->subWindowList().isEmpty();
}

// ---- timers ----

void TMainForm::startTimers()
{
    if (m_exitPending) return; // Exit was chosen while start-up still ran
    startWorking();
    Timer1->start();
    if (m_trayAvailable) {
        TrayIcon->show();
        watchTrayWidget();
    } else if (session().HiddenInTray) {
        // Nothing could bring a hidden program back: it starts minimised instead.
        session().HiddenInTray = false;
        showMinimized();
    }
}

void TMainForm::startWorking()
{
    if (m_exitPending) return;
    MailTimer->start();
    if (!m_passRunning) TaskTimer->start();
}

bool TMainForm::timersCanStop()
{
    if (!m_passRunning) return true;
    QApplication::beep();
    return false;
}

bool TMainForm::stopWorking()
{
    // A pass that is running lies below the caller on the stack: waiting for its end would
    // never return, so the caller is told to leave instead.
    if (m_passRunning) return false;
    MailTimer->stop();
    TaskTimer->stop();
    return true;
}

void TMainForm::TaskTimerTimer()
{
    if (m_openFormRunning) return;
    TaskTimer->stop();
    m_passRunning = true;
    const QPointer<QWidget> foreground = QApplication::activeWindow();
    // Only the first tick of a program run is the start-up tick; a regular pass that
    // ends 11.3 s before the hour also sets 1300 ms, so the interval cannot tell.
    const ReminderTick tick = m_startUpTickPending                           ? ReminderTick::StartUp
                              : TaskTimer->interval() >= RegularTickInterval ? ReminderTick::Regular
                                                                             : ReminderTick::BeforeHour;
    m_startUpTickPending = false;
    QString failure;
    try {
        RunReminderPass(tick);
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // Shown while the timer is still off, so a failing pass cannot pile boxes up.
    if (!failure.isEmpty()) ShowMsg(failure);
    m_passRunning = false;
    TaskTimer->setInterval(NextTaskTimerInterval(Clock::now().time()));
    if (!m_exitPending) TaskTimer->start();
    if (foreground && foreground->isVisible() && QApplication::activeWindow() != foreground)
        foreground->activateWindow();
}

void TMainForm::Timer1Timer()
{
    if (m_trayHint->isVisible()) {
        const QPoint moved = QCursor::pos() - m_hintPos;
        if (std::abs(moved.x()) > 5 || std::abs(moved.y()) >= 6) hideTrayHint();
    }
    // Desktops that give the icon no window of its own show their own hint of the text.
    if (TrayIcon->toolTip() != session().TrayTipText) TrayIcon->setToolTip(session().TrayTipText);
    if (Clock::today() != m_panelDate) updateStatusPanels();
}

// ---- commands ----

void TMainForm::runFromTray(const std::function<void()> &command)
{
    if (shownFromTray()) command();
}

void TMainForm::mnSwapUserClick()
{
    if (!timersCanStop()) return;
    if (!SwapUser(userCommandHooks(*this))) mnExitClick(); // nobody signed in: the program ends
}

void TMainForm::mnNewUserClick()
{
    if (timersCanStop()) NewUser(userCommandHooks(*this));
}

void TMainForm::mnOptionClick()
{
    const FormFactory create = RegisteredForm(kSetOptionFrm);
    if (!create) return;
    if (auto *cardView = dynamic_cast<CardViewForm *>(toolForm(kAddrBookFrm))) cardView->btnBackClick();
    if (hasDm()) {
        // The options window reads the definitions as stored: edits in memory are written
        // first, and when they cannot be, they stay and the window does not open.
        for (TGnTbl *definitions : {&dm().UAddrFld, &dm().AddrFld}) {
            if (definitions->Active() && !definitions->loadFailed()) {
                if (Status saved = definitions->SaveTable(); !saved) {
                    ShowFailure(QStringLiteral("SaveFailed"), saved);
                    return;
                }
            }
            (void)definitions->CloseTable(); // just saved, or never read: nothing to write
        }
    }
    const std::unique_ptr<QWidget> options(create());
    ApplyLanguage(options.get());
    if (auto *dialog = qobject_cast<QDialog *>(options.get())) dialog->exec();
    FormActivate();
}

void TMainForm::pmAddCalcClick()
{
    const FormFactory create = RegisteredForm(kTaskItemFrm);
    if (!create || !hasDm()) return;
    for (const QWidget *window : QApplication::topLevelWidgets())
        if (window->property(kFormClass).toString() == kTaskItemFrm) return; // the editor is open already
    if (!shownFromTray()) return;

    TGnTbl &task = dm().Task;
    Status status = task.Active() ? Status() : task.OpenTable();
    if (status) status = task.Append();
    if (!status) {
        ShowMsg(status.message());
        return;
    }
    task.FieldByName(QStringLiteral("TaskDate")).setValue(Clock::now());
    task.FieldByName(QStringLiteral("RmdNeed")).setValue(true);
    task.FieldByName(QStringLiteral("CycNeed")).setValue(false);
    task.FieldByName(QStringLiteral("TaskType")).setValue(1);

    const std::unique_ptr<QWidget> editor(create());
    editor->setProperty(kFormClass, kTaskItemFrm);
    ApplyLanguage(editor.get());
    if (auto *dialog = qobject_cast<QDialog *>(editor.get())) dialog->exec();
    if (const Status saved = task.SaveTable(); !saved) ShowMsg(saved.message());
}

void TMainForm::showHelp(const QString &keyword)
{
    ShowHelpWindow(keyword);
}

// ---- ending ----

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (m_exited) {
        event->accept();
        return;
    }
    // The close box hides the program in the notification area; Exit ends it.
    event->ignore();
    hideToTray();
}

void TMainForm::mnExitClick()
{
    if (m_exitPending) return;
    m_exitPending = true;
    InstanceLock::markClosing();
    StatusPanels[4]->setText(
        GetLangStr(TaskTimer->isActive() ? QStringLiteral("TimerEnabled") : QStringLiteral("TimerDisabled")));
    StatusPanels[4]->show();
    m_exitWait->start();
    continueExit();
}

// Runs every 100 ms from the exit request until no synchronisation and no reminder pass
// runs any more. The wait is a timer rather than a loop, because the pass may be what
// called the request (a message it processes), and a loop here would never let it end.
void TMainForm::continueExit()
{
    if (SynchronisationBusy() || m_passRunning) return;
    m_exitWait->stop();
    session().HiddenInTray = true;
    hide();
    FormClose();
}

void TMainForm::FormClose()
{
    closeAllWin();
    // A dialog still open (start-up's tip of the day, a prompt) would keep its own loop,
    // and the program, running after Exit.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible()) dialog->reject();
    MailTimer->stop();
    TaskTimer->stop();
    Timer1->stop();
    tmrhint->stop();
    tmrhide->stop();
    TrayAniTimer->stop();
    hideTrayHint();
    if (hasDm()) {
        // What fails to save here is saved again, and reported, when the data module closes.
        Tdm &d = dm();
        for (TGnTbl *table : {&d.Users, &d.User, &d.AddrBook, &d.AddrFld})
            if (table->Active()) (void)table->SaveTable(); // saved again, and reported, at the close
        for (TGnTbl *table : {&d.MailLog, &d.MailQryLog})
            if (table->Active())
                logIfFailed(logApp, table->CloseTable(), QStringLiteral("closing %1").arg(table->name()));
    }
    TrayIcon->hide();
    m_exited = true;
    Q_EMIT exited();
}

void installMainWindowHooks(StartUpHooks &hooks)
{
    hooks.createMainWindow = [] {
        auto *form = new TMainForm;
        QObject::connect(form, &TMainForm::exited, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return form;
    };
    hooks.startTimers = [] {
        if (auto *form = qobject_cast<TMainForm *>(MainWindow())) form->startTimers();
    };
    hooks.buildAddressBook = [] { RunRegisteredCommand(QStringLiteral("CreateAddrBookFromUAddrFld")); };
    hooks.mainWindowExited = [] {
        const auto *form = qobject_cast<TMainForm *>(MainWindow());
        return form && form->hasExited();
    };
}

} // namespace tessarin
