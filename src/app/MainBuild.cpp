// TMainForm built: its actions, menus, toolbar, status bar and timers. What they do lives
// in MAIN.cpp (the window and its commands) and MainTray.cpp (the notification area).
#include "app/MAIN.h"

#include "app/About.h"
#include "app/HelpWindow.h"
#include "app/MainTables.h"
#include "app/UserCommands.h"
#include "platform/Autostart.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/Settings.h"
#include "ui/FormRegistry.h"
#include "ui/LanguageChoice.h"
#include "ui/MainServices.h"
#include "ui/ProgramIcon.h"
#include "ui/TipOfDay.h"
#include "ui/Translate.h"

#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace tessarin
{

using namespace mainform;

// Builds the window in a fixed order. createMenus, createToolbar and applyIcons look actions up by
// name through action(), so createActions and createEditActions come first. The option actions
// exist before loadOptions runs. The window becomes the program's MainServices only once
// everything it hands out exists.
TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // The program lives on in the notification area when its last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    // Read once here; tests override it afterwards through setTrayAvailable.
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    // Argument 0 is the program itself, so any size above 1 means at least one real argument.
    StartedWithArguments = QCoreApplication::arguments().size() > 1;

    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(MdiArea);
    // Every activation of a tool window swaps which form toolbar shows in the dock.
    connect(MdiArea, &QMdiArea::subWindowActivated, this, &TMainForm::dockFormToolBar);
    WeekDays = new QListWidget(this);
    WeekDays->setObjectName(QStringLiteral("WeekDays"));
    WeekDays->addItems(kWeekDayNames);
    WeekDays->hide();

    // Each later step finds its actions through m_actions, so the actions must be created before
    // the menus, toolbar and icons.
    createActions();
    createEditActions();
    applyIcons();
    createMenus();
    createToolbar();
    createStatusBar();
    createTimers();
    createTray();
    loadOptions();
    applyMenuLook();

    // Takes the language from the system settings, falling back to the session's current name,
    // then opens "<name>.ini".
    session().LangName = GetSysStr(QStringLiteral("language"), session().LangName);
    OpenLangFile(session().LangName + QStringLiteral(".ini"));
    // Undone in the destructor, so the services never point at a destroyed window.
    InstallMainServices(this);
    // The first hook closes every tool window and writes the option ticks; the second re-shows the
    // window, redraws the status panels and moves the help to the language.
    setMainWindowLanguageHooks({[this] {
                                    closeAllWin();
                                    saveOptions();
                                },
                                [this] {
                                    FormShow();
                                    updateStatusPanels();
                                    FollowLanguageInHelp();
                                }});
    // Commands come alive as their modules register, also after the window exists.
    setRegistrationObserver([this] { applyCommandAvailability(); });
    Button2Click();
    setGeometryForScreen();
}

// Unregisters in the reverse order of the constructor, so no observer, service call or language
// hook reaches the window while it is being torn down.
TMainForm::~TMainForm()
{
    setRegistrationObserver({});
    InstallMainServices(nullptr);
    setMainWindowLanguageHooks({});
}

// The name serves as the action's first text, its object name and its key in m_actions, so
// action(name) finds it. A repeated name replaces the earlier entry in the hash. An empty handler
// connects nothing, so triggering that action does nothing.
QAction *TMainForm::newAction(const char *name, const QKeySequence &shortcut, std::function<void()> handler)
{
    auto *act = new QAction(QString::fromLatin1(name), this);
    act->setObjectName(QString::fromLatin1(name));
    act->setShortcut(shortcut);
    // With the window as context, the handler is dropped when the window goes.
    if (handler) connect(act, &QAction::triggered, this, std::move(handler));
    // Shortcuts work while the window shows, whether or not a menu or button holds the action.
    QWidget::addAction(act);
    m_actions.insert(act->objectName(), act);
    return act;
}

// Every option writes all the ticks at once whenever any of them changes.
QAction *TMainForm::newOption(const char *name, bool checkedAtFirst)
{
    QAction *act = newAction(name, {}, {});
    act->setCheckable(true);
    act->setChecked(checkedAtFirst);
    // Connected after the first setChecked, so giving the default tick writes nothing.
    connect(act, &QAction::toggled, this, [this] { saveOptions(); });
    return act;
}

