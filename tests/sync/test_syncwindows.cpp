// The synchronisation as the user meets it: the keep-or-update window of a conflict (closing
// it keeps the local values) and the main window's commands.
#include "addressbook/windows/UpdBySel.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/Settings.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"
#include "sync/DataSync.h"
#include "sync/windows/SyncWindows.h"
#include "ui/FormRegistry.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace tessarin;

// Shows the conflict window through AskKeepLocal and runs the sync menu commands. Each check reads
// what the window showed from the three fields that answer fills.
class TestSyncWindows : public QObject
{
    Q_OBJECT
private:
    // Written by the timer callback in answer and read after AskKeepLocal returns. They hold the
    // caption and the two memo texts as the window showed them.
    QString m_caption, m_old, m_new;

    // Answers the next choice window with `action` once it shows, noting what it showed.
    void answer(const QString &action)
    {
        // A zero-delay single shot fires only once an event loop turns, which here is the loop of
        // the modal window. So answer must be armed before AskKeepLocal is called, because that
        // call does not return until the window is gone.
        QTimer::singleShot(0, this, [this, action] {
            auto *form = qobject_cast<TUpdBySelFrm *>(QApplication::activeModalWidget());
            // A failed QVERIFY here records the failure and leaves only this lambda, not the test
            // function.
            QVERIFY(form);
            m_caption = form->windowTitle();
            m_old = form->OldMemo->toPlainText();
            m_new = form->NewMemo->toPlainText();
            if (action == QLatin1String("close"))
                form->close();
            else if (action == QLatin1String("escape"))
                QTest::keyClick(form, Qt::Key_Escape);
            else
                form->findChild<QPushButton *>(action)->click();
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A fresh Session keeps earlier state from leaking in. LangName then picks the .ini file
        // that OpenLangFile loads in each test.
        session() = Session();
        session().LangName = QStringLiteral("中文(中国)");
    }

    void choice_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("keep");
        // Closing the window and pressing Escape both count as keeping the local values, like
        // btnKeep. Only btnUpdate makes AskKeepLocal return false.
        QTest::newRow("closed without a choice") << "close" << true;
        QTest::newRow("left with Escape") << "escape" << true;
        QTest::newRow("keep") << "btnKeep" << true;
        QTest::newRow("update") << "btnUpdate" << false;
    }

    void choice()
    {
        QFETCH(QString, action);
        QFETCH(bool, keep);
        test::StagedFolder folder;
        OpenLangFile(session().LangName + QStringLiteral(".ini"));
        SyncConflict conflict;
        conflict.label = QStringLiteral("通讯录");
        conflict.current = QStringLiteral(" 张三 139");
        conflict.incoming = QStringLiteral(" 张三 135");
        answer(action);
        QCOMPARE(AskKeepLocal(conflict), keep);
        // The caption is the C entry of section UpdBySelFrm in the open language file, then "-",
        // then conflict.label. An example is "<C text>-通讯录".
        QCOMPARE(m_caption,
                 GetLangStr(QStringLiteral("UpdBySelFrm"), QStringLiteral("C")) + QStringLiteral("-通讯录"));
        QCOMPARE(m_old, conflict.current);
        QCOMPARE(m_new, conflict.incoming);
        // No modal widget remains on any of the four paths, so every answer really closed the
        // window.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void noteBodiesShowAsRichText()
    {
        test::StagedFolder folder;
        SyncConflict conflict;
        // With richText set, the window shows currentBody and incomingBody as rich text rather
        // than current and incoming. The memos' plain text then reduces the RTF to its words, and
        // trimmed allows for surrounding whitespace.
        conflict.richText = true;
        conflict.currentBody = "{\\rtf1\\ansi here}";
        conflict.incomingBody = "{\\rtf1\\ansi there}";
        answer(QStringLiteral("btnKeep"));
        QVERIFY(AskKeepLocal(conflict));
        QCOMPARE(m_old.trimmed(), QStringLiteral("here"));
        QCOMPARE(m_new.trimmed(), QStringLiteral("there"));
    }

    void commandsExportAndImport()
    {
        test::StagedFolder folder;
        OpenLangFile(session().LangName + QStringLiteral(".ini"));
        Tdm d;
        d.setProgramFolder(folder.path());
        d.UserDB.DatabaseFile = folder.path() + QStringLiteral("dat/Tom");
        d.UserDB.password = QStringLiteral("user-test");
        d.AddrBook.FieldDefinitions = {strField(QStringLiteral("name"), 20)};
        setDm(&d);
        installSettingsStore(&d.sysdef, &d.SysQry);
        session().CurUserName = QStringLiteral("Tom");
        session().UserDataPath = folder.path() + QStringLiteral("dat/");
        QStringList messages;
        // Every message box is recorded and answered Ok so none blocks. The isEmpty check further
        // down then proves that neither command reported anything.
        setMessageBoxHook([&messages](QMessageBox &box) {
            messages << box.text();
            return int(QMessageBox::Ok);
        });
        // The commands are run by their menu names through RunRegisteredCommand, so they must be
        // registered first.
        RegisterSyncWindows();
        // One posted record gives the export something to write. It also gives the import a count
        // that would change if the package were merged.
        QVERIFY_OK(d.AddrBook.OpenTable());
        QVERIFY_OK(d.AddrBook.Append());
        (void)d.AddrBook.FieldByName(QStringLiteral("name")).Assign(QStringLiteral("张三"));
        QVERIFY_OK(d.AddrBook.Post());

        QVERIFY(RunRegisteredCommand(QStringLiteral("mnUpdateOut")));
        // The package name is built from CurUserName plus "Sync.gdb", and its companion adds
        // ".ID". Both are placed in UserDataPath.
        QVERIFY(QFile::exists(session().UserDataPath + QStringLiteral("TomSync.gdb")));
        QVERIFY(QFile::exists(session().UserDataPath + QStringLiteral("TomSync.gdb.ID")));
        QVERIFY(!SynchronisationBusy());
        // This installation's own package is not merged; its companion goes.
        QVERIFY(RunRegisteredCommand(QStringLiteral("mnUpdateIn")));
        QVERIFY(!QFile::exists(session().UserDataPath + QStringLiteral("TomSync.gdb.ID")));
        // Still one record, because the package written by this installation is skipped rather
        // than merged.
        QCOMPARE(d.AddrBook.RecordCount(), 1);
        QVERIFY(messages.isEmpty());

        // Teardown undoes each piece of setup, so later tests see no hook, registrations, sync
        // object, settings store or data module.
        setMessageBoxHook({});
        ClearRegistrations();
        d.DataSync.reset();
        installSettingsStore(nullptr, nullptr);
        setDm(nullptr);
    }
};

QTEST_MAIN(TestSyncWindows)
#include "test_syncwindows.moc"
