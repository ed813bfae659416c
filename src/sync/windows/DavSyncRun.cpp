#include "sync/windows/DavSyncRun.h"

#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "scheduler/TaskICal.h"
#include "storage/Log.h"
#include "storage/datamod.h"
#include "sync/DataSync.h"
#include "sync/DavCardStore.h"
#include "sync/DavClient.h"
#include "sync/DavLocalStore.h"
#include "sync/DavLog.h"
#include "sync/DavSync.h"
#include "sync/DavSyncLog.h"
#include "sync/DavTaskStore.h"
#include "sync/DavXml.h"
#include "sync/windows/DavPassword.h"
#include "sync/windows/SyncWindows.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

namespace tessarin
{

namespace
{

constexpr int kRefusedShown = 10;

struct RunState {
    bool busy = false;
    bool stop = false;
    bool posted = false;
    QString lastUser; // whose sync started last, and when
    QDateTime lastStart;
};

RunState &runState()
{
    static RunState s;
    return s;
}

// Whether the account names a server and something to sync with it.
bool syncable(const DavAccount &account)
{
    return account.configured() && !(account.calendar.isEmpty() && account.addressBook.isEmpty());
}

// vCard and iCalendar text as the keep-or-update window shows it: one property a line,
// without the lines that only frame the record, escapes read.
QString readable(const QString &text)
{
    static const QRegularExpression folded(QStringLiteral("\r?\n[ \t]"));
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    static const QStringList framing{QStringLiteral("BEGIN:"),   QStringLiteral("END:"),
                                     QStringLiteral("VERSION:"), QStringLiteral("PRODID:"),
                                     QStringLiteral("UID:"),     QStringLiteral("REV:"),
                                     QStringLiteral("DTSTAMP:")};
    QStringList shown;
    for (const QString &line : QString(text).remove(folded).split(lineBreak, Qt::SkipEmptyParts)) {
        if (std::any_of(framing.cbegin(), framing.cend(),
                        [&line](const QString &f) { return line.startsWith(f, Qt::CaseInsensitive); }))
            continue;
        shown << UnescapeICalText(line);
    }
    return shown.join(u'\n');
}

bool keepLocal(const DavConflict &conflict)
{
    SyncConflict shown;
    shown.label = conflict.label;
    shown.current = readable(conflict.current);
    shown.incoming = readable(conflict.incoming);
    return AskKeepLocal(shown);
}

// Asks for the first collection of the account: a refused password shows there, before
// any item is touched.
DavReply probe(const DavAccount &account, const QString &password)
{
    DavClient client(account.server, account.user, [password] { return password; });
    const QUrl first = account.addressBook.isEmpty() ? account.calendar : account.addressBook;
    return client.propfind(first, 0, dav::collectionQuery());
}

// The password the server accepts: the one known, else the user's (asked where allowed,
// again after each refusal). A password the server refused is forgotten at once, in the
// secret service too; one it accepted from the user is kept there.
Status acceptedPassword(const DavAccount &account, DavSyncStart start, QString *password)
{
    const bool mayAsk = start == DavSyncStart::Command || !DavPassword::declined(account);
    QString tried = DavPassword::known(account);
    bool fromUser = false;
    for (;;) {
        const DavReply reply = probe(account, tried);
        if (reply.ok()) {
            if (fromUser)
                if (Status kept = DavPassword::keep(account, tried); !kept)
                    qCInfo(logDav).noquote() << kept.message();
            *password = tried;
            return {};
        }
        if (reply.error != DavError::Authentication) return reply.result();
        QString reason;
        if (!tried.isEmpty()) {
            reason = reply.message;
            if (DavPassword::forget(account)) reason += u'\n' + DavText("DavPassCleared");
        }
        if (!mayAsk || !DavPassword::ask(account, reason))
            return Status::error(reason.isEmpty() ? reply.message : reason);
        tried = DavPassword::known(account);
        fromUser = true;
    }
}

// Whether the sync should end: asked to, the program exits, or `user` is no longer signed in.
bool stopAsked(const QString &user)
{
    return runState().stop || MainExitPending() || session().CurUserName != user;
}

Status syncAccount(const DavAccount &account, DavSyncStart start, DavSyncReport *report)
{
    QString password;
    if (Status s = acceptedPassword(account, start, &password); !s) return s;
    // The tables are opened here when no window has them open; they stay open for the user.
    Tdm &d = dm();
    const ICalTexts texts = ICalTexts::fromLanguage();
    std::unique_ptr<DavLocalStore> cards, items;
    if (!account.addressBook.isEmpty()) {
        if (Status s = d.AddrBook.OpenTable(); !s) return s;
        cards = MakeDavCardStore(d.AddrBook);
        // An unreadable book must never pass for an empty one, whose sync would empty the server.
        if (!cards) return Status::error(GetLangStr(QStringLiteral("ArchiveUnreadable")));
    }
    if (!account.calendar.isEmpty()) {
        if (Status s = d.Task.OpenTable(); !s) return s;
        items = MakeDavTaskStore(d.Task, texts);
        if (!items) return Status::error(GetLangStr(QStringLiteral("ArchiveUnreadable")));
    }
    DavSyncHooks hooks;
    hooks.progress = [](int done, int total) {
        ShowProgress(DavText("DavProgress").arg(done).arg(total), total > 0 ? done * 100 / total : 0);
        // Lets the windows repaint; what the user types waits for the end.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    hooks.keepLocal = keepLocal;
    hooks.stop = [user = session().CurUserName] { return stopAsked(user); };
    return SyncDavAccount(
        account, [password] { return password; }, cards.get(), items.get(), hooks, report);
}

// Tells the outcome: the status bar, the log, and for a command a message box, unless the
// user who gave it has gone or the program is ending.
void report(const Status &outcome, const DavSyncReport &done, const QString &logPath, bool tellUser)
{
    const QString text = outcome ? DavText("DavDone")
                                       .arg(done.pulled)
                                       .arg(done.pushed)
                                       .arg(done.deletedLocal)
                                       .arg(done.deletedRemote)
                                       .arg(done.conflicts)
                                 : DavText("DavFailed").arg(outcome.message());
    ShowProgress(text, 0);
    QStringList lines{Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss  ")) + text};
    for (const QStringList *part : {&done.log, &done.refused})
        for (const QString &line : *part)
            lines << QStringLiteral("    ") + line;
    logIfFailed(logDav, AppendDavLog(logPath, lines), QStringLiteral("writing the sync log"));
    if (!tellUser) return;
    if (!outcome) {
        ShowMsg(text);
    } else if (!done.refused.isEmpty()) {
        QStringList shown = done.refused.mid(0, kRefusedShown);
        if (done.refused.size() > kRefusedShown) shown << QStringLiteral("…");
        ShowMsg(DavText("DavRefusedItems").arg(done.refused.size()) + u'\n' + shown.join(u'\n'));
    }
}

} // namespace

Status RunDavSync(DavSyncStart start)
{
    RunState &state = runState();
    if (state.busy) {
        if (start == DavSyncStart::Command) ShowMsg(DavText("DavBusy"));
        return {};
    }
    if (!hasDm() || session().CurUserName.isEmpty()) return {};
    const DavAccount account = LoadDavAccount();
    if (!syncable(account)) {
        if (start == DavSyncStart::Command) ShowMsg(DavText("DavNoAccount"));
        return {};
    }
    state.busy = true;
    state.stop = false;
    state.lastUser = session().CurUserName;
    state.lastStart = Clock::now();
    const auto idle = qScopeGuard([&state] { state.busy = false; });
    const QString user = session().CurUserName;
    const QString logPath = DavLogPath();
    ShowProgress(DavText("DavStarting"), 0);
    DavSyncReport done;
    const Status outcome = syncAccount(account, start, &done);
    report(outcome, done, logPath, start == DavSyncStart::Command && !stopAsked(user));
    return outcome;
}

void DavSyncTick()
{
    RunState &state = runState();
    if (state.busy || state.posted || session().CurUserName.isEmpty()) return;
    const DavAccount account = LoadDavAccount();
    if (!syncable(account)) return;
    const bool due = state.lastUser != session().CurUserName ||
                     (account.intervalMinutes > 0 &&
                      state.lastStart.secsTo(Clock::now()) >= qint64(account.intervalMinutes) * 60);
    if (!due) return;
    state.posted = true;
    // After the tick: the reminder pass is not kept waiting, nor run inside the sync.
    QTimer::singleShot(0, qApp, [] {
        runState().posted = false;
        (void)RunDavSync(DavSyncStart::Automatic); // the outcome is in the status bar and the log
    });
}

bool DavSyncBusy()
{
    return runState().busy;
}

void StopDavSync()
{
    if (runState().busy) runState().stop = true;
}

} // namespace tessarin
