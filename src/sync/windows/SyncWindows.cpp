#include "sync/windows/SyncWindows.h"

#include "addressbook/windows/UpdBySel.h"
#include "notebook/RichText.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/datamod.h"
#include "sync/DataSync.h"
#include "sync/Log.h"
#include "sync/windows/DavAccountFrm.h"
#include "sync/windows/DavLogFrm.h"
#include "sync/windows/DavSyncRun.h"
#include "ui/FormRegistry.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"
#include "ui/Translate.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextEdit>

namespace tessarin
{

namespace
{

// The engine of the signed-in user, speaking through the main window; null before sign-in.
TDataSync *engine()
{
    TDataSync *sync = CurrentDataSync();
    if (!sync) return nullptr;
    sync->hooks.progress = [](const QString &text, int position) {
        ShowProgress(text, position);
        // Lets the status bar repaint; what the user types waits for the end.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    sync->hooks.message = [](const QString &text) { ShowMsg(text); };
    sync->hooks.keepLocal = AskKeepLocal;
    // The options window may have changed the settings since the last run.
    sync->Para.Read();
    sync->Para.FileName = TSyncPara::packageName(sync->userName());
    return sync;
}

// The engine while one exists, without making one.
TDataSync *existingEngine()
{
    return hasDm() ? qobject_cast<TDataSync *>(dm().DataSync.get()) : nullptr;
}

void runCommand(bool exporting)
{
    TDataSync *sync = engine();
    if (!sync) return;
    if (sync->Busy()) {
        ShowMsg(GetLangStr(QStringLiteral("SyncBusy")));
        return;
    }
    const Status done = exporting ? sync->Export() : sync->Import();
    ShowProgress({}, 0);
    if (!done) ShowFailure(QStringLiteral("SyncFailed"), done);
}

// A modal window of the DAV sync, filled after its texts are in.
template <typename Form> void runDavForm(void (Form::*fill)())
{
    if (session().CurUserName.isEmpty()) return;
    Form form;
    ApplyLanguage(&form);
    (form.*fill)();
    form.exec();
}

} // namespace

bool AskKeepLocal(const SyncConflict &conflict)
{
    auto *form = new TUpdBySelFrm;
    ApplyLanguage(form);
    if (!conflict.label.isEmpty()) form->setWindowTitle(form->windowTitle() + u'-' + conflict.label);
    if (conflict.richText) {
        (void)LoadRichLines(form->OldMemo->document(),
                            conflict.currentBody); // a partly read body shows its part
        (void)LoadRichLines(form->NewMemo->document(),
                            conflict.incomingBody); // a partly read body shows its part
    } else {
        form->OldMemo->setPlainText(conflict.current);
        form->NewMemo->setPlainText(conflict.incoming);
    }
    const QPointer<TUpdBySelFrm> open(form);
    form->exec();
    // Closed, it frees itself; left with Escape, it is only hidden.
    if (open) delete open.data();
    return UpdBySelKeep();
}

bool RunStartUpExport()
{
    TDataSync *sync = engine();
    if (!sync || !sync->Para.oopen) return true;
    // Nobody asked for this export: a failure is logged rather than shown.
    logIfFailed(logSync, sync->Export(), QStringLiteral("the start-up synchronisation"));
    ShowProgress({}, 0);
    return !sync->Cancelled();
}

void RegisterSyncWindows()
{
    RegisterCommand(QStringLiteral("mnUpdateOut"), [] { runCommand(true); });
    RegisterCommand(QStringLiteral("mnUpdateIn"), [] { runCommand(false); });
    RegisterCommand(QStringLiteral("mnDavSync"), [] {
        (void)RunDavSync(DavSyncStart::Command); // the user has been told the outcome
    });
    RegisterCommand(QStringLiteral("mnDavAccount"), [] { runDavForm(&TDavAccountFrm::showAccount); });
    RegisterCommand(QStringLiteral("mnDavLog"), [] { runDavForm(&TDavLogFrm::showLog); });
    RegisterSynchronisation(
        [] {
            const TDataSync *sync = existingEngine();
            return (sync && sync->Busy()) || DavSyncBusy();
        },
        [] {
            if (TDataSync *sync = existingEngine()) sync->Cancel();
            StopDavSync();
        });
}

} // namespace tessarin
