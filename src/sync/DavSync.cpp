#include "sync/DavSync.h"

#include "sync/DavLocalStore.h"
#include "sync/DavLog.h"
#include "sync/DavSyncState.h"
#include "sync/DavXml.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>

namespace tessarin
{

namespace
{

constexpr int kMultigetBatch = 100;
// Requests on the wire at once: what Qt opens per server over HTTP/1.1.
constexpr int kInFlight = 6;
// Writes after which the sync lists its own changes once more (see catchUp()); below this the
// extra request costs more than the next sync saves.
constexpr int kCatchUpAfter = kMultigetBatch;

// Items are known by their path, percent-encoded as the server writes it.
QString keyOf(const QUrl &url)
{
    return url.path(QUrl::FullyEncoded);
}

bool isFatal(DavError e)
{
    return e != DavError::None && e != DavError::Precondition && e != DavError::Refused;
}

struct Fetched {
    QByteArray data;
    QString etag;
};

// A local record to be written to the server: at `href`, over `etag` ("" for a new item).
struct Push {
    QString localId;
    QString href;
    QString etag;
};

class SyncRun
{
public:
    SyncRun(DavClient &client, const DavCollection &collection, DavLocalStore &store,
            const DavSyncHooks &hooks, DavSyncReport &report)
        : m_client(client), m_col(collection), m_store(store), m_hooks(hooks), m_report(report)
    {
        m_label = collection.displayName.isEmpty() ? collection.url.toString(QUrl::RemoveUserInfo)
                                                   : collection.displayName;
    }

    Status run(const QString &statePath);

private:
    Status listRemote();
    void catchUp();
    Status pullAll(const QStringList &hrefs);
    Status fetched(const QStringList &hrefs, const DavReply &reply);
    Status pull(const QString &href, const Fetched &item);
    Status conflict(const QString &localId, const QString &href, const Fetched &remote);
    Status pushAll(const QList<Push> &pushes);
    Status push(const Push &p, bool afterConflict);
    Status pushed(const Push &p, const DavReply &reply);
    Status stale(const Push &p, const DavReply &refused);
    Status applyLocal(const QString &localId, const QString &href, const Fetched &item);
    Status deleteRemoteAll(const QStringList &hrefs);
    Status deletedRemote(const QString &href, const DavReply &reply);
    Status deleteLocal(const QString &href);
    // `items`: each request is one item of the sync (progress, a stop asked for).
    Status sendMany(qsizetype count, bool items, const std::function<DavRequest(qsizetype)> &make,
                    const std::function<Status(qsizetype, const DavReply &)> &done);
    DavRequest putRequest(const Push &p);
    QString newHref(const DavLocalItem &item) const;
    QUrl urlOf(const QString &href) const { return m_client.resolve(href); }
    // A local change is recorded as done only once the store made it durable: at once, or
    // with the batch of changes the journal holds back.
    Status settleLocal() { return m_state.held() ? Status() : m_store.flush(); }
    Status endBatch();
    void logLine(const char *key, const QString &href);
    Status step();

    DavClient &m_client;
    const DavCollection &m_col;
    DavLocalStore &m_store;
    const DavSyncHooks &m_hooks;
    DavSyncReport &m_report;
    QString m_label;
    DavSyncState m_state;

