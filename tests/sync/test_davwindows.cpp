// The DAV sync as the user meets it, against a real Radicale server: the account window's
// discovery and its refusal of plain http, the password asked once per run and never
// written down, the "sync now" command with its status bar text and log, and a record
// changed on both sides decided in the keep-or-update window.
#include "RadicaleServer.h"
#include "addressbook/AddrBookFixture.h"
#include "support/TestSupport.h"

#include "addressbook/windows/UpdBySel.h"
#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/Settings.h"
#include "storage/datamod.h"
#include "sync/DavAccount.h"
#include "sync/DavCardStore.h"
#include "sync/DavClient.h"
#include "sync/DavLog.h"
#include "sync/DavSyncLog.h"
#include "sync/windows/DavAccountFrm.h"
#include "sync/windows/DavLogFrm.h"
#include "sync/windows/DavPassFrm.h"
#include "sync/windows/DavPassword.h"
#include "sync/windows/DavSyncRun.h"
#include "sync/windows/SyncWindows.h"
#include "ui/FormRegistry.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"
#include "ui/Translate.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>

using namespace tessarin;

namespace
{

const QString kPassword = QLatin1String(test::RadicaleServer::kPassword);
const QString kUser = QLatin1String(test::RadicaleServer::kUser);

// The main window as the sync speaks to it: the status bar's texts.
class StatusBar : public MainServices
{
public:
    QStringList texts;
    std::function<void(const QString &text)> shown;
    bool exiting = false;
    QWidget *mainWindow() override { return nullptr; }
    QWidget *openForm(const QString &) override { return nullptr; }
    bool closeAllWin() override { return true; }
    bool stopWorking() override { return true; }
    void startWorking() override {}
    bool openFormRunning() const override { return false; }
    void showProgress(const QString &text, int) override
    {
        if (text.isEmpty()) return;
        texts << text;
        if (shown) shown(text);
    }
    QProgressBar *progressBar() override { return nullptr; }
    void showTrayAni(const QString &, bool) override {}
    bool checkRestoreFromMin(bool) override { return true; }
    void showHelp(const QString &) override {}
    bool optionChecked(const QString &) const override { return false; }
    QString weekDayName(int) const override { return {}; }
    void applyUserSettings() override {}
    bool exitPending() const override { return exiting; }
};

// Answers the sync's modal windows as they open: the password question from a list of
// answers (none left: cancelled), the keep-or-update window with one button.
class Answers : public QObject
{
public:
    QStringList passwords;
    QStringList reasons; // what each password question said above its box
    QString conflictButton = QStringLiteral("btnKeep");
    QStringList conflictsShown; // the local text each keep-or-update window showed

    Answers()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &Answers::answer);
        m_timer.start();
    }

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *ask = qobject_cast<TDavPassFrm *>(modal)) {
            reasons << (ask->lbReason->isVisible() ? ask->lbReason->text() : QString());
            if (passwords.isEmpty()) {
                ask->btnCancel->click();
            } else {
                ask->edtPassword->setText(passwords.takeFirst());
                ask->btnOK->click();
            }
        } else if (auto *choice = qobject_cast<TUpdBySelFrm *>(modal)) {
            conflictsShown << choice->OldMemo->toPlainText();
            choice->findChild<QPushButton *>(conflictButton)->click();
        }
    }
    QTimer m_timer;
};

// The desktop's secret service, or its absence.
struct Keeper {
    bool available = true;
    QString secret;
    bool held = false;
    DavPassword::Keeper hooks()
    {
        return {[this](bool *found) {
                    *found = held;
                    return secret;
                },
                [this](const QString &value, QString *error) {
                    if (!available) {
                        *error = QStringLiteral("no secret service");
                        return false;
                    }
                    secret = value;
                    held = !value.isEmpty();
                    return true;
                }};
    }
};

} // namespace

