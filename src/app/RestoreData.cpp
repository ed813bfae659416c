#include "app/RestoreData.h"

#include "app/FormInput.h"
#include "app/Log.h"
#include "app/UserDb.h"
#include "notebook/MemberStore.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/Settings.h"
#include "storage/datamod.h"
#include "sync/DataRestore.h"
#include "ui/FormRegistry.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QDir>
#include <QProgressBar>
#include <QScopeGuard>

namespace tessarin
{

namespace
{

// Signs the user in again on the files now in place: the user table, the address book from
// the user's fields and the mail tables. False when the user table cannot be read.
bool openUserAgain(const QString &user)
{
    SelectUserDb(user);
    if (const Status opened = dm().User.OpenTable(); !opened) {
        dm().User.Close();
        return false;
    }
    RunRegisteredCommand(QStringLiteral("CreateAddrBookFromUAddrFld"));
    OpenMailTables();
    return true;
}

QString chooseFolder(const QString &user)
{
    const QString start = GetSysStr(QStringLiteral("DataPath") + user,
                                    GetSysStr(QStringLiteral("BackPath") + user, QDir::homePath()));
    QString folder = BrowseForFolder(MainWindow(), start, GetLangStr(QStringLiteral("SpecifyDBFolder")),
                                     GetLangStr(QStringLiteral("ClickDbSaveFolder")));
    if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
    return folder;
}

} // namespace

bool OtherWindowsOpen()
{
    const QWidget *main = MainWindow();
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window == main || !window->isVisible()) continue;
        const Qt::WindowType type = window->windowType();
        if (type != Qt::ToolTip && type != Qt::Popup) return true;
    }
    return false;
}

void RestoreData()
{
    const bool closed = CloseAllWin();
    // Inside a running reminder pass (its prompt is open) nothing may stop the timers.
    const bool stopped = StopWorking();
    const auto rearm = qScopeGuard([stopped] {
        QDir::setCurrent(appPath());
        if (stopped) StartWorking();
        ShowProgress(QString(), 0);
    });
    if (!closed || !stopped || OtherWindowsOpen()) {
        ShowMsg(GetLangStr(QStringLiteral("CloseWinBeforeDbRestore")));
        return;
    }
    if (QProgressBar *bar = MainProgressBar()) bar->setMaximum(100);
    ShowProgress(QString(), 0);

    const QString user = session().CurUserName;
    if (user.isEmpty()) return; // nobody signed in: nothing of anybody's to replace
    const QString folder = chooseFolder(user);
    if (folder.isEmpty()) return;
    if (!DataRestore::holdsUser(folder, user)) {
        ShowMsg(GetLangStr(QStringLiteral("DBFolderErr")));
        return;
    }

    // Edits still in memory are written first; when they cannot be, nothing is replaced.
    Tdm &m = dm();
    if (const Status saved = m.SaveDb(); !saved) {
        ShowFailure(QStringLiteral("SaveFailed"), saved);
        return;
    }
    logIfFailed(logApp, m.CloseDb(), QStringLiteral("closing the user's tables before a restore"));

    DataRestore restore(folder, user, session().UserDataPath, MemberStore::mailFolder());
    Status restored = restore.run([](const QString &file, int percent) {
        ShowProgress(file, percent);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // A backup that copies but does not open (damaged on the stick) gives the old data back.
    if (restored && !openUserAgain(user)) {
        restored = restore.rollBack();
        if (restored) restored = Status::error(GetLangStr(QStringLiteral("RestoreUnreadable")));
    } else if (!restored && !restore.putBackPending()) {
        restored = Status::error(GetLangStr(QStringLiteral("RestoreErr")) + u'\n' + restored.message());
    }
    if (!restored) {
        if (!openUserAgain(user)) ShowMsg(GetLangStr(QStringLiteral("ArchiveUnreadable")));
        ShowMsg(restored.message());
        return;
    }
    ShowProgress(QString(), 100);
    ShowMsg(GetLangStr(QStringLiteral("RestoreEnd")) + u'\n' +
            GetLangStr(QStringLiteral("RestoreKept")).arg(QDir::toNativeSeparators(restore.keptFolder())));
}

} // namespace tessarin
