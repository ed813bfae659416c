// The backup dialog and the main window's restore, used as a user does: through the main
// window's commands, with the folder dialog and message boxes answered by hooks.
#include "UserFixture.h"
#include "app/BackData.h"
#include "app/MAIN.h"
#include "app/RestoreData.h"
#include "app/UserCommands.h"
#include "sync/BackupCopy.h"
#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace tessarin;

// Each test builds a fresh fixture with the user Tom, a shown main window with its timers started
// and an empty temporary folder as the backup target, so no archive or setting carries over from
// one test to the next.
class TestBackupRestore : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::UserFixture> f;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<QTemporaryDir> usb;
    QStringList m_folderDialogs;

    // Appends one row to Tom's Task table and saves the table, so a test can tell data written
    // before a backup from data written after it.
    void addTask(const QString &text)
    {
        TGnTbl &task = f->m().Task;
        QVERIFY_OK(task.OpenTable());
        QVERIFY_OK(task.Append());
        task.FieldByName("TaskDesc").setValue(text);
        QVERIFY_OK(task.Post());
        QVERIFY_OK(task.SaveTable());
    }
    // Returns the TaskDesc text of every row in record order, reopening the table first so rows
    // replaced by a restore are what gets read.
    QStringList tasks()
    {
        TGnTbl &task = f->m().Task;
        // QVERIFY_OK sits in a lambda so that its early return on failure leaves the lambda; this
        // function has to return a list.
        [&] { QVERIFY_OK(task.OpenTable()); }();
        QStringList texts;
        const int field = task.FieldIndex("TaskDesc");
        for (int row = 0; row < task.RecordCount(); ++row)
            texts << task.valueAt(row, field).toString();
        return texts;
    }
    // The folder dialog answers `folder` (and counts that it was asked).
    void answerFolder(const QString &folder)
    {
        // The lambda captures the folder by value, so the answer outlives the caller's argument,
        // and it gives that same folder to every folder dialog until the hook is replaced.
        setFileDialogHook([this, folder](QFileDialog &dialog) {
            // The titles let a test check which prompt asked for a folder, or that no prompt did.
            m_folderDialogs << dialog.windowTitle();
            return folder;
        });
    }
    // Runs the restore through the main window's registered action, as the menu would, so it sees
    // the window's timers and open windows.
    void restore() { form->action("mnRestoreDB")->trigger(); }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<test::UserFixture>();
        f->addUser("Tom", QString());
        RegisterCommand("mnBackDB", RunBackDataForm);
        RegisterCommand("mnRestoreDB", RestoreData);
        RegisterCommand("CreateAddrBookFromUAddrFld", BuildAddressBook);
        form = std::make_unique<TMainForm>();
        form->setTrayAvailable(true);
        form->show();
        form->startTimers();
        // A new folder per test, so a Tom.gdb left by one test never satisfies the folder check in
        // another.
        usb = std::make_unique<QTemporaryDir>();
        m_folderDialogs.clear();
    }
    void cleanup()
    {
        // The hook captures this, so it is cleared before the fixture and the window go away.
        setFileDialogHook({});
        // The window is destroyed before the commands are unregistered and before the fixture it
        // was built on is reset.
        form.reset();
        ClearRegistrations();
        f.reset();
    }

    void backupDialogCopiesIntoTheChosenFolder()
    {
        // A folder that does not exist yet, whose name also holds a space.
        const QString missing = usb->path() + "/not yet";
        // The first lambda drives the modal backup dialog once it is open; the second opens it
        // through the main window's command.
        test::answeringModal(
            [&](QDialog *dialog) {
                auto *box = test::control<QLineEdit>(dialog, "DataPath");
                auto *start = test::control<QPushButton>(dialog, "btnStart");
                QVERIFY2(!test::control<QCheckBox>(dialog, "cbBackMail")->isEnabled(), "no mail module here");
                box->setText(missing);
                // Start stays disabled while the path names a missing folder and becomes enabled
                // once it names an existing one.
                QVERIFY(!start->isEnabled());
                box->setText(usb->path());
                QVERIFY(start->isEnabled());
                QTest::mouseClick(start, Qt::LeftButton);
            },
            [&] {
                form->action("mnBackDB")->trigger();
                return 0;
            });
        // value(0) yields an empty string when no message came, so a missing message fails the
        // comparison instead of reading past the list.
        QCOMPARE(f->messages.value(0), f->lang("BackupEnd"));
        QVERIFY(QFileInfo::exists(usb->path() + "/Tom.gdb"));
        // The chosen folder is kept under BackPath followed by the user name, here BackPathTom.
        QCOMPARE(GetSysStr("BackPathTom", QString()), usb->path());
        QVERIFY(form->TaskTimer->isActive());
    }

    // Any window besides the main window (a reminder prompt, a dialog) stops the restore
    // before it asks for a folder; the timers run again afterwards.
    void restoreRefusedWhileAWindowIsOpen()
    {
        // A plain shown dialog is enough to count as a second window.
        QDialog prompt;
        prompt.show();
        answerFolder(usb->path());
        restore();
        // Exactly one message, the refusal, and the check in the next line shows no folder was
        // asked for first.
        QCOMPARE(f->messages, QStringList{f->lang("CloseWinBeforeDbRestore")});
        QVERIFY(m_folderDialogs.isEmpty());
        QVERIFY(form->TaskTimer->isActive());
        QVERIFY(form->MailTimer->isActive());
    }

    void restoreRefusesAFolderWithoutTheUser()
    {
        addTask("mine");
        // The folder is empty, so it holds no Tom.gdb for this user.
        answerFolder(usb->path());
        restore();
        // Exactly one folder prompt came, titled with the SpecifyDBFolder text, before the folder
        // was refused.
        QCOMPARE(m_folderDialogs, QStringList{f->lang("SpecifyDBFolder")});
        QCOMPARE(f->messages, QStringList{f->lang("DBFolderErr")});
        // The refused restore leaves the task written before it in place.
        QCOMPARE(tasks(), QStringList{"mine"});
        QVERIFY(form->TaskTimer->isActive());
    }

    // The restore brings back the backup's data; restoring from the folder it kept undoes it.
    void restoreAndUndo()
    {
        addTask("before the backup");
        // The backup is made directly into the temporary folder, so only the first task is in it.
        QVERIFY_OK(BackUpUserData({"Tom", session().UserDataPath, QString(), usb->path()}).status);
        // The second task exists only in the live data, so its loss after the restore shows the
        // backup was read.
        addTask("after the backup");

        answerFolder(usb->path());
        restore();
        // startsWith allows more text after the RestoreEnd text; on failure every message is
        // printed, joined by bars.
        QVERIFY2(f->messages.value(0).startsWith(f->lang("RestoreEnd")), qPrintable(f->messages.join('|')));
        QCOMPARE(tasks(), QStringList{"before the backup"});
        QVERIFY(form->TaskTimer->isActive());
        // The User table is open again, so the program goes on signed in after the restore.
        QVERIFY(f->m().User.Active());

        // The restore keeps the replaced data in a folder named BeforeRestore-something under the
        // user data path; after one restore there is exactly one.
        const QStringList kept = QDir(session().UserDataPath).entryList({"BeforeRestore-*"}, QDir::Dirs);
        QCOMPARE(kept.size(), 1);
        // UserDataPath ends in a separator, so the folder name is appended directly.
        answerFolder(session().UserDataPath + kept.first());
        restore();
        QCOMPARE(tasks(), (QStringList{"before the backup", "after the backup"}));
    }

    // A backup whose user archive is damaged: the user's previous data comes back and the
    // program goes on with it.
    void damagedBackupLeavesThePreviousData()
    {
        addTask("mine");
        // A file under the user's archive name that holds plain text, so the folder is not refused
        // for lacking the user, yet the archive cannot be read.
        QFile damaged(usb->path() + "/Tom.gdb");
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("this is not an archive");
        damaged.close();

        answerFolder(usb->path());
        restore();
        QCOMPARE(f->messages, QStringList{f->lang("RestoreUnreadable")});
        QCOMPARE(tasks(), QStringList{"mine"});
        QVERIFY(f->m().User.Active());
        QVERIFY(form->TaskTimer->isActive());
    }
};

QTEST_MAIN(TestBackupRestore)
#include "test_backuprestore.moc"