    QHash<QString, QString> m_remoteChanged; // href -> etag, where it differs from the state
    QSet<QString> m_remoteRemoved;
    QString m_newToken;
    QHash<QString, DavLocalItem> m_local;  // by id, as they were when the sync began
    QHash<QString, QString> m_unpairedUid; // uid -> id of local records not paired yet
    QSet<QString> m_pairedByUid;           // ids paired with a server item in this sync
    bool m_remoteComplete = true;          // every server change was taken
    int m_done = 0;
    int m_total = 0;
};

void SyncRun::logLine(const char *key, const QString &href)
{
    m_report.log << DavText(key).arg(QUrl::fromPercentEncoding(href.section(QLatin1Char('/'), -1).toUtf8()));
}

// Every item begins here, so a stop asked for ends the sync between two items.
Status SyncRun::step()
{
    if (m_hooks.stop && m_hooks.stop()) return Status::error(DavText("DavStopped"));
    if (m_hooks.progress) m_hooks.progress(++m_done, m_total);
    return {};
}

Status SyncRun::listRemote()
{
    const QString self = keyOf(m_col.url);
    bool full = true;
    QHash<QString, QString> listed;
    DavReply reply;
    if (m_col.syncCollection) {
        reply = m_client.report(m_col.url, 0, dav::syncCollectionQuery(m_state.token));
        // A token the server no longer knows: start over with a full listing.
        if (!reply.ok() && !isFatal(reply.error) && !m_state.token.isEmpty())
            reply = m_client.report(m_col.url, 0, dav::syncCollectionQuery(QString()));
        else
            full = m_state.token.isEmpty();
        if (!reply.ok() && isFatal(reply.error)) return reply.result();
    }
    if (!m_col.syncCollection || !reply.ok()) {
        full = true;
        reply = m_client.propfind(m_col.url, 1, dav::etagQuery());
        if (!reply.ok()) return reply.result();
    }
    dav::MultiStatus ms;
    QString error;
    if (!dav::parseMultiStatus(reply.body, &ms, &error))
        return Status::error(DavText("DavBadAnswer").arg(m_col.url.toString(QUrl::RemoveUserInfo), error));
    m_newToken = ms.syncToken;
    for (const dav::Response &r : std::as_const(ms.responses)) {
        const QString href = keyOf(m_client.resolve(r.href));
        if (href == self || r.isCollection) continue;
        if (r.status == 404)
            m_remoteRemoved.insert(href);
        else
            listed.insert(href, r.etag);
    }
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        const auto known = m_state.items().constFind(it.key());
        if (known == m_state.items().cend() || known->etag != it.value() || it.value().isEmpty())
            m_remoteChanged.insert(it.key(), it.value());
    }
    if (full)
        for (auto it = m_state.items().cbegin(); it != m_state.items().cend(); ++it)
            if (!listed.contains(it.key())) m_remoteRemoved.insert(it.key());
    return {};
}

Status SyncRun::sendMany(qsizetype count, bool items, const std::function<DavRequest(qsizetype)> &make,
                         const std::function<Status(qsizetype, const DavReply &)> &done)
{
    Status failure;
    const auto next = [&](qsizetype i) -> std::optional<DavRequest> {
        // Requests already on the wire finish and are recorded; a stop sends no more.
        if (items)
            if (Status s = step(); !s) {
                if (failure) failure = s;
                return std::nullopt;
            }
        return make(i);
    };
    m_client.sendAll(count, kInFlight, next, [&](qsizetype i, const DavReply &reply) {
        if (Status s = done(i, reply); !s) {
            if (failure) failure = s;
            return false;
        }
        return true;
    });
    return failure;
}

void SyncRun::catchUp()
{
    // After many writes the token predates them, and the next sync would list every one
    // again. Listed now, the newer token is kept when every change it shows is one of this
    // sync's own, already in the state; anyone else's change leaves the older token, so the
    // next sync finds it. A failure here only costs that larger listing.
    if (!m_col.syncCollection || m_state.token.isEmpty() ||
        m_report.pushed + m_report.deletedRemote < kCatchUpAfter)
        return;
    const DavReply reply = m_client.report(m_col.url, 0, dav::syncCollectionQuery(m_state.token));
    dav::MultiStatus ms;
    QString error;
    if (!reply.ok()) return; // logged by the client
    if (!dav::parseMultiStatus(reply.body, &ms, &error) || ms.syncToken.isEmpty()) {
        qCInfo(logDav).noquote() << "no newer token from" << m_col.url.toString(QUrl::RemoveUserInfo)
                                 << error;
        return;
    }
    const QString self = keyOf(m_col.url);
    for (const dav::Response &r : std::as_const(ms.responses)) {
        const QString href = keyOf(m_client.resolve(r.href));
        if (href == self || r.isCollection) continue;
        const auto known = m_state.items().constFind(href);
        const bool ours = r.status == 404
                              ? known == m_state.items().cend()
                              : known != m_state.items().cend() && !r.etag.isEmpty() && known->etag == r.etag;
        if (!ours) return;
    }
    m_state.token = ms.syncToken;
}

Status SyncRun::pullAll(const QStringList &hrefs)
{
    // A few batches are asked for at once; each is taken in, in order, once all have come.
    constexpr qsizetype kWindow = kMultigetBatch * kInFlight;
    for (qsizetype start = 0; start < hrefs.size(); start += kWindow) {
        QList<QStringList> batches;
        for (qsizetype i = start; i < std::min(hrefs.size(), start + kWindow); i += kMultigetBatch)
            batches << hrefs.mid(i, kMultigetBatch);
        QList<DavReply> replies(batches.size());
        const Status sent = sendMany(
            batches.size(), false,
            [&](qsizetype i) {
                return DavClient::reportRequest(m_col.url, 1,
                                                dav::multigetQuery(m_store.addressBook(), batches[i]));
            },
            [&](qsizetype i, const DavReply &reply) {
                replies[i] = reply;
                return isFatal(reply.error) ? reply.result() : Status();
            });
        // The batches before a failure are taken in; the rest are asked for again next time.
        for (qsizetype i = 0; i < batches.size(); ++i) {
            if (isFatal(replies[i].error)) return replies[i].result();
            if (replies[i].status == 0) return sent; // not sent: a failure stopped the rest
            if (Status s = fetched(batches[i], replies[i]); !s) return s;
        }
    }
    return {};
}

Status SyncRun::fetched(const QStringList &hrefs, const DavReply &reply)
{
    QHash<QString, Fetched> items;
    if (reply.ok()) {
        dav::MultiStatus ms;
        QString error;
        if (!dav::parseMultiStatus(reply.body, &ms, &error))
            return Status::error(
                DavText("DavBadAnswer").arg(m_col.url.toString(QUrl::RemoveUserInfo), error));
        for (const dav::Response &r : std::as_const(ms.responses))
            if (r.status / 100 == 2 && !r.data.isEmpty())
                items.insert(keyOf(m_client.resolve(r.href)), {r.data, r.etag});
    } else {
        // A server without multiget: one GET per item.
        for (const QString &href : hrefs) {
            const DavReply got = m_client.get(urlOf(href));
            if (got.ok())
                items.insert(href, {got.body, got.etag});
            else if (isFatal(got.error))
                return got.result();
        }
    }
    m_state.hold();
    for (const QString &href : hrefs) {
        if (Status s = step(); !s) {
            // What the batch took so far stays taken.
            if (Status e = endBatch(); !e) return e;
            return s;
        }
        const auto item = items.constFind(href);
        if (item == items.cend()) {
            m_remoteComplete = false; // gone between listing and fetching; seen next time
            continue;
        }
        if (Status s = pull(href, *item); !s) return s;
    }
    return endBatch();
}

Status SyncRun::applyLocal(const QString &localId, const QString &href, const Fetched &item)
{
    DavLocalItem result;
    if (const Status s = m_store.apply(localId, item.data, &result); !s) {
        m_report.refused << s.message();
        m_remoteComplete = false;
        return {};
    }
    if (Status s = settleLocal(); !s) return s;
    ++m_report.pulled;
    logLine("DavLogPulled", href);
    return m_state.set(href, {result.id, item.etag, result.stamp});
}

Status SyncRun::endBatch()
{
    if (Status s = m_store.flush(); !s) return s;
    return m_state.release();
}

Status SyncRun::pull(const QString &href, const Fetched &item)
{
    const auto known = m_state.items().constFind(href);
    if (known == m_state.items().cend()) {
        // A server item not paired yet: the same record here (same UID) pairs with it.
        const QString uid = DavPayloadUid(item.data);
        const QString localId = uid.isEmpty() ? QString() : m_unpairedUid.take(uid);
        if (localId.isEmpty()) return applyLocal(QString(), href, item);
        m_pairedByUid.insert(localId);
        if (m_store.samePayload(localId, item.data))
            return m_state.set(href, {localId, item.etag, m_local.value(localId).stamp});
        return conflict(localId, href, item);
    }
    const DavItemState st = *known;
    if (!m_local.contains(st.localId)) // deleted here, changed there: the change wins
        return applyLocal(QString(), href, item);
    if (m_local.value(st.localId).stamp != st.stamp) return conflict(st.localId, href, item);
    return applyLocal(st.localId, href, item);
}

Status SyncRun::conflict(const QString &localId, const QString &href, const Fetched &remote)
{
    ++m_report.conflicts;
    logLine("DavLogConflict", href);
    const DavConflict c{m_label, QString::fromUtf8(m_store.payload(localId)), QString::fromUtf8(remote.data)};
    if (!m_hooks.keepLocal || m_hooks.keepLocal(c)) return push({localId, href, remote.etag}, true);
    return applyLocal(localId, href, remote);
}

DavRequest SyncRun::putRequest(const Push &p)
{
    const QByteArray type = m_store.addressBook() ? QByteArrayLiteral("text/vcard; charset=utf-8")
                                                  : QByteArrayLiteral("text/calendar; charset=utf-8");
    return DavClient::putRequest(urlOf(p.href), m_store.payload(p.localId), type, p.etag);
}

Status SyncRun::pushAll(const QList<Push> &pushes)
{
    // Answers that need more requests (a refusal, an item stored without an ETag) are sorted
    // out one by one once the others are in, so a conflict is put to the user alone.
    QList<std::pair<Push, DavReply>> later;
    const Status sent = sendMany(
        pushes.size(), true, [&](qsizetype i) { return putRequest(pushes[i]); },
        [&](qsizetype i, const DavReply &reply) {
            if (reply.error == DavError::Precondition || (reply.ok() && reply.etag.isEmpty())) {
                later.append({pushes[i], reply});
                return Status();
            }
            return pushed(pushes[i], reply);
        });
    if (!sent) return sent;
    for (const auto &[p, reply] : std::as_const(later))
        if (Status s = reply.ok() ? pushed(p, reply) : stale(p, reply); !s) return s;
    return {};
}

Status SyncRun::push(const Push &p, bool afterConflict)
{
    const DavReply reply = m_client.send(putRequest(p));
    if (reply.error == DavError::Precondition && !afterConflict) return stale(p, reply);
    return pushed(p, reply);
}

Status SyncRun::pushed(const Push &p, const DavReply &reply)
{
    if (reply.ok()) {
        QString newEtag = reply.etag;
        if (newEtag.isEmpty()) {
            // Servers that change what they store send no ETag; ask for the one it has now.
            dav::MultiStatus ms;
            QString error;
            const DavReply props = m_client.propfind(urlOf(p.href), 0, dav::etagQuery());
            if (props.ok() && dav::parseMultiStatus(props.body, &ms, &error) && !ms.responses.isEmpty())
                newEtag = ms.responses.first().etag;
        }
        ++m_report.pushed;
        logLine("DavLogPushed", p.href);
        return m_state.set(p.href, {p.localId, newEtag, m_local.value(p.localId).stamp});
    }
    if (isFatal(reply.error)) return reply.result();
    m_report.refused << reply.message;
    return {};
}

Status SyncRun::stale(const Push &p, const DavReply &refused)
{
    // Changed on the server since it was listed, or written by a sync that was cut off
    // before it heard the answer.
    const DavReply got = m_client.get(urlOf(p.href));
    if (got.ok()) {
        if (m_store.samePayload(p.localId, got.body))
            return m_state.set(p.href, {p.localId, got.etag, m_local.value(p.localId).stamp});
        return conflict(p.localId, p.href, {got.body, got.etag});
    }
    if (isFatal(got.error)) return got.result();
    m_report.refused << refused.message;
    return {};
}

Status SyncRun::deleteRemoteAll(const QStringList &hrefs)
{
    QList<std::pair<QString, DavReply>> changed; // on the server after it was deleted here
    const Status sent = sendMany(
        hrefs.size(), true,
        [&](qsizetype i) {
            return DavClient::removeRequest(urlOf(hrefs[i]), m_state.items().value(hrefs[i]).etag);
        },
        [&](qsizetype i, const DavReply &reply) {
            if (reply.error == DavError::Precondition) {
                changed.append({hrefs[i], reply});
                return Status();
            }
            return deletedRemote(hrefs[i], reply);
        });
    if (!sent) return sent;
    // The change comes back.
    for (const auto &[href, refused] : std::as_const(changed)) {
        const DavReply got = m_client.get(urlOf(href));
        if (got.ok()) {
            if (Status s = applyLocal(QString(), href, {got.body, got.etag}); !s) return s;
        } else if (isFatal(got.error)) {
            return got.result();
        } else {
            m_report.refused << refused.message;
        }
    }
    return {};
}

Status SyncRun::deletedRemote(const QString &href, const DavReply &reply)
{
    if (reply.ok() || reply.status == 404) {
        ++m_report.deletedRemote;
        logLine("DavLogDeletedRemote", href);
        return m_state.remove(href);
    }
    if (isFatal(reply.error)) return reply.result();
    m_report.refused << reply.message;
    return {};
}

Status SyncRun::deleteLocal(const QString &href)
{
    if (const Status s = m_store.remove(m_state.items().value(href).localId); !s) {
        m_report.refused << s.message();
        m_remoteComplete = false;
        return {};
    }
    if (Status s = settleLocal(); !s) return s;
    m_local.remove(m_state.items().value(href).localId);
    ++m_report.deletedLocal;
    logLine("DavLogDeletedLocal", href);
    return m_state.remove(href);
}

QString SyncRun::newHref(const DavLocalItem &item) const
{
    // The UID names the file where it is a plain name; otherwise its digest does, so that a
    // push repeated after a cut-off lands on the same item.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._@-]{0,99}$"));
    const QString seed = item.uid.isEmpty() ? item.id : item.uid;
    const QString name =
        plain.match(item.uid).hasMatch()
            ? item.uid
            : QString::fromLatin1(QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha1).toHex());
    const QString suffix = m_store.addressBook() ? QStringLiteral(".vcf") : QStringLiteral(".ics");
    QUrl base = m_col.url;
    if (!base.path().endsWith(QLatin1Char('/'))) base.setPath(base.path() + QLatin1Char('/'));
    return keyOf(base.resolved(QUrl(name + suffix)));
}

