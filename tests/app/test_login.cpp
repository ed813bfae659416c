// The login window as a user drives it: finding a user whatever the letter case, the
// folder the name brings, passwords, three failures, a data folder typed anew, the double
// click through the names and the name remembered between runs.
#include "UserFixture.h"

#include "app/About.h"
#include "app/LastUser.h"
#include "app/UserDb.h"
#include "ui/Messages.h"
#include "ui/Translate.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace tessarin;

// Each test gets a fresh fixture; openLogin restarts it and builds a new login window, so every
// login reads users and archives as a new start would.
class TestLogin : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<test::UserFixture> f;
    // Reset before the fixture in cleanup, so the window goes away before the data it was shown
    // over.
    std::unique_ptr<TAboutBox> box;

    // The login window of the next start, shown and active.
    void openLogin()
    {
        // The restart comes first, so the window below is built from the state a new start finds.
        f->restart();
        box = std::make_unique<TAboutBox>(TAboutBox::Mode::Login);
        // Only users that have an archive are offered in the name box.
        box->setUserNames(UsersWithArchive());
        ApplyLanguage(box.get());
        box->show();
        box->activateWindow();
        // Waiting for activation makes sure the key clicks that follow reach this window.
        QVERIFY(QTest::qWaitForWindowActive(box.get()));
        box->InputUserName->setFocus();
    }

    void typeName(const QString &name)
    {
        // Selecting all lets the typed name replace what the box held; Return then moves focus to
        // the password box.
        box->InputUserName->setFocus();
        box->InputUserName->lineEdit()->selectAll();
        test::typeText(box->InputUserName->lineEdit(), name);
        QTest::keyClick(box->InputUserName->lineEdit(), Qt::Key_Return);
    }

    void typePassword(const QString &password)
    {
        // Return submits the password, the same as the login button.
        test::typeText(box->InputPassword, password);
        QTest::keyClick(box->InputPassword, Qt::Key_Return);
    }

    // Expected tones for a number of failure signals: each pair is Tone{85, 180} then Tone{105,
    // 180}, so beeps(2) gives four tones and beeps(0) none.
    QList<Tone> beeps(int pairs) const
    {
        QList<Tone> expected;
        for (int i = 0; i < pairs; ++i)
            expected << Tone{85, 180} << Tone{105, 180};
        return expected;
    }

