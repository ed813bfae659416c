// The main window as the user and the other modules meet it: one tool window per class,
// the close box and Exit, the notification icon and its restore password, the icon's
// signals, the toolbar options and settings across restarts, the status panels, the busy
// protocol of the reminder timer and an exit that waits for a running pass.
#include "UserFixture.h"

#include "app/MAIN.h"
#include "app/Password.h"
#include "app/UserDb.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "ui/CardViewForm.h"
#include "ui/FormRegistry.h"
#include "ui/FormToolBar.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

using namespace tessarin;

namespace
{

// A tool window with a card view, counting the calls that send it back to its grid.
class CardView : public QWidget, public CardViewForm
{
public:
    // Counts calls to btnBackClick; optionsKeepDefinitionEditsThatCannotBeSaved expects exactly
    // one call after Options is chosen with this window open.
    int backClicks = 0;
    void btnBackClick() override { ++backClicks; }
};

// A tool window of a test class, counting how often one was made.
int g_created = 0;
// Factory registered as "TTestFrm" in init; each call raises g_created, so a test can tell a newly
// built tool window from one that was brought forward again.
QWidget *newTestForm()
{
    ++g_created;
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("TestFrm"));
    return form;
}

// Gathers the object names of the named tool buttons that would be visible within TBToolbar1.
// Unnamed buttons are left out, and the sort lets a test compare against a fixed sorted list
// whatever the toolbar's order.
QStringList toolButtonsShown(TMainForm &form)
{
    QStringList shown;
    for (QToolButton *button : form.TBToolbar1->findChildren<QToolButton *>())
        if (!button->objectName().isEmpty() && button->isVisibleTo(form.TBToolbar1))
            shown << button->objectName();
    // Sorted so that comparisons hold whatever order findChildren returns.
    shown.sort();
    return shown;
}

} // namespace

// Each private slot is one test, run between init and cleanup, so every test starts with a fresh
// fixture, a fresh registry and a fresh main window.
class TestMainWindow : public QObject
{
    Q_OBJECT
private:
    // Fixture for the signed-in user, session, program folder and recorded messages and tones;
    // cleanup destroys it last, after the window.
    std::unique_ptr<test::UserFixture> f;
    // Window under test; newForm replaces it to simulate a restart of the main window.
    std::unique_ptr<TMainForm> form;

    // Destroys the old window before building the new one, so two main windows never exist at
    // once.
    void newForm()
    {
        form.reset();
        form = std::make_unique<TMainForm>();
        // Forced on so the close box hides to the notification area;
        // closeBoxMinimisesWithoutNotificationArea turns it off to test the other path.
        form->setTrayAvailable(true);
        form->StartedWithArguments = false; // whatever arguments the test program was given
    }

private Q_SLOTS:
    // The fixture comes first, then the counter is cleared and TTestFrm registered, then the
    // window is built with that registration already in place.
    void init()
    {
        f = std::make_unique<test::UserFixture>();
        g_created = 0;
        RegisterForm(QStringLiteral("TTestFrm"), newTestForm);
        newForm();
    }
    // Teardown runs in reverse: window, registrations, fixed clock, then the fixture the window
    // depended on.
    void cleanup()
    {
        form.reset();
        ClearRegistrations();
        // Undoes any Clock::set made by a test so later tests read the real time.
        Clock::reset();
        f.reset();
    }

    // One tool window per class: a second open brings the existing window forward instead of
    // building another.
    void toolWindowOpensOnceAndComesForward()
    {
        form->show();
        // openForm refuses to open anything until startTimers has run, and returns null in that
        // case.
        QVERIFY2(!form->openForm("TTestFrm"), "no window while the timers are stopped");
        form->startTimers();

        QWidget *first = form->openForm("TTestFrm");
        QVERIFY(first);
        // A newly opened tool window is shown maximised inside the MDI area.
        QMdiSubWindow *sub = form->MdiArea->subWindowList().value(0);
        QVERIFY(sub && sub->isMaximized());
        // Minimised here so the second openForm has to restore it as well as activate it.
        sub->showMinimized();
        // The same widget comes back, the factory is not called again, and there is still only one
        // sub-window.
        QCOMPARE(form->openForm("TTestFrm"), first);
        QCOMPARE(g_created, 1);
        QCOMPARE(form->MdiArea->subWindowList().size(), 1);
        QVERIFY(!sub->isMinimized());
        QCOMPARE(form->MdiArea->activeSubWindow(), sub);

        // A class name with no registration gives null rather than an empty window.
        QVERIFY(!form->openForm("TNoSuchFrm"));
        // closeAllWin reports success and removes every sub-window, so the next open calls the
        // factory again and g_created reaches 2.
        QVERIFY(form->closeAllWin());
        QVERIFY(form->MdiArea->subWindowList().isEmpty());
        QVERIFY(form->openForm("TTestFrm"));
        QCOMPARE(g_created, 2);
    }

