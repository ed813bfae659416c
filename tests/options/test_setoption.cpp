// The options window as a user drives it from the main window: toolbar buttons that follow
// their boxes at once and after a restart, the main window's options, the field definitions
// moved and edited with the address book rebuilt on closing (and only then), the item tree,
// every control of the synchronisation page stored under its key, the FTP password kept out
// of the settings, and the maintenance page shown on a development installation only.
#include "TableRows.h"
#include "addressbook/AddrBookLayout.h"
#include "app/MAIN.h"
#include "app/UserDb.h"
#include "app/UserFixture.h"
#include "options/OptionTables.h"
#include "options/windows/OptionsWindows.h"
#include "options/windows/SetOption.h"
#include "storage/TableModel.h"
#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace tessarin;
using test::column;
using test::control;
using test::post;

namespace
{

// Answers the next input box with `text` once it shows.
void answerInput(const QString &text)
{
    // Polls every 10 ms from the event loop that the input dialog's own exec keeps running, so it
    // has to be started before the click that opens the dialog.
    auto *poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, text] {
        // Any other modal window, or none, leaves the timer polling.
        auto *input = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!input) return;
        // Stops and deletes itself after answering once, so each call answers exactly one dialog.
        poll->stop();
        poll->deleteLater();
        input->setTextValue(text);
        input->accept();
    });
    poll->start();
}

} // namespace