// The command lambda runs the registered command that has the action's own name, so the two names
// must match for the command to run.
void TMainForm::createActions()
{
    // Qt's key codes for the capital letters equal their character codes, so alt('W') is Alt+W.
    const auto alt = [](char key) { return QKeySequence(Qt::ALT | Qt::Key(key)); };
    const auto command = [](const char *name) {
        return [name] { RunRegisteredCommand(QString::fromLatin1(name)); };
    };
    const auto tool = [this](const QString &className) {
        return [this, className] { openToolForm(className); };
    };

    newAction("mnSwapUser", alt('W'), [this] { mnSwapUserClick(); });
    newAction("mnModiPass", {}, [] { ModifyPassword(); });
    newAction("mnNewUser", {}, [this] { mnNewUserClick(); });
    newAction("mnBackDB", alt('B'), command("mnBackDB"));
    newAction("mnRestoreDB", {}, command("mnRestoreDB"));
    newAction("mnExit", alt('X'), [this] { mnExitClick(); });

    auto *look = new QActionGroup(this);
    // The group is exclusive, so exactly one of the two menu looks stays ticked; the standard look
    // is ticked at start.
    for (const char *name : {"StdStyleActn", "XPStyleActn"}) {
        QAction *act = newAction(name, {}, [this] { applyMenuLook(); });
        act->setCheckable(true);
        look->addAction(act);
    }
    action(QStringLiteral("StdStyleActn"))->setChecked(true);
    // An independent toggle, on at start; like the two looks, it re-applies the menu look when
    // triggered.
    QAction *shadow = newAction("ShadowActn", {}, [this] { applyMenuLook(); });
    shadow->setCheckable(true);
    shadow->setChecked(true);

    newAction("Action1", {}, [this] { closeAllWin(); });
    newAction("Action2", {}, [this] { openAllWindows(); });
    newAction("btnComtel", {}, tool(kComTelFrm));
    newAction("btnZipcode", {}, tool(kZipCodeFrm));
    newAction("mnUpdateOut", {}, command("mnUpdateOut"));
    newAction("mnUpdateIn", {}, command("mnUpdateIn"));
    newAction("mnDavSync", {}, command("mnDavSync"));
    newAction("mnDavAccount", {}, command("mnDavAccount"));
    newAction("mnDavLog", {}, command("mnDavLog"));
    // The tick mirrors the desktop's autostart entry as it is now, not a saved option.
    QAction *autostart = newAction("mnAutoStart", {}, [this] { mnAutoStartClick(); });
    autostart->setCheckable(true);
    autostart->setChecked(Autostart::enabled());

    for (const Option &option : kOptions)
        newOption(option.name, option.checkedAtFirst);
    // Both are among kOptions created just above, so action() finds them here; each toggle lays
    // the toolbar out again besides saving.
    for (const char *name : {"mnShowCaption", "mnShowGraph"})
        connect(action(QString::fromLatin1(name)), &QAction::toggled, this, [this] { applyToolbarLayout(); });

    // The language names stay in their own language: "out" keeps the translation off them.
    const std::pair<const char *, QString> languages[] = {
        {"outEnglish", QStringLiteral("English")},
        {"outSimplified", QStringLiteral("中文(中国)")},
        {"outTraditional", QStringLiteral("中文(繁體)")},
    };
    // Exclusive, with none ticked here. Each action carries its language name as data for whoever
    // ticks the current one.
    auto *languageGroup = new QActionGroup(this);
    for (const auto &[name, language] : languages) {
        QAction *act = newAction(name, {}, [language] { ApplyLanguageChoice(language); });
        act->setCheckable(true);
        act->setData(language);
        languageGroup->addAction(act);
    }
    // Replaces the name-as-text that newAction gave these three actions.
    action(QStringLiteral("outEnglish"))->setText(QStringLiteral("&English"));
    action(QStringLiteral("outSimplified"))->setText(QStringLiteral("中文(中国)"));
    action(QStringLiteral("outTraditional"))->setText(QStringLiteral("中文(繁體)"));
    newAction("mnOption", {}, [this] { mnOptionClick(); });

    newAction("mnContent", QKeySequence::HelpContents, [] { ShowHelpContents(); });
    newAction("mnKeyWord", {}, [] { ShowHelpIndex(); });
    newAction("mnFullText", {}, [] { ShowHelpSearch(); });
    newAction("mnTipOfDay", {}, [this] { ShowTipOfDay(this); });
    newAction("mnAbout", {}, [] { ShowAboutBox(); });

    // The accounts, stock, mail and favourites modules are not part of the program: their
    // commands are present and open nothing.
    newAction("btnTask", alt('T'), tool(kTaskFrm));
    newAction("btnAddrBook", alt('A'), tool(kAddrBookFrm));
    newAction("btnNoteBook", alt('N'), tool(kNoteFrm));
    // Created with no handler, so the button and shortcut exist but trigger nothing.
    newAction("btnAccount", alt('I'), {});
    newAction("btnStock", {}, {});
    newAction("btnEmail", alt('M'), {});
    newAction("btnFavorite", {}, {});

    // Same path as clicking the notification icon.
    newAction("pmOpenClose", {}, [this] { TrayIconClick(); });
    newAction("pmEmail", {}, {});
    newAction("pmAboutPIM", {}, [] { ShowAboutBox(); });
    newAction("pmAddCalc", {}, [this] { pmAddCalcClick(); });
    newAction("pmAddNote", {}, [this] { runFromTray([this] { openToolForm(kNoteFrm); }); });
    newAction("pmNewMail", {}, {});
    // Still added to the tray menu, but invisible there.
    newAction("pmNewMemo", {}, {})->setVisible(false);
    newAction("pmGoCalc", {}, [this] { runFromTray([this] { openToolForm(kTaskFrm); }); });
    newAction("pmSwap", {}, [this] { mnSwapUserClick(); });
    newAction("pmSeekCard", {}, [this] { runFromTray([this] { openToolForm(kAddrBookFrm); }); });
    newAction("pmPrompt", {},
              [this] { runFromTray([] { RunRegisteredCommand(QStringLiteral("pmPrompt")); }); });
    newAction("pmExit", {}, [this] { mnExitClick(); });
}