Status SyncRun::run(const QString &statePath)
{
    if (Status s = m_state.load(statePath); !s) return s;
    if (Status s = listRemote(); !s) return s;
    for (const DavLocalItem &item : m_store.items()) {
        m_local.insert(item.id, item);
        if (m_state.hrefOf(item.id).isEmpty() && !item.uid.isEmpty()) m_unpairedUid.insert(item.uid, item.id);
    }

    QStringList toPull = m_remoteChanged.keys();
    QStringList toPush, toDeleteRemote, toDeleteLocal;
    for (auto it = m_state.items().cbegin(); it != m_state.items().cend(); ++it) {
        const QString &href = it.key();
        const auto local = m_local.constFind(it->localId);
        const bool changedHere = local != m_local.cend() && local->stamp != it->stamp;
        if (m_remoteChanged.contains(href)) continue; // pull() sorts out conflicts and deletions here
        if (local == m_local.cend()) {
            toDeleteRemote << href;
        } else if (m_remoteRemoved.contains(href)) {
            if (changedHere)
                toPush << href; // changed here, deleted there: kept, sent again as new
            else
                toDeleteLocal << href;
        } else if (changedHere) {
            toPush << href;
        }
    }
    // Deleted on both sides: only the state forgets it.
    for (const QString &href : std::as_const(toDeleteRemote))
        if (m_remoteRemoved.contains(href))
            if (Status s = m_state.remove(href); !s) return s;
    toDeleteRemote.removeIf([&](const QString &href) { return !m_state.items().contains(href); });

    m_total = int(toPull.size() + toPush.size() + toDeleteRemote.size() + toDeleteLocal.size());
    for (const DavLocalItem &item : std::as_const(m_local))
        if (m_state.hrefOf(item.id).isEmpty()) ++m_total;

    if (Status s = pullAll(toPull); !s) return s;
    m_state.hold();
    for (const QString &href : std::as_const(toDeleteLocal)) {
        if (Status s = step(); !s) {
            if (Status e = endBatch(); !e) return e;
            return s;
        }
        if (Status s = deleteLocal(href); !s) return s;
    }
    if (Status s = endBatch(); !s) return s;
    if (Status s = deleteRemoteAll(toDeleteRemote); !s) return s;
    QList<Push> pushes;
    for (const QString &href : std::as_const(toPush)) {
        // An item deleted on the server goes back as a new one.
        const QString etag = m_remoteRemoved.contains(href) ? QString() : m_state.items().value(href).etag;
        pushes.append({m_state.items().value(href).localId, href, etag});
    }
    for (const DavLocalItem &item : std::as_const(m_local))
        if (m_state.hrefOf(item.id).isEmpty() && !m_pairedByUid.contains(item.id))
            pushes.append({item.id, newHref(item), QString()});
    if (Status s = pushAll(pushes); !s) return s;
    if (m_remoteComplete) {
        m_state.token = m_newToken;
        catchUp();
    }
    return m_state.save();
}

} // namespace