    // The active tool window's toolbar sits in the frame's dock; another's is hidden; the
    // bar goes with its window.
    void toolWindowToolbarFollowsTheActiveWindow()
    {
        // Returns a factory per name; each builds a widget whose toolbar is attached with
        // SetFormToolBar and named so it can be told apart.
        const auto withBar = [](const char *name) {
            return [name] {
                auto *window = new QWidget;
                auto *bar = new QToolBar(window);
                bar->setObjectName(QLatin1String(name));
                SetFormToolBar(window, bar);
                return window;
            };
        };
        RegisterForm(QStringLiteral("TOneFrm"), withBar("OneBar"));
        RegisterForm(QStringLiteral("TTwoFrm"), withBar("TwoBar"));
        form->show();
        form->startTimers();
        QWidget *one = form->openForm("TOneFrm");
        // Held in a QPointer so the last check can see that the bar was deleted with its window.
        QPointer<QToolBar> oneBar = FormToolBar(one);
        // The tool window's bar is reparented to the main window, that is, moved into its dock.
        QCOMPARE(oneBar->parentWidget(), form.get());
        QVERIFY(oneBar->isVisibleTo(form.get()));
        QWidget *two = form->openForm("TTwoFrm");
        QToolBar *twoBar = FormToolBar(two);
        // Opening a second window shows its bar and hides the first one's.
        QVERIFY(twoBar->isVisibleTo(form.get()) && !oneBar->isVisibleTo(form.get()));
        // Reopening the first window returns the same widget and swaps the bars back.
        QCOMPARE(form->openForm("TOneFrm"), one);
        QVERIFY(oneBar->isVisibleTo(form.get()) && !twoBar->isVisibleTo(form.get()));
        QVERIFY(form->closeAllWin());
        // Deletion is deferred, so the posted DeferredDelete events are delivered here before the
        // guarded pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!oneBar);
    }

    // A factory that calls openForm while it runs gets null; the nested open is refused, not
    // queued.
    void openFormDoesNotRunInsideItself()
    {
        // Sentinel value that is never dereferenced; it only shows that the inner call ran and
        // returned null.
        QWidget *inner = reinterpret_cast<QWidget *>(1);
        RegisterForm(QStringLiteral("TOuterFrm"), [&] {
            inner = form->openForm("TTestFrm");
            return new QWidget;
        });
        form->startTimers();
        // The outer open succeeds, the nested call returned null, and the TTestFrm factory never
        // ran.
        QVERIFY(form->openForm("TOuterFrm"));
        QCOMPARE(inner, nullptr);
        QCOMPARE(g_created, 0);
    }

    // With a notification area the close box only hides the window; Exit from the menu is what
    // ends the program.
    void closeBoxHidesAndExitEnds()
    {
        QSignalSpy exited(form.get(), &TMainForm::exited);
        form->show();
        form->startTimers();
        // Closing hides the window, marks the session HiddenInTray, does not exit, and leaves the
        // reminder timer running.
        form->close();
        QVERIFY(!form->isVisible());
        QVERIFY(session().HiddenInTray);
        QVERIFY(!form->hasExited());
        QVERIFY(form->TaskTimer->isActive());

        // pmExit ends the program: hasExited turns true, exited is emitted exactly once, and both
        // timers stop.
        form->action("pmExit")->trigger();
        QVERIFY(form->hasExited());
        QCOMPARE(exited.size(), 1);
        QVERIFY(!form->TaskTimer->isActive());
        QVERIFY(!form->MailTimer->isActive());
        // After the exit a close really closes, and the window stays hidden.
        form->close();
        QVERIFY(!form->isVisible());
    }

    // Without a notification area the close box minimises instead: the window stays visible, is
    // not marked hidden in the tray, and does not exit.
    void closeBoxMinimisesWithoutNotificationArea()
    {
        form->setTrayAvailable(false);
        form->show();
        form->close();
        QVERIFY(form->isVisible());
        QVERIFY(form->isMinimized());
        QVERIFY(!session().HiddenInTray);
        QVERIFY(!form->hasExited());
    }

    // While the restore-password prompt is open, further restore requests bring that prompt
    // forward rather than opening a second one.
    void trayClickWhileRestorePromptIsOpenOnlyRaisesIt()
    {
        f->addUser(QStringLiteral("Tom"), QStringLiteral("secret"));
        // With mnRestoreLogin ticked, restoring from the notification area asks for the signed-in
        // user's password.
        form->action("mnRestoreLogin")->setChecked(true);
        form->show();
        // From the visible state, a tray click hides the window to the notification area.
        form->TrayIconClick();
        QVERIFY(session().HiddenInTray);
        QVERIFY(!form->isVisible());

        int prompts = 0;
        // The first callback handles the modal dialog that the second callback's action opens.
        test::answeringModal(
            [&](QDialog *dialog) {
                QCOMPARE(restorePasswordPrompt(), dialog);
                // A second tray click and the pmOpenClose command, both made while the prompt is
                // open, must not add another TPasswordDlg; prompts counts the visible ones and
                // must end at 1.
                form->TrayIconClick();
                form->action("pmOpenClose")->trigger();
                for (QWidget *window : QApplication::topLevelWidgets())
                    prompts += qobject_cast<TPasswordDlg *>(window) && window->isVisible();
                // A wrong password leaves the window hidden and the session still marked
                // HiddenInTray.
                test::typeText(restorePasswordPrompt()->Password, QStringLiteral("wrong"));
                restorePasswordPrompt()->btnOK->click();
            },
            [&] {
                form->TrayIconClick();
                return 0;
            });
        QCOMPARE(prompts, 1);
        QVERIFY(session().HiddenInTray);
        QVERIFY(!form->isVisible());

        test::answeringModal(
            [](QDialog *) {
                // The upper-case entry is accepted for the password stored in lower case, and the
                // window comes back.
                test::typeText(restorePasswordPrompt()->Password, QStringLiteral("SECRET"));
                restorePasswordPrompt()->btnOK->click();
            },
            [&] {
                form->TrayIconClick();
                return 0;
            });
        QVERIFY(!session().HiddenInTray);
        QVERIFY(form->isVisible());
    }