// Each menu's title starts as its object name. In the name lists, "-" stands for a separator.
void TMainForm::createMenus()
{
    MainBar = new QMenuBar(this);
    MainBar->setObjectName(QStringLiteral("MainBar"));
    setMenuBar(MainBar);
    const auto fill = [this](QMenu *menu, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (qstrcmp(name, "-") == 0)
                menu->addSeparator();
            else
                menu->addAction(action(QString::fromLatin1(name)));
        }
    };
    const auto menu = [this](const char *name, QWidget *parent) {
        auto *m = new QMenu(QString::fromLatin1(name), parent);
        m->setObjectName(QString::fromLatin1(name));
        // Lets the hints that applyCommandAvailability gives disabled commands show as tooltips.
        m->setToolTipsVisible(true); // a disabled command says why
        return m;
    };

    QMenu *file = menu("mnFile", MainBar);
    fill(file, {"mnSwapUser", "mnModiPass", "mnNewUser", "-", "mnBackDB", "mnRestoreDB", "-", "mnExit"});
    QMenu *view = menu("mnView", MainBar);
    fill(view, {"StdStyleActn", "XPStyleActn", "ShadowActn", "-", "mnShowCaption"});
    QMenu *other = menu("mnOther", MainBar);
    fill(other, {"Action1", "Action2", "-", "btnComtel", "btnZipcode", "-", "mnUpdateOut", "mnUpdateIn", "-",
                 "mnDavSync", "mnDavAccount", "mnDavLog"});
    QMenu *settings = menu("mnSetting", MainBar);
    fill(settings, {"mnRestoreLogin", "mnBootLogin", "mnAutoStart", "mnUseInnerMail", "mnTaskSound",
                    "mnMailSound", "mnHourSound", "-"});
    // Placed in the settings menu after its separator and before mnOption.
    QMenu *language = menu("mnLanguage", settings);
    fill(language, {"outEnglish", "outSimplified", "outTraditional"});
    settings->addMenu(language);
    fill(settings, {"mnOption"});
    QMenu *help = menu("mnHelp", MainBar);
    fill(help, {"mnContent", "mnKeyWord", "mnFullText", "-", "mnTipOfDay", "mnAbout"});
    for (QMenu *m : {file, view, other, settings, help})
        MainBar->addMenu(m);

    // Parented to the window but kept out of the menu bar; TrayPopPopup runs each time just before
    // it opens.
    TrayPop = menu("TrayPop", this);
    fill(TrayPop, {"pmOpenClose", "-", "pmEmail", "pmAboutPIM", "-", "pmAddCalc", "pmAddNote", "pmNewMail",
                   "pmNewMemo", "pmGoCalc", "pmSwap", "-", "pmSeekCard", "pmPrompt", "-", "pmExit"});
    connect(TrayPop, &QMenu::aboutToShow, this, &TMainForm::TrayPopPopup);
}