Status SyncDavCollection(DavClient &client, const DavCollection &collection, DavLocalStore &store,
                         const QString &statePath, const DavSyncHooks &hooks, DavSyncReport *report)
{
    *report = {};
    SyncRun run(client, collection, store, hooks, *report);
    const Status s = run.run(statePath);
    if (!s)
        qCWarning(logDav).noquote() << "sync of" << collection.url.toString(QUrl::RemoveUserInfo)
                                    << "stopped:" << s.message();
    return s;
}

Status SyncDavAccount(const DavAccount &account, const DavPasswordProvider &password, DavLocalStore *cards,
                      DavLocalStore *items, const DavSyncHooks &hooks, DavSyncReport *report)
{
    *report = {};
    DavClient client(account.server, account.user, password);
    const std::pair<QUrl, DavLocalStore *> pairs[] = {{account.addressBook, cards},
                                                      {account.calendar, items}};
    for (const auto &[url, store] : pairs) {
        if (url.isEmpty() || !store) continue;
        DavCollection collection;
        if (Status s = ReadDavCollection(client, url, &collection); !s) return s;
        DavSyncReport one;
        const Status s = SyncDavCollection(client, collection, *store, DavStatePath(url), hooks, &one);
        report->pulled += one.pulled;
        report->pushed += one.pushed;
        report->deletedLocal += one.deletedLocal;
        report->deletedRemote += one.deletedRemote;
        report->conflicts += one.conflicts;
        report->refused += one.refused;
        report->log += one.log;
        if (!s) return s;
    }
    return {};
}

} // namespace tessarin