    // Each row gives the signals switched on, an icon file to delete first, the frames expected
    // after the base icon, and how many alarm tone sets should play.
    void traySignalsChooseTheIcons_data()
    {
        QTest::addColumn<QStringList>("signals");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<int>("toneSets");
        // Frames are expected in the order task, then mail, then stock, whatever order the signals
        // were switched on.
        const QStringList task{"task.svg"};
        const QStringList mail{"mail1.svg", "mail2.svg", "mail3.svg"};
        QTest::newRow("nothing to signal") << QStringList() << "" << QStringList() << 0;
        QTest::newRow("task") << QStringList{"task"} << "" << task << 1;
        // Stock adds a frame but no tones, even though both sound options are ticked.
        QTest::newRow("stock, silent") << QStringList{"stock"} << "" << QStringList{"stock.svg"} << 0;
        QTest::newRow("task and mail") << QStringList{"task", "mail"} << "" << task + mail << 2;
        QTest::newRow("all three") << QStringList{"task", "mail", "stock"} << ""
                                   << task + mail + QStringList{"stock.svg"} << 3;
        // A deleted mail frame is simply skipped; the remaining frames still animate and the tones
        // still play once.
        QTest::newRow("a mail icon missing")
            << QStringList{"mail"} << "mail2.svg" << QStringList{"mail1.svg", "mail3.svg"} << 1;
        // A signal name that is not known adds no frame and plays nothing.
        QTest::newRow("unknown signal") << QStringList{"fax"} << "" << QStringList() << 0;
    }
    void traySignalsChooseTheIcons()
    {
        QFETCH(QStringList, signals);
        QFETCH(QString, missing);
        QFETCH(QStringList, frames);
        QFETCH(int, toneSets);
        // The frame file is removed from the program folder's res directory, and the removal must
        // succeed for the row to mean anything.
        if (!missing.isEmpty()) QVERIFY(QFile::remove(appPath() + "res/" + missing));
        // Both sound options are ticked so that task and mail signals make sound.
        form->action("mnTaskSound")->setChecked(true);
        form->action("mnMailSound")->setChecked(true);

        for (const QString &signal : signals)
            form->showTrayAni(signal, true);
        // The base icon is always the first frame, and animation runs only with more than one
        // frame; "task and mail", for example, gives 1 + 1 + 3 = 5 frames.
        QStringList expected{appPath() + "res/tessarin.svg"};
        for (const QString &frame : frames)
            expected << appPath() + "res/" + frame;
        QCOMPARE(form->trayFrames(), expected);
        QCOMPARE(form->trayAnimating(), expected.size() > 1);
        // Each sounding signal is expected to add these four tones to the fixture's record, so
        // toneSets copies of them are appended.
        const QList<Tone> alarm{{55, 180}, {105, 180}, {150, 180}, {250, 180}};
        QList<Tone> tones;
        for (int i = 0; i < toneSets; ++i)
            tones << alarm;
        QCOMPARE(f->tones, tones);

        // Switching every signal off again leaves only the base icon and stops the animation.
        for (const QString &signal : signals)
            form->showTrayAni(signal, false);
        QCOMPARE(form->trayFrames().size(), 1);
        QVERIFY(!form->trayAnimating());
    }

    // Restoring the window from the notification area also clears any pending task and mail
    // signals.
    void restoringClearsTheSignals()
    {
        form->show();
        form->TrayIconClick();
        form->showTrayAni("task", true);
        form->showTrayAni("mail", true);
        form->TrayIconClick();
        QVERIFY(form->isVisible());
        QCOMPARE(form->trayFrames().size(), 1);
        QVERIFY(!form->trayAnimating());
    }

    // A command does something or says why not: one whose window or command is not
    // registered yet is disabled with a hint, and comes alive when its module registers.
    void commandsFollowWhatIsRegistered()
    {
        QAction *task = form->action("btnTask");
        QAction *backup = form->action("mnBackDB");
        QAction *mail = form->action("btnEmail");
        // At the start nothing for these commands is registered, so all three are disabled; the
        // two hint texts differ so the user can tell "later" from "not in this edition".
        QVERIFY(!task->isEnabled() && !backup->isEnabled() && !mail->isEnabled());
        QCOMPARE(task->toolTip(), f->lang("NotAvailableYet"));
        QCOMPARE(backup->toolTip(), f->lang("NotAvailableYet"));
        QCOMPARE(mail->toolTip(), f->lang("NotInEdition"));
        QVERIFY(f->lang("NotAvailableYet") != f->lang("NotInEdition"));

        // Registrations made after the window was built take effect at once, without rebuilding
        // the window.
        RegisterForm(QStringLiteral("TTaskFrm"), newTestForm);
        RegisterCommand(QStringLiteral("mnBackDB"), [] {});
        QVERIFY(task->isEnabled() && backup->isEnabled());
        QVERIFY(task->toolTip() != f->lang("NotAvailableYet"));
        QVERIFY(form->action("pmGoCalc")->isEnabled());
        // The mail command stays disabled with its own hint, since registering the other two does
        // not affect it.
        QVERIFY(!mail->isEnabled());
        QVERIFY2(form->action("mnExit")->isEnabled() && form->action("mnTipOfDay")->isEnabled(),
                 "the program's own commands are always there");
        // The task button keeps a non-null icon.
        QVERIFY(!form->action("btnTask")->icon().isNull());
    }