// Each test gets a fixture with the user Tom signed in, the options windows registered, and a main
// window shown.
class TestSetOption : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<test::UserFixture> f;
    // Destroyed before the fixture in cleanup and before every restart, so a main window never
    // outlives its user's module.
    std::unique_ptr<TMainForm> form;

    void newForm()
    {
        // The old main window is destroyed before the new one is built, so two never exist at
        // once.
        form.reset();
        form = std::make_unique<TMainForm>();
        form->setTrayAvailable(true);
        form->show();
    }

    // The button may be absent; isVisibleTo judges it relative to the toolbar rather than the
    // screen.
    bool mailButtonShown() const
    {
        auto *button = form->TBToolbar1->findChild<QToolButton *>(QStringLiteral("tbMail"));
        return button && button->isVisibleTo(form->TBToolbar1);
    }

    // The options window, open, with its tables ready as the main window leaves them.
    std::unique_ptr<TSetOptionFrm> openOptions()
    {
        // Shown without exec, so the tests drive it directly; it closes when the pointer goes out
        // of scope.
        auto options = std::make_unique<TSetOptionFrm>();
        options->show();
        return options;
    }

    // The signed-in user's address book with cards numbered 1, 2 and 5.
    void bookOfCardsOneTwoFive()
    {
        // The same book as the engine test: cards 1 to 5 posted, 3 and 4 deleted, and the book
        // saved.
        Tdm &d = f->m();
        QVERIFY_OK(CreateAddrBookFromUAddrFld(d));
        for (int i = 1; i <= 5; ++i)
            QVERIFY_OK(post(d.AddrBook, {{"name", QStringLiteral("card %1").arg(i)}}));
        for (int gone : {3, 4}) {
            QVERIFY(d.AddrBook.Locate(QStringLiteral("userid"), gone));
            QVERIFY_OK(d.AddrBook.Delete());
        }
        QVERIFY_OK(d.AddrBook.SaveTable());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // No secret service: the address leads nowhere.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessarin-test-bus");
    }
    void init()
    {
        f = std::make_unique<test::UserFixture>();
        f->addUser(QStringLiteral("Tom"), QString());
        // Registered before the main window is built, and cleared in cleanup before the fixture
        // goes.
        RegisterOptionsWindows();
        newForm();
    }
    void cleanup()
    {
        form.reset();
        ClearRegistrations();
        f.reset();
    }

    void mailButtonHidesAtOnceAndAfterARestart()
    {
        // Waited for because the toolbar's buttons settle only once the window has been laid out.
        QTRY_VERIFY(mailButtonShown());
        bool hiddenAtOnce = false;
        // The first function acts on the modal options window once it shows; the second opens it
        // from the menu action.
        test::answeringModal(
            [&](QDialog *options) {
                QCheckBox *mail = control<QCheckBox>(options, "tbMail");
                QVERIFY(mail->isChecked());
                mail->click();
                // Waits while the options window is still open, so the check proves the button
                // hides before the window closes.
                hiddenAtOnce = QTest::qWaitFor([&] { return !mailButtonShown(); }); // once laid out
                options->accept();
            },
            [&] {
                form->action("mnOption")->trigger();
                return 0;
            });
        QVERIFY(hiddenAtOnce);
        // The default is true, so reading false proves false was stored.
        QVERIFY(!GetUserBool(QStringLiteral("tbMail"), true));

        form.reset();
        // The user has to be signed in again and his database selected before the new main window
        // reads his settings.
        f->restart();
        session().CurUserName = QStringLiteral("Tom");
        SelectUserDb(QStringLiteral("Tom"));
        newForm();
        // Waits for a button that is still shown, so the mail check below runs on a laid-out
        // toolbar.
        QTRY_VERIFY(!form->TBToolbar1->findChild<QToolButton *>(QStringLiteral("tbTask"))->isHidden());
        QVERIFY(!mailButtonShown());
    }

    // A box of the main window's options acts as its menu tick.
    void mainWindowOptionsActAsTheMenu()
    {
        auto options = openOptions();
        QCheckBox *hour = control<QCheckBox>(options.get(), "optHourSound");
        QVERIFY(hour->isVisible());
        QCOMPARE(hour->isChecked(), form->optionChecked(QStringLiteral("mnHourSound")));
        const bool before = hour->isChecked();
        // A click on the box flips the main window's menu option at once, before the options
        // window closes.
        hour->click();
        QCOMPARE(form->optionChecked(QStringLiteral("mnHourSound")), !before);
        // The box's text carries no accelerator ampersand.
        QVERIFY(!hour->text().contains(u'&'));
    }

    // The first definition up and the last down change nothing; a real move and an edited
    // title carry the cards into the new layout as the window closes, each keeping its number.
    void fieldDefinitionsMovedAndTheBookRebuilt()
    {
        bookOfCardsOneTwoFive();
        TGnTbl &defs = f->m().UAddrFld;
        auto options = openOptions();
        auto *grid = control<QTableView>(options.get(), "UAddrFldGrid");
        const QStringList numbers = column(defs, "FldNo");
        const QStringList names = column(defs, "Name");

        // Moving the first row up and the last row down must change neither names nor numbers, nor
        // mark the fields changed.
        grid->selectRow(0);
        options->btnUp->click();
        grid->selectRow(int(names.size()) - 1);
        options->btnDown->click();
        QCOMPARE(column(defs, "Name"), names);
        QCOMPARE(column(defs, "FldNo"), numbers);
        QVERIFY(!options->fieldsChanged());

        // Taken from the order before the move; after moving up, nickname sits at nickname - 1.
        const int nickname = int(names.indexOf(QStringLiteral("nickname")));
        grid->selectRow(nickname);
        QCOMPARE(options->edName->text(), QStringLiteral("nickname"));
        // Name and type can only be read in the editor; only properties such as the title change.
        QVERIFY(options->edName->isReadOnly() && options->edType->isReadOnly());
        options->btnUp->click();
        QCOMPARE(column(defs, "Name").at(nickname - 1), QStringLiteral("nickname"));
        QCOMPARE(options->edName->text(), QStringLiteral("nickname")); // still the current one
        options->edTitle->setText(QStringLiteral("外号"));
        // setText does not emit editingFinished, so it is emitted by hand to commit the title as
        // leaving the box would.
        Q_EMIT options->edTitle->editingFinished();
        QVERIFY(options->fieldsChanged());
        // Grid column 1 shows the title, and it follows the moved row.
        QCOMPARE(grid->model()->index(nickname - 1, 1).data().toString(), QStringLiteral("外号"));

        // Closing is what rebuilds the book; the checks below see the new layout and the kept card
        // numbers 1, 2 and 5.
        options->btnClose->click();
        Tdm &d = f->m();
        QCOMPARE(d.AddrBook.Fields().at(nickname - 1).name, QStringLiteral("nickname"));
        d.AddrBook.setIndexFieldNames(QStringLiteral("userid"));
        QCOMPARE(column(d.AddrBook, "userid"), (QStringList{"1", "2", "5"}));
    }

    void alignmentAndListShownInWords()
    {
        auto options = openOptions();
        auto *grid = control<QTableView>(options.get(), "UAddrFldGrid");
        const int row = int(column(f->m().UAddrFld, "Name").indexOf(QStringLiteral("name")));
        grid->selectRow(row);
        // Alignment and the list flag show in words from the language file: column 2 for
        // alignment, column 4 "YesStr" or empty for the list flag.
        options->rbMiddle->click();
        QVERIFY(options->cbList->isChecked()); // the shipped name is a list column
        options->cbList->click();              // off
        QCOMPARE(grid->model()->index(row, 2).data().toString(), f->lang("ItemAlignMiddle"));
        QCOMPARE(grid->model()->index(row, 4).data().toString(), QString());
        options->cbList->click(); // on
        QCOMPARE(grid->model()->index(row, 4).data().toString(), f->lang("YesStr"));
        QVERIFY(options->fieldsChanged());
    }

    // Changing only the synchronisation settings leaves the user's archive, and so the
    // address book, untouched.
    void syncSettingsAloneLeaveTheAddressBook()
    {
        bookOfCardsOneTwoFive();
        // The first visit may write the item table, so the archive stamp is taken after it.
        openOptions()->accept(); // the first visit seeds the user's item table
        const QString archive = f->m().UserDB.archivePath();
        const QString before = test::writeStamp(archive);
        const FieldDefs layout = f->m().AddrBook.Fields();

        auto options = openOptions();
        options->cbNote->click();
        options->accept();
        QVERIFY(GetUserBool(QStringLiteral("sNote"), false));
        // Only a synchronisation box changed, so neither the archive's stamp nor the book's field
        // count moves.
        QCOMPARE(test::writeStamp(archive), before);
        QCOMPARE(f->m().AddrBook.Fields().size(), layout.size());
    }

    // Columns: a control's object name, the value to give it, the settings key, and what the key
    // should then hold; numbers and texts are stored as text, radio buttons store their group's
    // flag, and passwords store nothing.
    void syncControlsStoredUnderTheirKeys_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("notebook") << "cbNote" << QVariant(true) << "sNote" << QVariant(true);
        QTest::newRow("address book off") << "cbAddr" << QVariant(false) << "sAddr" << QVariant(false);
        QTest::newRow("at start-up") << "cbOpen" << QVariant(true) << "oopen" << QVariant(true);
        QTest::newRow("every few minutes") << "cbCycle" << QVariant(true) << "oCycle" << QVariant(true);
        QTest::newRow("minutes") << "fCycleMin" << QVariant(20) << "CycleMin"
                                 << QVariant(QStringLiteral("20"));
        // Choosing recent days stores SyncAll as false.
        QTest::newRow("recent days") << "rbRecent" << QVariant(true) << "SyncAll" << QVariant(false);
        QTest::newRow("days") << "rbSyncDays" << QVariant(7) << "SyncDays" << QVariant(QStringLiteral("7"));
        QTest::newRow("shared folder") << "cbByDir" << QVariant(true) << "ByDir" << QVariant(true);
        QTest::newRow("folder") << "fDir" << QVariant("/srv/share") << "ExpPath"
                                << QVariant(QStringLiteral("/srv/share"));
        QTest::newRow("by mail") << "cbByMail" << QVariant(true) << "ByMail" << QVariant(true);
        QTest::newRow("mailbox") << "fMailBox" << QVariant("tom@example.org") << "MailBox"
                                 << QVariant(QStringLiteral("tom@example.org"));
        QTest::newRow("by ftp") << "cbByFTP" << QVariant(true) << "byFtp" << QVariant(true);
        QTest::newRow("ftp host") << "ftpHost" << QVariant("ftp.example.org:21") << "FtpHost"
                                  << QVariant(QStringLiteral("ftp.example.org:21"));
        QTest::newRow("ftp user") << "ftpUser" << QVariant("tom") << "FtpUser"
                                  << QVariant(QStringLiteral("tom"));
        QTest::newRow("ftp folder") << "ftpDir" << QVariant("/pub") << "FtpDir"
                                    << QVariant(QStringLiteral("/pub"));
        QTest::newRow("encrypted") << "cbEncodeDb" << QVariant(true) << "EncodeDB" << QVariant(true);
        QTest::newRow("ftp password not kept")
            << "ftpPass" << QVariant("s3cret") << "FtpPass" << QVariant(QStringLiteral(""));
        QTest::newRow("data password not kept")
            << "fPassword" << QVariant("s3cret") << "PassWord" << QVariant(QStringLiteral(""));
    }
    void syncControlsStoredUnderTheirKeys()
    {
        QFETCH(QString, control);
        QFETCH(QVariant, value);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        auto options = openOptions();
        QWidget *widget = options->findChild<QWidget *>(control);
        QVERIFY(widget);
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            // Clicked only when the state differs, so the window's handlers run as for a user, and
            // an already matching box is left alone.
            if (button->isChecked() != value.toBool()) button->click();
        } else if (auto *line = qobject_cast<QLineEdit *>(widget)) {
            line->setText(value.toString());
        } else if (auto *number = qobject_cast<QSpinBox *>(widget)) {
            number->setValue(value.toInt());
        }
        // The close button is what stores the page.
        options->btnClose->click();
        if (stored.typeId() == QMetaType::Bool)
            QCOMPARE(GetUserBool(key, !stored.toBool()), stored.toBool());
        else
            QCOMPARE(GetUserStr(key, QString()), stored.toString());

        // The window shows what was stored.
        options = openOptions();
        // Reopened, the window shows the stored values, but a password box stays empty whatever
        // was typed.
        widget = options->findChild<QWidget *>(control);
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            QCOMPARE(button->isChecked(), value.toBool());
        else if (auto *line = qobject_cast<QLineEdit *>(widget))
            QCOMPARE(line->text(), line->echoMode() == QLineEdit::Password ? QString() : value.toString());
        else if (auto *number = qobject_cast<QSpinBox *>(widget))
            QCOMPARE(number->value(), value.toInt());
    }

    void passwordsNotKeptSaysSo()
    {
        auto options = openOptions();
        // The sync page is made current first, since widgets on a hidden tab page never count as
        // visible.
        options->PageControl->setCurrentWidget(options->tsSync);
        QVERIFY(options->lbSecretNote->isVisible());
        QVERIFY(!options->lbSecretNote->text().isEmpty());
    }

    void itemTreeAddDeleteAndSave()
    {
        auto options = openOptions();
        QTreeWidget *tree = options->ItemTree;
        QVERIFY(tree->topLevelItemCount() > 0);
        // With no current item, adding a child is disabled.
        QVERIFY(!options->btnAddChild->isEnabled()); // nothing selected yet
        QTreeWidgetItem *first = tree->topLevelItem(0);
        const QString parentName = first->text(0);
        tree->setCurrentItem(first);
        QVERIFY(options->btnAddChild->isEnabled());

        // Started before the click, because the click blocks inside the input dialog until it is
        // answered.
        answerInput(QStringLiteral("新项目"));
        options->btnAddChild->click();
        QCOMPARE(first->child(first->childCount() - 1)->text(0), QStringLiteral("新项目"));
        tree->setCurrentItem(first);
        answerInput(QStringLiteral("新大类"));
        // A sibling of a root is appended as the last root.
        options->btnAddSibling->click();
        QCOMPARE(tree->topLevelItem(tree->topLevelItemCount() - 1)->text(0), QStringLiteral("新大类"));
        const int roots = tree->topLevelItemCount();
        tree->setCurrentItem(tree->topLevelItem(1));
        // Deleting root 1 leaves one root fewer.
        options->btnDelItem->click();
        QCOMPARE(tree->topLevelItemCount(), roots - 1);

        options->btnSaveItems->click();
        TGnTbl &items = f->m().IoItem;
        QVERIFY(items.Active());
        QVERIFY(items.Locate(QStringLiteral("subname"), QStringLiteral("新项目")));
        const int parentId = items.FieldByName(QStringLiteral("PId")).AsInteger();
        // The new child's PId leads to the row of the first root, so the parent link survives the
        // save.
        QVERIFY(items.Locate(QStringLiteral("ID"), parentId));
        QCOMPARE(items.FieldByName(QStringLiteral("subname")).AsString(), parentName);
        QVERIFY(items.Locate(QStringLiteral("subname"), QStringLiteral("新大类")));
        // The new top-level item is stored as a root with PId 0.
        QCOMPARE(items.FieldByName(QStringLiteral("PId")).AsInteger(), 0);
    }

    void maintenancePageOnlyOnADevelopmentInstallation()
    {
        auto options = openOptions();
        // Without the marker file the maintenance page is not among the tabs.
        QCOMPARE(options->PageControl->indexOf(options->tsAddrFld), -1);
        options->accept();

        // An empty file under the fixture's folder is enough; the window checks for it when it is
        // built, so it has to be opened again.
        QFile marker(f->path() + QLatin1String(DevelopmentMarkerFile));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        options = openOptions();
        QVERIFY(options->PageControl->indexOf(options->tsAddrFld) >= 0);
        // The page shows the definitions, more than ten rows.
        QVERIFY(options->AddrFldGrid->model()->rowCount() > 10);
    }
};

// The options window and main window need a full GUI application.
QTEST_MAIN(TestSetOption)
#include "test_setoption.moc"