// Buttons follow kToolbar order. The six with a setting go into m_toolbarSlots in that order; the
// one without is hidden for good.
void TMainForm::createToolbar()
{
    TBToolbar1 = new QToolBar(this);
    TBToolbar1->setObjectName(QStringLiteral("TBToolbar1"));
    TBToolbar1->setMovable(false);
    TBToolbar1->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, TBToolbar1);
    for (const ToolbarButton &entry : kToolbar) {
        auto *button = new QToolButton(TBToolbar1);
        button->setObjectName(QString::fromLatin1(entry.button));
        // The button shows the action's icon and text and triggers it, so enabling or disabling
        // the action updates the button.
        button->setDefaultAction(action(QString::fromLatin1(entry.action)));
        // The toolbar passes its layout on to the buttons it makes itself, not to these.
        connect(TBToolbar1, &QToolBar::toolButtonStyleChanged, button, &QToolButton::setToolButtonStyle);
        connect(TBToolbar1, &QToolBar::iconSizeChanged, button, &QToolButton::setIconSize);
        // Matches the current size once; later changes arrive through the signal above.
        button->setIconSize(TBToolbar1->iconSize());
        // Visibility inside a toolbar is switched through the action addWidget returns, not
        // through the button itself, so that action is what gets kept or hidden.
        QAction *place = TBToolbar1->addWidget(button);
        if (entry.setting)
            m_toolbarSlots.append(place);
        else
            place->setVisible(false);
    }
}

// Six panels. Panel 0 stretches with a 60-pixel floor, so kPanelWidths[0] is not used; the others
// take the fixed widths 100, 75, 75, 95 and 50.
void TMainForm::createStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    setStatusBar(StatusBar);
    for (int i = 0; i < int(StatusPanels.size()); ++i) {
        auto *panel = new QLabel(StatusBar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The first panel takes what the others leave, so the window can still be made narrower.
        if (i == 0)
            panel->setMinimumWidth(kPanelMinimum);
        else
            panel->setFixedWidth(kPanelWidths[i]);
        // Panels 2, 3 and 4 centre their text.
        if (i >= 2 && i <= 4) panel->setAlignment(Qt::AlignCenter);
        StatusBar->addWidget(panel, i == 0 ? 1 : 0);
        StatusPanels[i] = panel;
    }
    // The progress bar lives inside panel 1, filling it through a layout with 1-pixel margins.
    ProgressBar1 = new QProgressBar(StatusPanels[1]);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    auto *inPanel = new QHBoxLayout(StatusPanels[1]);
    inPanel->setContentsMargins(1, 1, 1, 1);
    inPanel->addWidget(ProgressBar1);
    ProgressBar1->hide(); // shown only while something runs
}

// Creates the timers without starting any; startTimers does that at the end of sign-in.
void TMainForm::createTimers()
{
    const auto timer = [this](const char *name, int interval, void (TMainForm::*tick)()) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        connect(t, &QTimer::timeout, this, tick);
        return t;
    };
    // The first pass comes 1300 ms after start; later intervals are set elsewhere.
    TaskTimer = timer("TaskTimer", StartUpTickInterval, &TMainForm::TaskTimerTimer);
    // Nothing is connected to its timeout.
    MailTimer = new QTimer(this); // the mail module is not part of the program: its ticks do nothing
    MailTimer->setObjectName(QStringLiteral("MailTimer"));
    MailTimer->setInterval(18000);
    Timer1 = timer("Timer1", 100, &TMainForm::Timer1Timer);
    // The hint timers use the style's tooltip wake-up and fall-asleep delays, so the tray hint
    // behaves like a tooltip.
    tmrhint = timer("tmrhint", style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), &TMainForm::tmrhintTimer);
    tmrhide =
        timer("tmrhide", style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay), &TMainForm::tmrhideTimer);
    // Each 500-ms tick advances the notification icon by one frame.
    TrayAniTimer = timer("TrayAniTimer", 500, &TMainForm::nextTrayFrame);
    // While an exit waits, continueExit is polled every 100 ms.
    m_exitWait = timer("ExitWait", 100, &TMainForm::continueExit);
}

// Entries whose action does not exist are skipped. An entry with no theme name gets an empty one,
// so only the bundled drawing can serve.
void TMainForm::applyIcons()
{
    for (const ActionIcon &entry : kActionIcons)
        if (QAction *act = action(QString::fromLatin1(entry.action)))
            act->setIcon(ProgramIcon(QString::fromLatin1(entry.theme), QString::fromLatin1(entry.bundled)));
}

} // namespace tessarin