    // Cut, copy, paste, select all, undo, find and find next act on the focused editor.
    void editingActionsActOnTheFocusedEditor()
    {
        // Exposed first so the editors inside the tool window can take keyboard focus.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->startTimers();
        auto *page = new QWidget;
        auto *line = new QLineEdit(QStringLiteral("alpha"), page);
        auto *text = new QTextEdit(page);
        text->setPlainText(QStringLiteral("one two one"));
        // The factory returns the page built above so the test keeps pointers to its editors.
        RegisterForm(QStringLiteral("TEditFrm"), [page] { return page; });
        QVERIFY(form->openForm(QStringLiteral("TEditFrm")));
        // The frame must be the active window for setFocus to give the line edit focus.
        form->activateWindow();

        line->setFocus();
        QTRY_VERIFY(line->hasFocus());
        // Select all, cut and undo act on the line edit: the text is emptied and then restored.
        form->action("EditSelectAll1")->trigger();
        QCOMPARE(line->selectedText(), QStringLiteral("alpha"));
        form->action("EditCut1")->trigger();
        QCOMPARE(line->text(), QString());
        form->action("EditUndo1")->trigger();
        QCOMPARE(line->text(), QStringLiteral("alpha"));
        // Copying "al", moving to the end and pasting gives "alphaal".
        line->setSelection(0, 2);
        form->action("EditCopy1")->trigger();
        line->end(false);
        form->action("EditPaste1")->trigger();
        QCOMPARE(line->text(), QStringLiteral("alphaal"));
        QCOMPARE(form->action("EditCopy1")->shortcut(), QKeySequence(QKeySequence::Copy));
        QCOMPARE(form->action("SearchFind1")->shortcut(), QKeySequence(QKeySequence::Find));

        text->setFocus();
        QTRY_VERIFY(text->hasFocus());
        // In "one two one" the first match starts at 0, find next moves to the second "one" at 8,
        // and a further find next wraps round to 0.
        QVERIFY(form->findInFocusedEditor(QStringLiteral("one")));
        QCOMPARE(text->textCursor().selectionStart(), 0);
        form->action("SearchFindNext1")->trigger();
        QCOMPARE(text->textCursor().selectionStart(), 8);
        form->action("SearchFindNext1")->trigger();
        QCOMPARE(text->textCursor().selectionStart(), 0); // from the start again
        // A word that does not occur reports false.
        QVERIFY(!form->findInFocusedEditor(QStringLiteral("three")));
    }

    void viewAndLanguageMenus()
    {
        // The Simplified Chinese item is ticked exactly when the session's language is Simplified
        // Chinese.
        QCOMPARE(form->action("outSimplified")->isChecked(), session().LangName == "中文(中国)");
        // The language items are exclusive: choosing English unticks both Chinese items.
        form->action("outEnglish")->trigger();
        QVERIFY(form->action("outEnglish")->isChecked());
        QVERIFY(!form->action("outSimplified")->isChecked() && !form->action("outTraditional")->isChecked());
        // One program name in the title, and no build number 0 after the version.
        const QString title = form->windowTitle();
        // The program name must appear exactly once in the title.
        QCOMPARE(title.count(f->lang("SoftName")), 1);
        QVERIFY2(!title.contains(QStringLiteral("第0版")) && !title.contains(QStringLiteral("build 0")),
                 qPrintable(title));

        // The standard look uses no style sheet; the XP look sets one non-empty sheet on both the
        // main bar and the File menu.
        QVERIFY(form->MainBar->styleSheet().isEmpty());
        form->action("XPStyleActn")->trigger();
        QVERIFY2(!form->MainBar->styleSheet().isEmpty(), "the XP look differs from the standard one");
        QCOMPARE(form->findChild<QMenu *>("mnFile")->styleSheet(), form->MainBar->styleSheet());
        form->action("StdStyleActn")->trigger();
        QVERIFY(form->MainBar->styleSheet().isEmpty());
    }

