// The new-user and password windows and the main window's user commands, driven as a user
// drives them: creating users, changing the password, the restore prompt, switching user.
#include "UserFixture.h"

#include "app/ModiPass.h"
#include "app/Password.h"
#include "app/StartUp.h"
#include "app/UserCommands.h"
#include "app/UserDb.h"
#include "app/UserPassword.h"
#include "platform/ProgramFolder.h"
#include "storage/ZipArchive.h"
#include "ui/Messages.h"
#include "ui/Translate.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

using namespace tessarin;

namespace
{

// Fills the fields of the new-user window one after another with Enter, as a user does.
void fillNewUser(QWidget *window, const QString &name, const QString &password, const QString &check)
{
    // Focus starts in the name box, and each Enter must move it to the next box, which the
    // comparison checks before typing. After the check box, Enter has to land in the folder box. A
    // failed QCOMPARE here returns only from this helper, so the calling test goes on but is
    // already marked failed.
    test::control<QLineEdit>(window, "InputUserName")->setFocus();
    for (const auto &[box, text] :
         {std::pair{"InputUserName", name}, {"Password", password}, {"CheckWord", check}}) {
        auto *edit = test::control<QLineEdit>(window, box);
        QCOMPARE(QApplication::focusWidget(), edit);
        test::typeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QCOMPARE(QApplication::focusWidget(), test::control<QLineEdit>(window, "DatabasePath"));
}

// The stored password of the user as it is on disk.
bool passwordOnDiskIs(test::UserFixture &f, const QString &name, const QString &password)
{
    // The fixture is restarted and the user's database selected before the User table is opened.
    // The result is false when the table cannot be opened; otherwise it is whatever
    // PasswordRowMatches reports for the given text.
    f.restart();
    SelectUserDb(name);
    TGnTbl &user = f.m().User;
    return user.OpenTable() && PasswordRowMatches(user, password);
}

} // namespace

class TestUserWindows : public QObject
{
    Q_OBJECT
private:
    // QtTest calls init and cleanup around every test function and every data row, so each row
    // gets a fresh fixture and users added in one row never reach the next.
    std::unique_ptr<test::UserFixture> f;

private Q_SLOTS:
    void init() { f = std::make_unique<test::UserFixture>(); }
    void cleanup() { f.reset(); }