class TestDavWindows : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<test::StagedFolder> m_folder;
    std::unique_ptr<QTemporaryDir> m_user; // the user's archive and data folder
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<test::RadicaleServer> m_server;
    StatusBar m_statusBar;
    Keeper m_keeper;
    QStringList m_messages;

    bool startServer()
    {
        m_server = std::make_unique<test::RadicaleServer>();
        return m_server->start();
    }
    DavAccount serverAccount() const
    {
        DavAccount account;
        account.server = m_server->root();
        account.user = kUser;
        account.addressBook = m_server->addressBook();
        account.calendar = m_server->calendar();
        return account;
    }
    // The server's address book as the account, without a calendar, its password in the
    // secret service.
    void useAddressBookOnly()
    {
        m_keeper.secret = kPassword;
        m_keeper.held = true;
        DavAccount account = serverAccount();
        account.calendar.clear();
        SaveDavAccount(account);
    }
    // Whether `secret` shows anywhere in the settings or in a file of the program folder.
    bool writtenDown(const QString &secret)
    {
        TGnTbl &settings = m_dm->sysdef;
        for (int r = 0; r < settings.RecordCount(); ++r)
            for (int f = 0; f < settings.Fields().size(); ++f)
                if (settings.valueAt(r, f).toString().contains(secret)) return true;
        for (const QString &folder : {m_folder->path(), m_user->path()}) {
            QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret.toUtf8())) return true;
            }
        }
        return false;
    }
    // A PUT straight to the server, as a phone would.
    void putOnServer(const QUrl &collection, const QString &name, const QByteArray &text)
    {
        DavClient c(m_server->root(), kUser, [] { return kPassword; });
        const bool book = collection == m_server->addressBook();
        const DavReply reply =
            c.put(collection.resolved(QUrl(name)), text, book ? "text/vcard" : "text/calendar", QString());
        QVERIFY2(reply.ok(), qPrintable(reply.message));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_folder = std::make_unique<test::StagedFolder>();
        session() = Session();
        session().LangName = QStringLiteral("English");
        OpenLangFile(QStringLiteral("English.ini"));
    }

    void init()
    {
        if (!test::RadicaleServer::installed())
            QSKIP("radicale is not installed (scripts/deps.sh installs it)");
        m_user = std::make_unique<QTemporaryDir>();
        m_dm = std::make_unique<Tdm>();
        m_dm->setProgramFolder(m_folder->path());
        setDm(m_dm.get());
        QVERIFY(test::setUpAddrBook(*m_dm, m_user->path()));
        installSettingsStore(&m_dm->sysdef, &m_dm->SysQry);
        session().CurUserName = QStringLiteral("Tom");
        session().UserDataPath = m_user->path() + u'/';
        SaveDavAccount(DavAccount()); // the program folder is shared by the tests
        QFile::remove(DavLogPath());
        InstallMainServices(&m_statusBar);
        m_statusBar.texts.clear();
        m_keeper = Keeper();
        DavPassword::setKeeper(m_keeper.hooks());
        m_messages.clear();
        setMessageBoxHook([this](QMessageBox &box) {
            m_messages << box.text();
            return int(QMessageBox::Ok);
        });
        RegisterSyncWindows();
        QVERIFY(startServer());
    }

    void cleanup()
    {
        m_server.reset();
        ClearRegistrations();
        setMessageBoxHook({});
        DavPassword::setKeeper({});
        InstallMainServices(nullptr);
        installSettingsStore(nullptr, nullptr);
        setDm(nullptr);
        m_dm.reset();
        session().CurUserName = QStringLiteral("Tom");
    }

    // Find fills both choices from the server; OK saves the account, and the password goes
    // to the secret service, not to the settings.
    void accountWindowFindsAndSaves()
    {
        TDavAccountFrm form;
        ApplyLanguage(&form);
        form.showAccount();
        form.edtServer->setText(m_server->root().toString());
        form.edtUser->setText(kUser);
        form.edtPassword->setText(kPassword);
        form.spnInterval->setValue(15);
        form.btnFind->click();
        QCOMPARE(form.lbStatus->text(), DavText("DavFound").arg(1).arg(1));
        QCOMPARE(form.cbCalendar->count(), 2); // "none" and the one calendar
        QCOMPARE(form.cbCalendar->itemText(0), DavText("DavNone"));
        QCOMPARE(form.cbCalendar->currentText(), QStringLiteral("Calendar"));
        QCOMPARE(form.cbAddrBook->currentText(), QStringLiteral("Contacts"));
        form.cbCalendar->setCurrentIndex(0); // the schedule is not synced
        form.btnOK->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));

        const DavAccount saved = LoadDavAccount();
        QCOMPARE(saved.server, m_server->root());
        QCOMPARE(saved.user, kUser);
        QCOMPARE(saved.addressBook, m_server->addressBook());
        QVERIFY(saved.calendar.isEmpty());
        QCOMPARE(saved.intervalMinutes, 15);
        QCOMPARE(m_keeper.secret, kPassword);
        QVERIFY(!writtenDown(kPassword));
        QVERIFY(m_messages.isEmpty());
    }

    // Plain http to another computer is refused with the engine's message, by Find and by
    // OK, and nothing is saved; a wrong password gets the authentication message.
    void accountWindowRefuses()
    {
        TDavAccountFrm form;
        ApplyLanguage(&form);
        form.showAccount();
        form.edtServer->setText(QStringLiteral("http://dav.example.com/"));
        form.edtUser->setText(kUser);
        form.btnFind->click();
        const QString refused =
            DavClient::checkUrl(QUrl(QStringLiteral("http://dav.example.com/"))).message();
        QVERIFY(!refused.isEmpty());
        QCOMPARE(form.lbStatus->text(), refused);
        form.btnOK->click();
        QCOMPARE(m_messages, QStringList{refused});
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(!LoadDavAccount().configured());

        form.edtServer->setText(m_server->root().toString());
        form.edtPassword->setText(QStringLiteral("wrong"));
        form.btnFind->click();
        const QString authFailed = DavText("DavAuthFailed");
        QVERIFY2(form.lbStatus->text().startsWith(authFailed.section(QStringLiteral("%1"), 0, 0)) &&
                     form.lbStatus->text().endsWith(authFailed.section(QStringLiteral("%1"), 1)),
                 qPrintable(form.lbStatus->text()));
        QCOMPARE(form.cbAddrBook->count(), 1); // only "none"
    }

    // Without a secret service the password is asked for once per run, when the first sync
    // needs it, and kept in memory only; cancelling stops automatic syncs from asking again.
    void passwordAskedOncePerRun()
    {
        m_keeper.available = false;
        SaveDavAccount(serverAccount());
        Answers answers;
        answers.passwords = {kPassword};
        QVERIFY_OK(RunDavSync(DavSyncStart::Automatic));
        QVERIFY_OK(RunDavSync(DavSyncStart::Automatic));
        QVERIFY_OK(RunDavSync(DavSyncStart::Command));
        QCOMPARE(answers.reasons, QStringList{QString()});
        QVERIFY(!m_keeper.held);
        QVERIFY(!writtenDown(kPassword));
    }

    // A stored password the server refuses is removed from the secret service and asked
    // for again with the server's reason; the right one then replaces it.
    void wrongStoredPasswordAskedAgain()
    {
        m_keeper.secret = QStringLiteral("stale");
        m_keeper.held = true;
        SaveDavAccount(serverAccount());
        Answers answers;
        QVERIFY(!RunDavSync(DavSyncStart::Automatic).ok()); // cancelled: nothing kept
        QCOMPARE(answers.reasons.size(), 1);
        QVERIFY2(answers.reasons[0].contains(DavText("DavPassCleared")), qPrintable(answers.reasons[0]));
        QVERIFY(!m_keeper.held);
        // An automatic sync does not ask again once the question was cancelled; the command does.
        QVERIFY(!RunDavSync(DavSyncStart::Automatic).ok());
        QCOMPARE(answers.reasons.size(), 1);
        answers.passwords = {QStringLiteral("wrong again"), kPassword};
        QVERIFY_OK(RunDavSync(DavSyncStart::Command));
        QCOMPARE(answers.reasons.size(), 3);
        QCOMPARE(m_keeper.secret, kPassword);
        QVERIFY(!writtenDown(kPassword));
    }

    // "Sync now" shows its progress and outcome in the status bar and appends to the log,
    // which the log window shows; the automatic sync comes on the first tick of each user
    // and again after the interval.
    void commandStatusAndLog()
    {
        m_keeper.secret = kPassword;
        m_keeper.held = true;
        DavAccount account = serverAccount();
        account.intervalMinutes = 10;
        SaveDavAccount(account);
        putOnServer(m_server->addressBook(), QStringLiteral("one.vcf"),
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:one\r\nFN:张三\r\nN:张;三;;;\r\nEND:VCARD\r\n");
        QVERIFY(RunRegisteredCommand(QStringLiteral("mnDavSync")));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        const QString done = DavText("DavDone").arg(1).arg(0).arg(0).arg(0).arg(0);
        QCOMPARE(m_statusBar.texts.last(), done);
        QVERIFY(m_statusBar.texts.contains(DavText("DavProgress").arg(1).arg(1)));
        const QString log = ReadDavLog(DavLogPath());
        QVERIFY2(log.contains(done) && log.contains(DavText("DavLogPulled").arg(QStringLiteral("one.vcf"))),
                 qPrintable(log));

        QString shown;
        QTimer::singleShot(0, this, [&shown] {
            auto *form = qobject_cast<TDavLogFrm *>(QApplication::activeModalWidget());
            QVERIFY(form);
            shown = form->LogMemo->toPlainText();
            form->btnClose->click();
        });
        QVERIFY(RunRegisteredCommand(QStringLiteral("mnDavLog")));
        QCOMPARE(shown, log);
        QVERIFY(!DavSyncBusy());
    }

    // The log keeps its newest lines only.
    void logIsBounded()
    {
        const QString path = DavLogPath();
        QStringList lines;
        for (int i = 0; i < kDavLogLines; ++i)
            lines << QStringLiteral("line %1").arg(i);
        QVERIFY_OK(AppendDavLog(path, lines));
        QVERIFY_OK(AppendDavLog(path, {QStringLiteral("newest\nsplit")}));
        const QStringList kept = ReadDavLog(path).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(kept.size(), kDavLogLines);
        QCOMPARE(kept.first(), QStringLiteral("line 1"));
        QCOMPARE(kept.last(), QStringLiteral("newest split"));
    }

    // The reminder ticks start a sync for each user's first tick in the run and then after
    // the account's interval.
    void ticks()
    {
        session().CurUserName = QStringLiteral("Kim"); // not yet seen in this run
        m_keeper.secret = kPassword;
        m_keeper.held = true;
        DavAccount account = serverAccount();
        account.intervalMinutes = 10;
        SaveDavAccount(account);
        const auto syncs = [this] { return m_statusBar.texts.count(DavText("DavStarting")); };
        const QDateTime start(QDate(2026, 5, 1), QTime(9, 0));
        Clock::set(start);
        DavSyncTick();
        QTRY_COMPARE(syncs(), 1);
        DavSyncTick();
        Clock::set(start.addSecs(9 * 60));
        DavSyncTick();
        QTest::qWait(50);
        QCOMPARE(syncs(), 1);
        Clock::set(start.addSecs(10 * 60));
        DavSyncTick();
        QTRY_COMPARE(syncs(), 2);
        Clock::reset();
    }

    // A change of user or the exit stops a running sync before its next item, with no
    // message for anyone; the next sync sends what was left, nothing twice.
    void stopsBetweenItems_data()
    {
        QTest::addColumn<bool>("exiting");
        QTest::newRow("change of user") << false;
        QTest::newRow("exit") << true;
    }
    void stopsBetweenItems()
    {
        QFETCH(bool, exiting);
        useAddressBookOnly();
        TGnTbl &book = m_dm->AddrBook;
        for (const char *name : {"甲", "乙"})
            QVERIFY(test::addCard(book, {{"name", QString::fromUtf8(name)}}));
        // While the first card is being sent.
        m_statusBar.shown = [this, exiting](const QString &text) {
            if (text != DavText("DavProgress").arg(1).arg(2)) return;
            if (exiting)
                m_statusBar.exiting = true;
            else
                session().CurUserName = QStringLiteral("Ann");
        };
        const Status stopped = RunDavSync(DavSyncStart::Command);
        m_statusBar.shown = {};
        QCOMPARE(stopped.message(), DavText("DavStopped"));
        QVERIFY(m_messages.isEmpty());
        QVERIFY(ReadDavLog(DavLogPath()).contains(DavText("DavFailed").arg(DavText("DavStopped"))));
        session().CurUserName = QStringLiteral("Tom");
        m_statusBar.exiting = false;
        QVERIFY_OK(RunDavSync(DavSyncStart::Command));
        QCOMPARE(m_statusBar.texts.last(), DavText("DavDone").arg(0).arg(1).arg(0).arg(0).arg(0));
    }

    // A card changed here and on the server goes to the keep-or-update window, which shows
    // it readably; its choice decides which side's number both sides end with.
    void conflictChoice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("mobile");
        QTest::newRow("keep the local card") << "btnKeep"
                                             << "13911111111";
        QTest::newRow("take the server's") << "btnUpdate"
                                           << "13522222222";
    }
    void conflictChoice()
    {
        QFETCH(QString, button);
        QFETCH(QString, mobile);
        useAddressBookOnly();
        TGnTbl &book = m_dm->AddrBook;
        QVERIFY(test::addCard(book,
                              {{"name", QStringLiteral("张三")}, {"Mobil", QStringLiteral("13900000001")}}));
        QVERIFY_OK(RunDavSync(DavSyncStart::Command));

        QVERIFY(book.Locate(QStringLiteral("name"), QStringLiteral("张三")));
        QVERIFY_OK(book.Edit());
        QVERIFY_OK(book.FieldByName(QStringLiteral("Mobil")).Assign(QStringLiteral("13911111111")));
        QVERIFY_OK(book.Post());
        const QString uid = MakeDavCardStore(book)->items().value(0).uid;
        DavClient phone(m_server->root(), kUser, [] { return kPassword; });
        const QUrl item = m_server->addressBook().resolved(QUrl(uid + QStringLiteral(".vcf")));
        const DavReply before = phone.get(item);
        QVERIFY2(before.ok(), qPrintable(before.message));
        QVERIFY(before.body.contains("13900000001"));
        QByteArray edited = before.body;
        edited.replace("13900000001", "13522222222");
        QVERIFY(phone.put(item, edited, "text/vcard", before.etag).ok());

        Answers answers;
        answers.conflictButton = button;
        QVERIFY_OK(RunDavSync(DavSyncStart::Command));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        QCOMPARE(answers.conflictsShown.size(), 1);
        QVERIFY2(answers.conflictsShown[0].contains(QStringLiteral("13911111111")) &&
                     !answers.conflictsShown[0].contains(QStringLiteral("BEGIN:")),
                 qPrintable(answers.conflictsShown[0]));
        QVERIFY(book.Locate(QStringLiteral("name"), QStringLiteral("张三")));
        QCOMPARE(book.FieldByName(QStringLiteral("Mobil")).AsString(), mobile);
        QVERIFY(phone.get(item).body.contains(mobile.toUtf8()));
        // Settled: the next sync asks nothing.
        QVERIFY_OK(RunDavSync(DavSyncStart::Command));
        QCOMPARE(answers.conflictsShown.size(), 1);
    }
};

QTEST_MAIN(TestDavWindows)
#include "test_davwindows.moc"
