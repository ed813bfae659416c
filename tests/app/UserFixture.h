// A fresh program folder with the shipped data, the Chinese interface and a process-wide
// data module, as the start-up leaves them before anybody signs in. Message boxes and
// tones are recorded instead of shown or played.
#pragma once

#include "app/NewUser.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "platform/ToneSink.h"
#include "storage/Settings.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <memory>

namespace tessarin::test
{

class UserFixture
{
public:
    // Without a data module the test leaves building one to the start-up sequence.
    explicit UserFixture(bool withDataModule = true)
    {
        session() = Session();
        session().LangName = QStringLiteral("中文(中国)");
        CloseLangFile();
        OpenLangFile(session().LangName + QStringLiteral(".ini"));
        setMessageBoxHook([this](QMessageBox &box) {
            messages << box.text();
            captions << box.windowTitle();
            return int(QMessageBox::Ok);
        });
        ToneSink::setSink([this](const QList<Tone> &played) { tones << played; });
        if (withDataModule) start();
    }
    ~UserFixture()
    {
        stop();
        setMessageBoxHook({});
        ToneSink::setSink({});
    }

    // What the program does at its end and at the next start: every table written back,
    // a new data module over the same folder, nobody signed in.
    void restart()
    {
        stop();
        session().CurUserName.clear();
        session().UserDataPath.clear();
        start();
    }

    // Registers a user through the new-user window's engine; the user is then signed in.
    void addUser(const QString &name, const QString &password, const QString &folder = {})
    {
        const Status created = CreateUser(name, password, folder);
        QVERIFY2(created.ok(), qPrintable(created.message()));
    }

    QString path() const { return m_folder.path(); }
    QString lang(const char *key) const { return GetLangStr(QString::fromLatin1(key)); }

    Tdm &m() { return *m_dm; }
    StagedFolder m_folder;
    QStringList messages;
    QStringList captions;
    QList<Tone> tones;

private:
    void start()
    {
        m_dm = std::make_unique<Tdm>();
        m_dm->setProgramFolder(m_folder.path());
        m_dm->setLanguageMembers(true);
        setDm(m_dm.get());
        installSettingsStore(&m_dm->sysdef, &m_dm->SysQry);
    }
    void stop()
    {
        installSettingsStore(nullptr, nullptr);
        setDm(nullptr);
        m_dm.reset();
    }

    std::unique_ptr<Tdm> m_dm;
};

// Runs `command`, which may show a modal window; `answer` acts on that window as a user
// does. A window still open afterwards is closed, so a failing check never hangs the test.
// `shown` receives whether a window came; without it, one must come.
template <typename Command>
auto answeringModal(const std::function<void(QDialog *)> &answer, Command command, bool *shown = nullptr)
{
    bool answered = false;
    // Polled rather than posted once: the command may process events before its window comes.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
        auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!window || answered) return;
        answered = true;
        poll.stop();
        if (QTest::qWaitForWindowActive(window)) answer(window);
        if (window->isVisible()) window->reject();
    });
    poll.start();
    auto result = command();
    poll.stop();
    if (shown)
        *shown = answered;
    else
        [&] { QVERIFY2(answered, "no modal window was shown"); }();
    return result;
}

// Types `text` into `box` as a user does: keys for ASCII, the commit of an input method
// for Chinese.
inline void typeText(QWidget *box, const QString &text)
{
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(box, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(box, &commit);
}

// A control of `window` by its objectName.
template <typename T> T *control(QWidget *window, const char *name)
{
    auto *found = window->findChild<T *>(QString::fromLatin1(name));
    [&] { QVERIFY2(found, name); }();
    return found;
}

} // namespace tessarin::test