private Q_SLOTS:
    void init() { f = std::make_unique<test::UserFixture>(); }
    void cleanup()
    {
        box.reset();
        f.reset();
    }

    // Names match whatever their letter case and blanks, as do passwords, while a user with no
    // password accepts anything typed, even nothing.
    void signIn_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("name in other letter case") << "Tom"
                                                   << "Secret"
                                                   << "tom"
                                                   << "secret" << true;
        QTest::newRow("blanks around the name") << "Tom"
                                                << "Secret"
                                                << "  Tom "
                                                << "SECRET" << true;
        QTest::newRow("no password, anything typed") << "Ann"
                                                     << ""
                                                     << "ann"
                                                     << "whatever" << true;
        QTest::newRow("no password, nothing typed") << "Ann"
                                                    << ""
                                                    << "Ann"
                                                    << "" << true;
        QTest::newRow("quote in the name") << "O'Brien"
                                           << "It's"
                                           << "o'brien"
                                           << "IT'S" << true;
        // A name outside ASCII, typed as stored.
        QTest::newRow("chinese name")
            << QStringLiteral("张三") << "pw" << QStringLiteral("张三") << "pw" << true;
        QTest::newRow("wrong password") << "Tom"
                                        << "Secret"
                                        << "tom"
                                        << "secret1" << false;
        // An empty password fails for a user who has one.
        QTest::newRow("empty password typed") << "Tom"
                                              << "Secret"
                                              << "Tom"
                                              << "" << false;
    }
    void signIn()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, typedName);
        QFETCH(QString, typedPassword);
        QFETCH(bool, signedIn);
        // A second user is added first, so a lookup that took any user rather than the typed one
        // would fail.
        f->addUser(QStringLiteral("Other"), QStringLiteral("other"));
        f->addUser(user, password);
        openLogin();

        typeName(typedName);
        // Return in the name box moves focus to the password box.
        QCOMPARE(QApplication::focusWidget(), box->InputPassword);
        typePassword(typedPassword);

        QCOMPARE(box->signedIn(), signedIn);
        // Neither success nor a wrong password shows a message box; a failure is signalled by the
        // count, the tones and the cleared box.
        QCOMPARE(f->messages, QStringList());
        if (signedIn) {
            QVERIFY(!box->isVisible());
            QCOMPARE(session().CurUserName, user);
            // The archive path uses the stored name under dat/, not the name as typed.
            QCOMPARE(f->m().UserDB.DatabaseFile, f->path() + QStringLiteral("dat/") + user);
            QVERIFY(f->m().User.Active());
            // The name box keeps the typed name with its surrounding blanks removed.
            QCOMPARE(box->InputUserName->currentText(), typedName.trimmed());
        } else {
            QVERIFY(box->isVisible());
            QCOMPARE(box->SignInFailures, 1);
            // The wrong password is cleared and focus stays in its box for the next try.
            QCOMPARE(box->InputPassword->text(), QString());
            QCOMPARE(QApplication::focusWidget(), box->InputPassword);
            QCOMPARE(f->tones, beeps(1));
        }
    }

    // Users whose names differ only in letter case each sign in as themselves.
    void namesInOtherCaseStayApart()
    {
        // Two users whose names differ only in letter case.
        f->addUser(QStringLiteral("Tom"), QStringLiteral("upper"));
        f->addUser(QStringLiteral("tom"), QStringLiteral("lower"));
        for (const QString &name : {QStringLiteral("tom"), QStringLiteral("Tom")}) {
            openLogin();
            typeName(name);
            // Passwords ignore case: tom signs in with LOWER for lower, Tom with Upper for upper.
            typePassword(name == QStringLiteral("tom") ? QStringLiteral("LOWER") : QStringLiteral("Upper"));
            QVERIFY(box->signedIn());
            // The exact name decides which user signs in when both spellings exist.
            QCOMPARE(session().CurUserName, name);
        }
    }

    // A list of users that cannot be read is said to be unreadable, never taken for an empty
    // one, and stays as it was.
    void unreadableUsersAreReported()
    {
        f->addUser(QStringLiteral("Tom"), QString());
        openLogin();
        // The database and the Users table are closed before the configuration archive is
        // overwritten with bytes that are not a readable archive.
        QVERIFY_OK(f->m().CloseDb());
        f->m().Users.Close();
        QFile config(f->path() + QStringLiteral("Tessarin.gdb"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("PK\x03\x04 damaged");
        config.close();

        typeName(QStringLiteral("Tom"));
        QTest::mouseClick(box->btnLogin, Qt::LeftButton);
        // An unreadable list of users does not let anyone in.
        QVERIFY(!box->signedIn());
        QCOMPARE(f->messages.size(), 2); // the name typed, then the click
        for (const QString &message : std::as_const(f->messages))
            QVERIFY2(message.startsWith(f->lang("ArchiveUnreadable")), qPrintable(message));
        QVERIFY(config.open(QIODevice::ReadOnly));
        // The damaged file is left byte for byte as it was written.
        QCOMPARE(config.readAll(), QByteArray("PK\x03\x04 damaged"));
    }

    void enterInNameBoxFillsFolder()
    {
        // A data folder outside dat/, given to the user when added.
        const QString folder = f->path() + QStringLiteral("data");
        QVERIFY(QDir().mkpath(folder));
        f->addUser(QStringLiteral("Tom"), QString(), folder);
        openLogin();

        typeName(QStringLiteral("tom"));
        // Return in the name box fills the data path with the user's folder plus a trailing
        // separator, even though the name was typed in lower case.
        QCOMPARE(box->DatabasePath->text(), folder + u'/');
        QCOMPARE(QApplication::focusWidget(), box->InputPassword);

        // The box belongs to the login window, so it cannot hide behind it.
        QWidget *owner = nullptr;
        // Records the message box's parent and text and answers Ok.
        setMessageBoxHook([&](QMessageBox &message) {
            owner = message.parentWidget();
            f->messages << message.text();
            return int(QMessageBox::Ok);
        });
        // Tomas begins with Tom, so a name is matched whole, not by its start.
        typeName(QStringLiteral("Tomas"));
        QCOMPARE(f->messages, QStringList{f->lang("InvalidUser")});
        // The message box is parented to the login window.
        QCOMPARE(owner, box.get());
        QCOMPARE(box->lbMessage->text(), f->lang("InvalidUser"));
        // An unknown name clears the data path the previous name had filled.
        QCOMPARE(box->DatabasePath->text(), QString());
        // Focus returns to the name box or to the line edit inside it.
        QVERIFY(box->InputUserName->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == box->InputUserName);
    }

    // Failed attempts count unknown names and wrong passwords together; the third closes
    // the window after the fixed-caption box, two more tones and a pause.
    void threeFailuresClose_data()
    {
        // Each attempt is a name and a password around a colon; x: gives an empty password.
        QTest::addColumn<QStringList>("attempts"); // name:password
        QTest::addColumn<int>("wrongPasswords");
        QTest::newRow("wrong passwords") << QStringList{"tom:a", "tom:b", "tom:c"} << 3;
        QTest::newRow("unknown names") << QStringList{"x:", "y:", "z:"} << 0;
        QTest::newRow("both") << QStringList{"x:", "tom:b", "z:"} << 1;
    }
    void threeFailuresClose()
    {
        QFETCH(QStringList, attempts);
        QFETCH(int, wrongPasswords);
        f->addUser(QStringLiteral("Tom"), QStringLiteral("Secret"));
        openLogin();

        // Text is set directly and the login button clicked, so each attempt goes through the
        // button, not through Return.
        for (const QString &attempt : std::as_const(attempts)) {
            QVERIFY(box->isVisible());
            const QStringList parts = attempt.split(u':');
            box->InputUserName->setEditText(parts[0]);
            box->InputPassword->setText(parts[1]);
            QTest::mouseClick(box->btnLogin, Qt::LeftButton);
        }
        QVERIFY(!box->isVisible());
        QVERIFY(!box->signedIn());
        // After three failures the window closes rejected.
        QCOMPARE(box->result(), int(QDialog::Rejected));
        QVERIFY(f->messages.contains(f->lang("Err3times")));
        // captions and messages line up by index, so the caption of the three-failures box is
        // found where its message sits.
        QCOMPARE(f->captions.at(f->messages.indexOf(f->lang("Err3times"))), QStringLiteral("黛岚个人助理"));
        // Each unknown name shows InvalidUser once, so the both row expects 3 - 1 = 2.
        QCOMPARE(f->messages.count(f->lang("InvalidUser")), attempts.size() - wrongPasswords);
        // One tone pair per wrong password and one more at the close: the both row gives beeps(2),
        // the unknown names row beeps(1).
        QCOMPARE(f->tones, beeps(wrongPasswords + 1));
    }

    // A folder given at login is checked, kept in Users and used at the next start.
    void folderTypedAnewIsKept()
    {
        f->addUser(QStringLiteral("Tom"), QStringLiteral("pw"));
        f->restart(); // the end of the run writes the signed-in user's open tables back
        // The archive is moved out of dat/ so the stored folder no longer holds it.
        const QString moved = f->path() + QStringLiteral("moved");
        QVERIFY(QDir().mkpath(moved));
        QVERIFY(QFile::rename(f->path() + QStringLiteral("dat/Tom.gdb"), moved + QStringLiteral("/Tom.gdb")));
        openLogin();

        typeName(QStringLiteral("Tom"));
        box->InputPassword->setText(QStringLiteral("pw"));
        QTest::mouseClick(box->btnLogin, Qt::LeftButton);
        // The message is the DataFileName text, the old archive path, a blank and the
        // NotExistReset text.
        QCOMPARE(f->messages, QStringList{f->lang("DataFileName") + f->path() +
                                          QStringLiteral("dat/Tom.gdb ") + f->lang("NotExistReset")});
        QVERIFY(!box->signedIn());

        box->DatabasePath->setFocus();
        box->DatabasePath->selectAll();
        // The new folder is typed without a trailing separator.
        QTest::keyClicks(box->DatabasePath, moved);
        QTest::keyClick(box->DatabasePath, Qt::Key_Return);
        // Return in the data path box moves focus to the password box.
        QCOMPARE(QApplication::focusWidget(), box->InputPassword);
        // PW matches pw, since passwords ignore case.
        box->InputPassword->setText(QStringLiteral("PW"));
        QTest::keyClick(box->InputPassword, Qt::Key_Return);
        QVERIFY(box->signedIn());
        // The typed folder is kept with a trailing separator added.
        QCOMPARE(session().UserDataPath, moved + u'/');

        box.reset();
        // After a fresh start the moved folder is still the one selected for Tom, and Tom still
        // counts as having an archive there.
        f->restart();
        SelectUserDb(QStringLiteral("Tom"));
        QCOMPARE(session().UserDataPath, moved + u'/');
        QCOMPARE(UsersWithArchive(), QStringList{QStringLiteral("Tom")});
    }

    void doubleClickCyclesNames()
    {
        f->addUser(QStringLiteral("Tom"), QString());
        f->addUser(QStringLiteral("Ann"), QString());
        // Both users have no password, so only the names matter.
        openLogin();
        QLineEdit *edit = box->InputUserName->lineEdit();
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            QTest::mouseDClick(edit, Qt::LeftButton);
            seen << edit->text();
        }
        // Starting from an empty box, each double click shows the next name and wraps from the
        // last back to the first.
        QCOMPARE(seen, (QStringList{"Ann", "Tom", "Ann"}));
        edit->setText(QStringLiteral("nobody"));
        // A name not in the list starts the cycle again at the first name.
        QTest::mouseDClick(edit, Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("Ann"));
    }

    // The same window as about window: no login controls, and a click anywhere closes it.
    void aboutBoxClosesOnClick()
    {
        bool loginHidden = false;
        test::answeringModal(
            [&](QDialog *window) {
                // In about mode the login controls are hidden while the label shows.
                loginHidden = !test::control<QComboBox>(window, "InputUserName")->isVisible() &&
                              !test::control<QPushButton>(window, "btnLogin")->isVisible() &&
                              test::control<QLabel>(window, "Label1")->isVisible();
                // A click on another label closes the window.
                QTest::mouseClick(test::control<QLabel>(window, "Label2"), Qt::LeftButton);
                QVERIFY(!window->isVisible());
            },
            [] {
                ShowAboutBox();
                return true;
            });
        QVERIFY(loginHidden);
    }

    // The name typed last shows again at the next login, also when nobody signed in.
    void lastNameIsRemembered()
    {
        f->addUser(QStringLiteral("Tom"), QStringLiteral("pw"));
        // The window is left with Exit after a name is typed, so nobody signs in.
        const bool signedIn = test::answeringModal(
            [](QDialog *window) {
                auto *name = test::control<QComboBox>(window, "InputUserName");
                QCOMPARE(name->currentText(), QString());
                // Only Tom has an archive, so the name box lists one name.
                QCOMPARE(name->count(), 1);
                name->setEditText(QStringLiteral("tom"));
                QTest::mouseClick(test::control<QPushButton>(window, "btnExit"), Qt::LeftButton);
            },
            [] { return RunLoginWindow(UsersWithArchive()); });
        QVERIFY(!signedIn);
        // The name is remembered as typed, in lower case.
        QCOMPARE(lastUserName(), QStringLiteral("tom"));

        QString shown;
        test::answeringModal(
            [&](QDialog *window) {
                // The second login window opens with the remembered name already in the box.
                shown = test::control<QComboBox>(window, "InputUserName")->currentText();
            },
            [] { return RunLoginWindow(UsersWithArchive()); });
        QCOMPARE(shown, QStringLiteral("tom"));
    }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