    // mnShowCaption switches every action button, in every toolbar of the window, between text
    // under the icon and text beside it.
    void showCaptionPlacesImagesAboveOrBeside()
    {
        // An extra toolbar is added so the check covers bars other than the main one.
        auto *toolWindowBar = new QToolBar(form.get());
        toolWindowBar->addAction(QStringLiteral("Find"));
        form->addToolBar(toolWindowBar);
        form->show();
        const auto layouts = [&] {
            QSet<int> seen;
            for (QToolBar *bar : form->findChildren<QToolBar *>())
                for (QToolButton *button : bar->findChildren<QToolButton *>())
                    if (button->defaultAction()) seen << button->toolButtonStyle();
            return seen;
        };
        form->action("mnShowCaption")->setChecked(true);
        QCOMPARE(layouts(), QSet<int>{Qt::ToolButtonTextUnderIcon});
        form->action("mnShowCaption")->setChecked(false);
        QCOMPARE(layouts(), QSet<int>{Qt::ToolButtonTextBesideIcon});
    }

    // Turning a toolbar button off in the options hides it at once, and the setting still holds
    // after the window and fixture are restarted.
    void toolbarSettingHidesItsButtonAtOnceAndAfterARestart()
    {
        // Tom has an empty password, so no prompt stands in the way.
        f->addUser(QStringLiteral("Tom"), QString());
        form->show();
        const QStringList all{"tbAddr", "tbIoBook", "tbMail", "tbNote", "tbStock", "tbTask"};
        QCOMPARE(toolButtonsShown(*form), all);

        // The options window changes the settings; the main window follows as it closes.
        RegisterForm(QStringLiteral("TSetOptionFrm"), [] {
            auto *options = new QDialog;
            // Runs on the first turn of the event loop once the dialog is running, writes two
            // settings off, then accepts.
            QTimer::singleShot(0, options, [options] {
                SetUserBool(QStringLiteral("tbAddr"), false);
                SetUserBool(QStringLiteral("tbStock"), false);
                options->accept();
            });
            return options;
        });
        form->action("mnOption")->trigger();
        const QStringList remaining{"tbIoBook", "tbMail", "tbNote", "tbTask"};
        // Retried because the toolbar lays itself out after the options window closes.
        QTRY_COMPARE(toolButtonsShown(*form), remaining); // once the toolbar has laid itself out

        // The window and fixture are torn down, Tom is signed in again and his database selected,
        // and then a new window is built; the two buttons must stay hidden.
        form.reset();
        f->restart();
        session().CurUserName = QStringLiteral("Tom");
        SelectUserDb(QStringLiteral("Tom"));
        newForm();
        form->show();
        QTRY_COMPARE(toolButtonsShown(*form), remaining);
    }

    // The options window reads the field definitions as stored: edits that cannot be written
    // first stay in memory, the user is told, and the window does not open. A tool window
    // with a card view is sent back to its grid first.
    void optionsKeepDefinitionEditsThatCannotBeSaved()
    {
        // The options window may open only when the edited field definitions could be saved; if
        // they cannot be, the edits must stay in memory.
        f->addUser(QStringLiteral("Tom"), QString());
        form->show();
        int optionWindows = 0;
        // Counts how often the options window is built; the window accepts itself on the first
        // event-loop turn.
        RegisterForm(QStringLiteral("TSetOptionFrm"), [&optionWindows] {
            ++optionWindows;
            auto *options = new QDialog;
            QTimer::singleShot(0, options, &QDialog::accept);
            return options;
        });
        // The len field of the address definitions is changed to 33 and posted, leaving an edit
        // that still has to be written.
        TGnTbl &defs = f->m().UAddrFld;
        QVERIFY_OK(defs.OpenTable());
        QVERIFY_OK(defs.Edit());
        QVERIFY_OK(defs.FieldByName(QStringLiteral("len")).Assign(33));
        QVERIFY_OK(defs.Post());
        // The database path is kept and pointed at a folder that does not exist, so the write
        // fails.
        const QString archive = f->m().UserDB.DatabaseFile;
        f->m().UserDB.DatabaseFile = f->path() + QStringLiteral("no/such/folder/Tom");

        // Options is refused: the window is never built, exactly one message beginning with
        // SaveFailed is shown, the table stays open and the edit to 33 is kept.
        form->action("mnOption")->trigger();
        QCOMPARE(optionWindows, 0);
        QCOMPARE(f->messages.size(), 1);
        QVERIFY2(f->messages.first().startsWith(f->lang("SaveFailed")), qPrintable(f->messages.first()));
        QVERIFY(defs.Active());
        QCOMPARE(defs.FieldByName(QStringLiteral("len")).AsInteger(), 33);

        // With the path restored, the options window opens once and the open address book with a
        // card view gets one btnBackClick.
        f->m().UserDB.DatabaseFile = archive;
        RegisterForm(QStringLiteral("TAddrBookFrm"), [] { return new CardView; });
        form->startTimers();
        auto *book = dynamic_cast<CardView *>(form->openForm("TAddrBookFrm"));
        QVERIFY(book);
        form->action("mnOption")->trigger();
        QCOMPARE(optionWindows, 1);
        QCOMPARE(book->backClicks, 1);
    }