    void newUser_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("message");
        // The fixture already holds one user, so these rows show the window's rules. A name that
        // differs only in letter case is accepted. The same name padded with blanks is refused, so
        // blanks are trimmed before comparing. A name of blanks counts as no name. The password
        // and its check must match in case.
        QTest::newRow("created") << "Ann"
                                 << "pw"
                                 << "pw"
                                 << "NewUserSucceed";
        QTest::newRow("name in other letter case") << "tom"
                                                   << ""
                                                   << ""
                                                   << "NewUserSucceed";
        QTest::newRow("quote in the name") << "O'Brien"
                                           << "x"
                                           << "x"
                                           << "NewUserSucceed";
        QTest::newRow("same name") << "Tom"
                                   << ""
                                   << ""
                                   << "NameAlreadyExists";
        QTest::newRow("same name with blanks") << " Tom  "
                                               << ""
                                               << ""
                                               << "NameAlreadyExists";
        QTest::newRow("no name") << "   "
                                 << ""
                                 << ""
                                 << "MustInputUserName";
        QTest::newRow("passwords differ") << "Ann"
                                          << "pw"
                                          << "PW"
                                          << "NewPWDNotSame";
    }
    // Each row starts with exactly one registered user. A created user raises the count of users
    // with an archive to two and becomes the session user. A refused one leaves both unchanged.
    void newUser()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, check);
        QFETCH(QString, message);
        f->addUser(QStringLiteral("Tom"), QStringLiteral("tom's"));
        // The expected message alone decides which outcome the row expects.
        const bool created = message == QStringLiteral("NewUserSucceed");

        // As used here, answeringModal runs the first lambda on the dialog that the second lambda
        // shows, and returns that lambda's result.
        const QString result = test::answeringModal(
            [&](QDialog *window) {
                fillNewUser(window, name, password, check);
                // Before anything is changed, the folder box holds the dat/ subfolder of the
                // program folder.
                QCOMPARE(test::control<QLineEdit>(window, "DatabasePath")->text(),
                         appPath() + QStringLiteral("dat/"));
                QTest::mouseClick(test::control<QPushButton>(window, "btnCreate"), Qt::LeftButton);
                // Create closes the window only when the user was made; after a refusal it stays
                // open so the entry can be corrected.
                QCOMPARE(window->isVisible(), !created);
            },
            [] { return RunNewUserWindow(); });

        // Exactly one message is expected. It is compared as the translated text for the row's
        // key.
        QCOMPARE(f->messages, QStringList{f->lang(qPrintable(message))});
        // On success the window's result is the name as the row typed it; on refusal it is empty.
        QCOMPARE(result, created ? name : QString());
        QCOMPARE(session().CurUserName, created ? name : QStringLiteral("Tom"));
        QCOMPARE(UsersWithArchive().size(), created ? 2 : 1);
        // The stored password is checked only for created users, after a restart so that it is
        // read back from the table.
        if (created) QVERIFY(passwordOnDiskIs(*f, name, password));
    }

    // A name longer than Users can hold is cut, so that the registered name and the
    // archive's name stay one.
    void longNameIsCut()
    {
        test::answeringModal(
            [](QDialog *window) {
                // Ten characters are typed; the session and the archive list both expect only the
                // first eight.
                fillNewUser(window, QStringLiteral("一二三四五六七八九十"), QString(), QString());
                QTest::mouseClick(test::control<QPushButton>(window, "btnCreate"), Qt::LeftButton);
            },
            [] { return RunNewUserWindow(); });
        QCOMPARE(session().CurUserName, QStringLiteral("一二三四五六七八"));
        // No other user was added, so after the restart the cut name must be the only one with an
        // archive.
        f->restart();
        QCOMPARE(UsersWithArchive(), QStringList{QStringLiteral("一二三四五六七八")});
    }

    void newUserFolderMustExist()
    {
        // The path lies inside the fixture's folder and is never created.
        const QString missing = f->path() + QStringLiteral("missing");
        const QString result = test::answeringModal(
            [&](QDialog *window) {
                fillNewUser(window, QStringLiteral("Ann"), QString(), QString());
                auto *folder = test::control<QLineEdit>(window, "DatabasePath");
                folder->setText(missing);
                // Moving focus away from a folder that does not exist raises DataFolderNotExists
                // once and puts focus back in the folder box.
                test::control<QLineEdit>(window, "Password")->setFocus();
                QCOMPARE(f->messages, QStringList{f->lang("DataFolderNotExists")});
                QCOMPARE(QApplication::focusWidget(), folder);
                // Created anyway: the archive cannot be written, and nobody is registered.
                QTest::mouseClick(test::control<QPushButton>(window, "btnCreate"), Qt::LeftButton);
                // Create with the missing folder still leaves the window open.
                QVERIFY(window->isVisible());
                // Browsing and closing are no reasons to insist on the folder.
                folder->setFocus();
                // Cleared so that the browse and close steps below can be shown to add no message.
                f->messages.clear();
                QString browsedFrom;
                // The hook stands in for the file dialog. It records the folder the dialog opened
                // in and returns the folder that counts as chosen.
                setFileDialogHook([&](QFileDialog &dialog) {
                    browsedFrom = dialog.directory().absolutePath();
                    return f->path() + QStringLiteral("dat");
                });
                QTest::mouseClick(test::control<QPushButton>(window, "Button4"), Qt::LeftButton);
                // Removed at once so that no later dialog in the run is answered by this hook.
                setFileDialogHook({});
                QVERIFY(!browsedFrom.isEmpty());
                // The chosen folder replaces the box's text.
                QCOMPARE(folder->text(), f->path() + QStringLiteral("dat"));
                folder->setText(missing);
                folder->setFocus();
                // Close with focus in a box holding a missing folder gives no warning, which the
                // empty message list confirms.
                QTest::mouseClick(test::control<QPushButton>(window, "btnClose"), Qt::LeftButton);
                QCOMPARE(f->messages, QStringList());
            },
            [] { return RunNewUserWindow(); });
        // The window returns no name, and the user never reaches the registered list.
        QCOMPARE(result, QString());
        QVERIFY(!f->messages.contains(f->lang("NewUserSucceed")));
        QVERIFY(!FindRegisteredUser(QStringLiteral("Ann")));
    }

    void changePassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("oldTyped");
        QTest::addColumn<QString>("new1");
        QTest::addColumn<QString>("new2");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("afterwards");
        // The old password is accepted in any letter case ("SECRET" against "Secret"). The
        // afterwards column is checked through PasswordRowMatches, which also accepts "neu" for a
        // stored "Neu".
        QTest::newRow("changed") << "Secret"
                                 << "SECRET"
                                 << "Neu"
                                 << "Neu"
                                 << "ChangePWDSucceed"
                                 << "neu";
        QTest::newRow("set where there was none") << ""
                                                  << ""
                                                  << "abc"
                                                  << "abc"
                                                  << "ChangePWDSucceed"
                                                  << "ABC";
        // Empty new passwords remove the stored password, so afterwards the empty text matches.
        QTest::newRow("removed") << "Secret"
                                 << "secret"
                                 << ""
                                 << ""
                                 << "ChangePWDSucceed"
                                 << "";
        QTest::newRow("new ones differ") << "Secret"
                                         << "Secret"
                                         << "a"
                                         << "b"
                                         << "NewPWDNotSame"
                                         << "secret";
        // Typing an old password where none is stored counts as a wrong password, and the stored
        // state stays empty.
        QTest::newRow("no password, old typed") << ""
                                                << "x"
                                                << "a"
                                                << "a"
                                                << "PasswordError"
                                                << "";
    }
    // The form is shown directly, not modally. It is translated before showing, and the test waits
    // for it to become active so that focus and key events reach it.
    void changePassword()
    {
        QFETCH(QString, stored);
        QFETCH(QString, oldTyped);
        QFETCH(QString, new1);
        QFETCH(QString, new2);
        QFETCH(QString, message);
        QFETCH(QString, afterwards);
        f->addUser(QStringLiteral("O'Brien"), stored);

        TPassWordFrm form;
        ApplyLanguage(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.OldPassWord->setFocus();
        for (const auto &[box, text] :
             {std::pair{form.OldPassWord, oldTyped}, {form.NewPass1, new1}, {form.NewPass2, new2}}) {
            // Each Enter must move focus to the next box, ending in the second new-password box.
            QCOMPARE(QApplication::focusWidget(), box);
            test::typeText(box, text);
            QTest::keyClick(box, Qt::Key_Return);
        }
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        // Only the OK click is expected to raise a message, and exactly one.
        QCOMPARE(f->messages, QStringList{f->lang(qPrintable(message))});
        // The form hides only after a successful change and stays open for another try otherwise.
        QCOMPARE(form.isVisible(), message != QStringLiteral("ChangePWDSucceed"));
        QVERIFY(passwordOnDiskIs(*f, QStringLiteral("O'Brien"), afterwards));
    }

    // Three wrong old passwords in a row close the window. Each attempt gives PasswordError, and
    // the stored password is left unchanged.
    void wrongOldPasswordThreeTimes()
    {
        f->addUser(QStringLiteral("Tom"), QStringLiteral("Secret"));
        test::answeringModal(
            [](QDialog *window) {
                for (int attempt = 1; attempt <= 3; ++attempt) {
                    QVERIFY(window->isVisible());
                    // The text is set directly rather than typed, since only the click is being
                    // tested.
                    test::control<QLineEdit>(window, "OldPassWord")->setText(QStringLiteral("wrong"));
                    test::control<QLineEdit>(window, "NewPass1")->setText(QStringLiteral("new"));
                    test::control<QLineEdit>(window, "NewPass2")->setText(QStringLiteral("new"));
                    QTest::mouseClick(test::control<QPushButton>(window, "btnOK"), Qt::LeftButton);
                }
                // Checked after the third attempt: the first two left the window visible, as the
                // check at the top of each pass shows.
                QVERIFY(!window->isVisible());
            },
            [] {
                // ModifyPassword returns nothing, so the lambda returns true to give
                // answeringModal a value.
                ModifyPassword();
                return true;
            });
        QCOMPARE(f->messages, QStringList(3, f->lang("PasswordError")));
        QVERIFY(passwordOnDiskIs(*f, QStringLiteral("Tom"), QStringLiteral("secret")));
    }

    void restorePrompt_data()
    {
        QTest::addColumn<bool>("restoreLogin");
        QTest::addColumn<bool>("bootLogin");
        QTest::addColumn<bool>("startedHidden");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed"); // "cancel" presses btnCancel
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<bool>("restored");
        // The prompt appears when the restore-login option is set, whether or not sign-in was
        // confirmed. For a hidden start it appears only if sign-in was not yet confirmed and boot
        // login is off. "PW" restores against a stored "pw". With no stored password, any text
        // restores.
        QTest::newRow("no option") << false << false << false << false << "pw"
                                   << "" << false << true;
        QTest::newRow("restore login, right") << true << false << false << false << "pw"
                                              << "PW" << true << true;
        QTest::newRow("restore login, wrong") << true << false << false << false << "pw"
                                              << "pw2" << true << false;
        QTest::newRow("restore login, cancelled") << true << false << false << false << "pw"
                                                  << "cancel" << true << false;
        QTest::newRow("restore login, no password") << true << false << false << false << ""
                                                    << "any" << true << true;
        QTest::newRow("hidden start, right") << false << false << true << false << "pw"
                                             << "pw" << true << true;
        QTest::newRow("hidden start, wrong") << false << false << true << false << "pw"
                                             << "x" << true << false;
        QTest::newRow("hidden start confirmed") << false << false << true << true << "pw"
                                                << "" << false << true;
        QTest::newRow("hidden start, boot login on") << false << true << true << false << "pw"
                                                     << "" << false << true;
        QTest::newRow("restore login after confirmation") << true << false << true << true << "pw"
                                                          << "x" << true << false;
    }
    // The stored password and the confirmed flag are set up first. The prompt's answer and its
    // side effects are then read back after it closes.
    void restorePrompt()
    {
        QFETCH(bool, restoreLogin);
        QFETCH(bool, bootLogin);
        QFETCH(bool, startedHidden);
        QFETCH(bool, confirmed);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, prompt);
        QFETCH(bool, restored);
        f->addUser(QStringLiteral("O'Brien"), stored);
        setStartUpSignInConfirmed(confirmed);

        bool shown = false;
        QString label;
        const bool result = test::answeringModal(
            [&](QDialog *window) {
                // While shown, the prompt is the one that restorePasswordPrompt reports; after it
                // closes, it reports nullptr.
                QCOMPARE(restorePasswordPrompt(), window);
                label = test::control<QLabel>(window, "lbInputPwd")->text();
                const QRect screen = window->screen()->geometry();
                // QRect's right() and bottom() are the last pixel (x + width − 1), hence the +1.
                // The frame's right edge must therefore touch the screen's right edge, and its
                // bottom must end 28 pixels above the screen's bottom.
                QCOMPARE(window->frameGeometry().right() + 1, screen.width());
                QCOMPARE(window->frameGeometry().bottom() + 1, screen.height() - 28);
                if (typed == QStringLiteral("cancel")) {
                    QTest::mouseClick(test::control<QPushButton>(window, "btnCancel"), Qt::LeftButton);
                    // Cancel is pressed without typing, and the row expects no restore.
                    return;
                }
                auto *box = test::control<QLineEdit>(window, "Password");
                test::typeText(box, typed);
                QTest::keyClick(box, Qt::Key_Return);
            },
            [&] {
                // The three flags are passed in the order of the data columns.
                return CheckRestorePassword({restoreLogin, bootLogin, startedHidden});
            },
            &shown);

        QCOMPARE(shown, prompt);
        QCOMPARE(result, restored);
        QCOMPARE(restorePasswordPrompt(), nullptr);
        // The label is built as two translated texts around the user's name.
        if (prompt) QCOMPARE(label, f->lang("PleaseInput") + QStringLiteral("O'Brien") + f->lang("WhosePwd"));
        // The confirmed flag stays set if it already was, and becomes set only after the prompt
        // was answered correctly. For example, restore login with a wrong password and no earlier
        // confirmation leaves it false.
        QCOMPARE(startUpSignInConfirmed(), confirmed || (prompt && restored));
    }

    // Switching user closes the user's windows and tables, signs the chosen user in and
    // starts the timers again; leaving the login tells the caller to end the program.
    void swapUser_data()
    {
        QTest::addColumn<bool>("signIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("login left: back to the user before") << false;
    }
    void swapUser()
    {
        QFETCH(bool, signIn);
        // Two users exist, and the test signs in as the first with its Task table open, so the
        // swap has an open table to close.
        f->addUser(QStringLiteral("Tom"), QStringLiteral("pw"));
        f->addUser(QStringLiteral("O'Brien"), QStringLiteral("It's"));
        f->restart();
        SelectUserDb(QStringLiteral("Tom"));
        session().CurUserName = QStringLiteral("Tom");
        QVERIFY(f->m().Task.OpenTable());

        QStringList calls;
        // Each hook only records its call, so the order in which SwapUser calls them can be
        // compared.
        UserCommandHooks hooks;
        hooks.stopSynchronisation = [&] { calls << "stop sync"; };
        hooks.closeAllWindows = [&] { calls << "close windows"; };
        hooks.stopTimers = [&] { calls << "stop timers"; };
        hooks.enableTimers = [&] { calls << "timers"; };
        hooks.buildAddressBook = [&] { calls << "address book"; };
        hooks.showUserName = [&](const QString &name) { calls << "status " + name; };

        const bool swapped = test::answeringModal(
            [&](QDialog *window) {
                // By the time the login dialog shows, the Task table has already been closed.
                QVERIFY(!f->m().Task.Active());
                auto *names = test::control<QComboBox>(window, "InputUserName");
                // The name list offers both registered users.
                QCOMPARE(names->count(), 2);
                if (!signIn) {
                    // Escape leaves the login without choosing anyone; this row expects the swap
                    // to report true and return to the first user.
                    QTest::keyClick(window, Qt::Key_Escape);
                    return;
                }
                // Both the name and the password are entered in another letter case, and the
                // sign-in is still expected to succeed.
                names->setEditText(QStringLiteral("o'brien"));
                auto *password = test::control<QLineEdit>(window, "InputPassword");
                password->setText(QStringLiteral("IT'S"));
                QTest::keyClick(password, Qt::Key_Return);
            },
            [&] { return SwapUser(hooks); });

        // Leaving the login returns to the user who was signed in.
        QVERIFY(swapped);
        const QString now = signIn ? QStringLiteral("O'Brien") : QStringLiteral("Tom");
        // Both rows expect the same order. The address book is built and the name shown after the
        // timers stop, and the timers restart last.
        QCOMPARE(calls, (QStringList{"stop sync", "close windows", "stop timers", "address book",
                                     "status " + now, "timers"}));
        QCOMPARE(session().CurUserName, now);
        // The archive path follows the session user, ending in that name plus .gdb.
        QVERIFY(f->m().UserDB.archivePath().endsWith(now + ".gdb"));
        QVERIFY(f->m().User.Active());
        QVERIFY(f->m().Task.OpenTable());
        QVERIFY(f->m().MailList.Active());
        // After the swap the mail list is open again with its filter set to "not deleted".
        QCOMPARE(f->m().MailList.Filter(), QStringLiteral("not deleted"));
    }

    void newUserCommand()
    {
        // The existing user has no password.
        f->addUser(QStringLiteral("Tom"), QString());
        QStringList calls;
        // Only four hooks are set, and the expected list holds only their calls.
        UserCommandHooks hooks;
        hooks.closeAllWindows = [&] { calls << "close windows"; };
        hooks.stopTimers = [&] { calls << "stop timers"; };
        hooks.enableTimers = [&] { calls << "timers"; };
        hooks.showUserName = [&](const QString &name) { calls << "status " + name; };
        test::answeringModal(
            [](QDialog *window) {
                fillNewUser(window, QStringLiteral("Ann"), QString(), QString());
                QTest::mouseClick(test::control<QPushButton>(window, "btnCreate"), Qt::LeftButton);
            },
            [&] {
                NewUser(hooks);
                return true;
            });
        // The new user is shown in the status before the timers are enabled again.
        QCOMPARE(calls, (QStringList{"close windows", "stop timers", "status Ann", "timers"}));
        QCOMPARE(session().CurUserName, QStringLiteral("Ann"));
    }

    // The program on a fresh folder asks for a first user and starts the user's archive;
    // later starts sign a user without password in directly and ask the others at login.
    void firstAndLaterStarts()
    {
        f.reset(); // one fixture at a time: each installs the message and tone hooks
        // The fixture is rebuilt with a false argument for this test alone.
        f = std::make_unique<test::UserFixture>(false);
        const QString name = QStringLiteral("O'Brien");
        // One start up to a signed-in user; `answer` acts on the window it shows, if any.
        const auto start = [&](const std::function<void(QDialog *)> &answer, bool *shown,
                               const std::function<void()> &whileRunning = {}) -> bool {
            // The session is reset to its default before each start, so nothing from an earlier
            // start or from the fixture carries over.
            session() = Session();
            // Each start builds a fresh StartUp with an empty argument, with the sign-in hooks
            // installed before start() runs.
            StartUp s({});
            installSignInHooks(s.hooks);
            const bool signedIn = test::answeringModal(
                answer, [&] { return s.start(); }, shown);
            // whileRunning runs only after a successful sign-in and before the shutdown, as the
            // program would while in use.
            if (signedIn && whileRunning) whileRunning();
            const Status closed = s.shutDown();
            // QVERIFY2 returns from the function it sits in, and start returns bool, so the check
            // is wrapped in a lambda that returns nothing. A failure marks the test and start
            // still returns signedIn.
            [&] { QVERIFY2(closed.ok(), qPrintable(closed.message())); }();
            return signedIn;
        };

        bool shown = false;
        // On a fresh folder the first start must show the new-user window.
        QVERIFY(start(
            [&](QDialog *window) {
                QCOMPARE(window->objectName(), QStringLiteral("NewUserFrm"));
                fillNewUser(window, name, QString(), QString());
                QTest::mouseClick(test::control<QPushButton>(window, "btnCreate"), Qt::LeftButton);
            },
            &shown));
        QVERIFY(shown);
        QCOMPARE(session().CurUserName, name);
        const QString archive = f->path() + QStringLiteral("dat/O'Brien.gdb");
        QProcess unzip;
        // The archive is read as a zip file through the external unzip -l listing, so this step
        // needs unzip on the path.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), archive});
        QVERIFY(unzip.waitForFinished());
        const QString listing = QString::fromUtf8(unzip.readAllStandardOutput());
        // The leading blank and trailing newline make each pattern match a whole member name at
        // the end of a listing line. The optional groups accept the names with or without their
        // suffix.
        for (const QString &member : {QStringLiteral(" User\n"), QStringLiteral(" UAddrFld(en)?\n"),
                                      QStringLiteral(" SubInfo(En)?\n")})
            QVERIFY2(listing.contains(QRegularExpression(member)), qPrintable(listing));

        // No password: no login; the password set now is asked for at the next start.
        QVERIFY(start({}, &shown, [] {
            test::answeringModal(
                [](QDialog *window) {
                    test::control<QLineEdit>(window, "NewPass1")->setText(QStringLiteral("pw"));
                    test::control<QLineEdit>(window, "NewPass2")->setText(QStringLiteral("pw"));
                    QTest::mouseClick(test::control<QPushButton>(window, "btnOK"), Qt::LeftButton);
                },
                [] {
                    ModifyPassword();
                    return true;
                });
        }));
        QVERIFY(!shown);
        QCOMPARE(session().CurUserName, name);

        // The third start, now that a password is stored, must show the login dialog.
        QVERIFY(start(
            [&](QDialog *window) {
                QCOMPARE(window->objectName(), QStringLiteral("AboutBox"));
                // The login names the user created last and asks for the password.
                auto *box = test::control<QComboBox>(window, "InputUserName");
                QCOMPARE(box->currentText(), name);
                auto *password = test::control<QLineEdit>(window, "InputPassword");
                // Focus reaches the password box only after the dialog settles, so the test waits
                // for it with QTRY_COMPARE.
                QTRY_COMPARE(QApplication::focusWidget(), password);
                test::typeText(password, QStringLiteral("wrong"));
                QTest::keyClick(password, Qt::Key_Return);
                auto *message = test::control<QLabel>(window, "lbMessage");
                // A wrong password keeps the dialog open and shows PasswordError in the message
                // label.
                QVERIFY(message->isVisible());
                QCOMPARE(message->text(), f->lang("PasswordError"));
                // "PW" is accepted for the password set as "pw".
                test::typeText(password, QStringLiteral("PW"));
                QTest::keyClick(password, Qt::Key_Return);
            },
            &shown));
        QVERIFY(shown);
        QCOMPARE(session().CurUserName, name);
    }
};

// QTEST_MAIN creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestUserWindows)
#include "test_userwindows.moc"