    // Every option tick is stored and read back by the next main window.
    void optionTicksSurviveARestart()
    {
        const QStringList options{"mnRestoreLogin", "mnBootLogin", "mnUseInnerMail", "mnTaskSound",
                                  "mnMailSound",    "mnHourSound", "mnShowCaption",  "mnShowGraph"};
        QHash<QString, bool> ticks;
        for (const QString &name : options) {
            QAction *option = form->action(name);
            QVERIFY2(option && option->isCheckable(), qPrintable(name));
            // Each option is flipped from whatever its default is, so the test holds whichever way
            // the defaults lie.
            option->setChecked(!option->isChecked());
            ticks[name] = option->isChecked();
        }
        // A new window must report every tick as it was left.
        newForm();
        for (const QString &name : options)
            QCOMPARE(form->optionChecked(name), ticks[name]);
        // The ticks are written to Tessarin.ini in the program folder; mnHourSound is read back
        // under the key 000/mnHourSound.
        QSettings file(appPath() + "Tessarin.ini", QSettings::IniFormat);
        QCOMPARE(file.value("000/mnHourSound").toBool(), ticks["mnHourSound"]);
    }

    // Each row gives the language, the day, and the expected date, weekday and lunar panel texts;
    // English has an empty lunar panel.
    void statusPanels_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("panels");
        QTest::newRow("Chinese weekday and lunar date")
            << "中文(中国)" << QDate(2005, 3, 16) << QStringList{"2005-3-16", "星期三", "农历二月初七"};
        QTest::newRow("a festival replaces the lunar day")
            << "中文(中国)" << QDate(2005, 2, 9) << QStringList{"2005-2-9", "星期三", "农历正月春节"};
        QTest::newRow("a solar term on a Sunday")
            << "中文(中国)" << QDate(2005, 3, 20) << QStringList{"2005-3-20", "星期日", "农历二月春分"};
        QTest::newRow("traditional characters in 繁體")
            << "中文(繁體)" << QDate(2005, 2, 9) << QStringList{"2005-2-9", "星期三", "農曆正月春節"};
        QTest::newRow("English has no lunar panel")
            << "English" << QDate(2005, 3, 16) << QStringList{"2005-3-16", "Wednesday", ""};
    }
    void statusPanels()
    {
        QFETCH(QString, language);
        QFETCH(QDate, day);
        QFETCH(QStringList, panels);
        // A fixed clock on the row's day makes the date panels predictable.
        Clock::set(QDateTime(day, QTime(9, 0)));
        // The language is set before newForm so the new window is built in it.
        session().LangName = language;
        newForm();
        session().CurUserName = QStringLiteral("Tom");
        form->show();
        // Panels 2 to 5 hold the date, the weekday, the lunar text and the signed-in user's name.
        QCOMPARE(form->StatusPanels[2]->text(), panels[0]);
        QCOMPARE(form->StatusPanels[3]->text(), panels[1]);
        QCOMPARE(form->StatusPanels[4]->text(), panels[2]);
        QCOMPARE(form->StatusPanels[5]->text(), QStringLiteral("Tom"));
        // weekDayName gives the same text as the weekday panel for the row's language.
        QCOMPARE(form->weekDayName(day.dayOfWeek()), panels[1]);

        // The lunar panel is hidden when its text is empty, as it is in English.
        QCOMPARE(form->StatusPanels[4]->isVisibleTo(form.get()), !panels[2].isEmpty());

        // The first panel takes what the others leave, and lets the window grow narrow again.
        form->resize(1000, 600);
        // At a width of 1000 the first panel gets at least 537 px, so the other panels together
        // take no more than 463.
        QTRY_VERIFY(form->StatusPanels[0]->width() >= 1000 - 463);
        // The minimum size hint stays below 700, so the resize to 640 can take effect.
        QVERIFY(form->minimumSizeHint().width() < 700);
        form->resize(640, 600);
        QTRY_COMPARE(form->width(), 640);

        // The progress bar shows only while something runs.
        QVERIFY(!form->ProgressBar1->isVisibleTo(form.get()));
        // showProgress shows the bar and puts its text in the first panel.
        form->showProgress(QStringLiteral("copying"), 40);
        QVERIFY(form->ProgressBar1->isVisibleTo(form.get()));
        // An empty text keeps the previous text, and only the bar's value changes.
        form->showProgress(QString(), 60);
        QCOMPARE(form->StatusPanels[0]->text(), QStringLiteral("copying"));
        QCOMPARE(form->ProgressBar1->value(), 60);
        // At 100 the bar is hidden again.
        form->showProgress(QString(), 100);
        QVERIFY(!form->ProgressBar1->isVisibleTo(form.get()));
    }

    // The rows fit one rule: the interval is 30 s, but at most the time left until 10 s before the
    // hour, and never below 100 ms; for 12:59:35.500 that is 24.5 s - 10 s = 14500 ms.
    void nextTaskTimerInterval_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<int>("interval");
        QTest::newRow("on the hour") << QTime(12, 0) << 30000;
        QTest::newRow("40 s before the hour") << QTime(12, 59, 20) << 30000;
        QTest::newRow("39 s before") << QTime(12, 59, 21) << 29000;
        QTest::newRow("25 s before: 10 s before the hour") << QTime(12, 59, 35) << 15000;
        QTest::newRow("milliseconds count") << QTime(12, 59, 35, 500) << 14500;
        QTest::newRow("10 s before: lower bound") << QTime(12, 59, 50) << 100;
        QTest::newRow("past the chime point") << QTime(12, 59, 55) << 100;
    }
    // NextTaskTimerInterval depends only on the time passed in.
    void nextTaskTimerInterval()
    {
        QFETCH(QTime, now);
        QFETCH(int, interval);
        QCOMPARE(NextTaskTimerInterval(now), interval);
    }

    // A reminder pass runs with the task timer stopped and cannot be waited for or open windows
    // from inside; the timers come back afterwards.
    void reminderPassRunsWithTheTimerOff()
    {
        // 25 s before the hour, so the next interval is 15000 ms.
        Clock::set(QDateTime(QDate(2005, 3, 16), QTime(12, 59, 35)));
        QList<ReminderTick> ticks;
        bool timerOnInside = true, stopped = true;
        QWidget *opened = reinterpret_cast<QWidget *>(1);
        // The pass records its tick kind, whether the timer was running, the result of stopWorking
        // and the result of openForm, all from inside the pass.
        RegisterReminderPass([&](ReminderTick tick) {
            ticks << tick;
            timerOnInside = form->TaskTimer->isActive();
            stopped = form->stopWorking();
            opened = form->openForm("TTestFrm");
        });
        form->startTimers();
        // The first pass is the StartUp tick; inside it the timer is off, stopWorking fails and
        // openForm returns null; afterwards both timers run again with the 15000 ms interval.
        form->TaskTimerTimer();
        QCOMPARE(ticks, QList<ReminderTick>{ReminderTick::StartUp});
        QVERIFY(!timerOnInside);
        QVERIFY2(!stopped, "a pass cannot be waited for from inside itself");
        QCOMPARE(opened, nullptr);
        QVERIFY(form->TaskTimer->isActive());
        QVERIFY(form->MailTimer->isActive());
        QCOMPARE(form->TaskTimer->interval(), 15000);

        // A pass that throws has its message shown, and the timer is still restarted afterwards.
        RegisterReminderPass([&](ReminderTick tick) {
            ticks << tick;
            throw std::runtime_error("damaged table");
        });
        // A second pass at the same time is reported as BeforeHour.
        form->TaskTimerTimer();
        QCOMPARE(ticks, (QList<ReminderTick>{ReminderTick::StartUp, ReminderTick::BeforeHour}));
        QVERIFY(form->TaskTimer->isActive());
        QCOMPARE(f->messages, QStringList{"damaged table"});

        // A regular pass ending 11.3 s before the hour sets the start-up tick's 1300 ms; the
        // tick after it is still no start-up tick.
        RegisterReminderPass([&](ReminderTick tick) { ticks << tick; });
        form->TaskTimer->setInterval(RegularTickInterval);
        Clock::set(QDateTime(QDate(2005, 3, 16), QTime(12, 59, 48, 700)));
        // 12:59:48.700 is 11.3 s before the hour, which leaves 1.3 s until 10 s before it.
        form->TaskTimerTimer();
        QCOMPARE(form->TaskTimer->interval(), TMainForm::StartUpTickInterval);
        form->TaskTimerTimer();
        QCOMPARE(ticks.mid(2), (QList<ReminderTick>{ReminderTick::Regular, ReminderTick::BeforeHour}));
        // Back at 25 s before the hour, one more pass resets the interval before stopWorking is
        // tried.
        Clock::set(QDateTime(QDate(2005, 3, 16), QTime(12, 59, 35)));
        form->TaskTimerTimer();

        // Outside a pass stopWorking succeeds and stops both timers; startWorking restarts them
        // with the interval worked out from the clock.
        QVERIFY(form->stopWorking());
        QVERIFY(!form->TaskTimer->isActive() && !form->MailTimer->isActive());
        form->startWorking();
        QCOMPARE(form->TaskTimer->interval(), 15000);
        QVERIFY(form->TaskTimer->isActive() && form->MailTimer->isActive());
    }

    // Exit chosen during a reminder pass waits until the pass has returned, then ends the program.
    void exitWaitsForARunningPass()
    {
        f->addUser(QStringLiteral("Tom"), QString());
        bool exitedDuringPass = true;
        RegisterReminderPass([&](ReminderTick) {
            // A click on Exit arrives while the pass processes messages; the exit's wait
            // comes round twice before the pass ends.
            QSignalSpy exitWaits(form->findChild<QTimer *>(QStringLiteral("ExitWait")), &QTimer::timeout);
            // Queued so Exit is triggered while the pass keeps the event loop running inside
            // QTRY_VERIFY.
            QTimer::singleShot(0, form->action("mnExit"), &QAction::trigger);
            QTRY_VERIFY(exitWaits.count() >= 2);
            exitedDuringPass = form->hasExited();
            // While the pass runs, the lunar panel shows TimerDisabled.
            QCOMPARE(form->StatusPanels[4]->text(), f->lang("TimerDisabled"));
        });
        form->startTimers();
        form->TaskTimerTimer();
        // The program had not exited during the pass, exits once the pass has returned, and leaves
        // the task timer stopped.
        QVERIFY(!exitedDuringPass);
        QTRY_VERIFY(form->hasExited());
        QVERIFY(!form->TaskTimer->isActive());
    }

    // Exit also waits while a registered synchronisation reports that it is busy.
    void exitWaitsForASynchronisation()
    {
        bool busy = true;
        // The first callback reports busy; the exit's wait polls it.
        RegisterSynchronisation([&] { return busy; }, {});
        form->show();
        form->startTimers();
        QSignalSpy exitWaits(form->findChild<QTimer *>(QStringLiteral("ExitWait")), &QTimer::timeout);
        form->action("mnExit")->trigger();
        // With no pass running, the panel shows TimerEnabled after Exit is chosen.
        QCOMPARE(form->StatusPanels[4]->text(), f->lang("TimerEnabled"));
        // The wait comes round at least twice without exiting while busy; clearing the flag lets
        // the exit finish.
        QTRY_VERIFY(exitWaits.count() >= 2);
        QVERIFY(!form->hasExited());
        busy = false;
        QTRY_VERIFY(form->hasExited());
    }

    // Leaving the switch-user login returns to the user who was signed in.
    void leavingTheSwitchUserLoginKeepsTheUser()
    {
        // Tom has a password, so choosing mnSwapUser opens a login that the test rejects.
        f->addUser(QStringLiteral("Tom"), QStringLiteral("secret"));
        QCOMPARE(session().CurUserName, QStringLiteral("Tom"));
        form->show();
        form->startTimers();
        test::answeringModal([](QDialog *login) { login->reject(); },
                             [&] {
                                 form->action("mnSwapUser")->trigger();
                                 return 0;
                             });
        // Rejecting the login neither exits nor changes the user: Tom is still in the session and
        // the status panel, and the timer keeps running.
        QVERIFY(!form->hasExited());
        QCOMPARE(session().CurUserName, QStringLiteral("Tom"));
        QCOMPARE(form->StatusPanels[5]->text(), QStringLiteral("Tom"));
        QVERIFY(form->TaskTimer->isActive());
    }

    // The quick new-task command opens the task editor on a new record with default values, and
    // whatever the editor posts reaches the database.
    void quickNewTaskOpensTheEditorOnANewAppointment()
    {
        f->addUser(QStringLiteral("Tom"), QString());
        Clock::set(QDateTime(QDate(2005, 3, 16), QTime(9, 30)));
        QVariantList seen;
        // The editor reads four fields of the new record, sets a description, posts it and
        // accepts, all on the first event-loop turn.
        RegisterForm(QStringLiteral("TTaskItemFrm"), [&] {
            auto *editor = new QDialog;
            QTimer::singleShot(0, editor, [&, editor] {
                TGnTbl &task = f->m().Task;
                for (const char *field : {"TaskDate", "RmdNeed", "CycNeed", "TaskType"})
                    seen << task.FieldByName(field).Value();
                task.FieldByName("TaskDesc").setValue(QStringLiteral("dentist"));
                QVERIFY_OK(task.Post());
                editor->accept();
            });
            return editor;
        });
        form->show();
        form->TrayIconClick(); // hidden: the command brings the program back first
        form->action("pmAddCalc")->trigger();
        // The command first brought the hidden window back.
        QVERIFY(form->isVisible());
        QCOMPARE(seen.size(), 4);
        // The defaults are today's date from the clock, RmdNeed on, CycNeed off and TaskType 1.
        QCOMPARE(seen[0].toDate(), QDate(2005, 3, 16));
        QCOMPARE(seen[1].toBool(), true);
        QCOMPARE(seen[2].toBool(), false);
        QCOMPARE(seen[3].toInt(), 1);

        // After a restart the record can be found in Tom's database, so Post wrote it out.
        form.reset();
        f->restart();
        SelectUserDb(QStringLiteral("Tom"));
        QVERIFY(f->m().Task.OpenTable());
        QVERIFY(f->m().Task.Locate("TaskDesc", QStringLiteral("dentist")));
    }

    void trayHintShowsTheSummaryNearTheIcon()
    {
        session().TrayTipText =
            QStringLiteral("Today you have 1 schedule item(s) due\n========\n10:00 dentist");
        // The cursor is placed on the point handed to TrayIconMouseMove as the icon's position.
        const QPoint icon(1200, 790);
        QCursor::setPos(icon);
        form->startTimers();
        // Only moving away hides the hint here: its time-out must not end it first, however
        // long a busy machine takes between two looks.
        form->tmrhide->setInterval(std::chrono::hours(1));
        // Moving over the icon starts the hint; once it appears, its label shows the session's
        // TrayTipText and lines up with the icon's x.
        form->TrayIconMouseMove(icon);
        QTRY_VERIFY_WITH_TIMEOUT(form->trayHint(), 30000);
        QCOMPARE(qobject_cast<QLabel *>(form->trayHint())->text(), session().TrayTipText);
        QCOMPARE(form->trayHint()->x(), icon.x());
        // A move of (3, 5) keeps the hint through at least two Timer1 checks.
        QCursor::setPos(icon + QPoint(3, 5));
        QSignalSpy checks(form->Timer1, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(checks.count() >= 2, 30000);
        QVERIFY2(form->trayHint(), "a small move keeps the hint");
        // A 6 px vertical move makes it disappear.
        QCursor::setPos(icon + QPoint(0, 6));
        QTRY_VERIFY_WITH_TIMEOUT(!form->trayHint(), 30000);
    }
};

// Builds the application object and runs every private slot; the moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
