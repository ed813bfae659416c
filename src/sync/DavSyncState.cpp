/*
 * Keeps one collection's pairing of server hrefs with local records in two hash maps, and persists
 * it as a JSON snapshot plus a journal of compact JSON lines. load() rebuilds the maps from the
 * snapshot, then replays the journal over them. set() and remove() change the maps through apply()
 * and append a journal line, or queue it in memory between hold() and release(). save() rewrites
 * the snapshot through QSaveFile and deletes the journal only after the commit succeeds.
 */
#include "sync/DavSyncState.h"

#include "platform/LangFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace tessarin
{
namespace
{

// Fills the two placeholders of the "DavStateFailed" language text with the file and the reason,
// so every failure names the file it concerns.
Status failed(const QString &path, const QString &reason)
{
    return Status::error(
        GetLangStr(QStringLiteral("DavSync"), QStringLiteral("DavStateFailed")).arg(path, reason));
}

// The same shape serves snapshot entries and journal lines; a null item gives {"href", "removed":
// true}, which the journal replay in load() turns back into a removal.
QJsonObject toJson(const QString &href, const DavItemState *item)
{
    QJsonObject o{{QStringLiteral("href"), href}};
    if (item) {
        o.insert(QStringLiteral("local"), item->localId);
        o.insert(QStringLiteral("etag"), item->etag);
        o.insert(QStringLiteral("stamp"), item->stamp);
    } else {
        o.insert(QStringLiteral("removed"), true);
    }
    return o;
}

} // namespace

void DavSyncState::apply(const QString &href, const DavItemState *item)
{
    // The old pairing's reverse entry is dropped first, so a href that now pairs with another
    // local record leaves no localId in m_byLocal pointing at it.
    if (const auto old = m_items.constFind(href); old != m_items.cend()) m_byLocal.remove(old->localId);
    if (item) {
        m_items.insert(href, *item);
        m_byLocal.insert(item->localId, href);
    } else {
        m_items.remove(href);
    }
}

Status DavSyncState::load(const QString &path)
{
    // Every field is reset, so a second load() on the same object starts empty; closing the
    // journal lets setFileName below point it at this path's journal.
    m_path = path;
    m_items.clear();
    m_byLocal.clear();
    token.clear();
    m_loadedToken.clear();
    m_changed = false;
    m_journal.close();
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) return failed(path, file.errorString());
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        // A file that exists but does not parse as a JSON object is an error, not an empty state.
        if (!doc.isObject()) return failed(path, error.errorString());
        token = doc.object().value(QStringLiteral("token")).toString();
        // Kept so that save() can tell whether the caller changed the token since loading.
        m_loadedToken = token;
        for (const QJsonValue &v : doc.object().value(QStringLiteral("items")).toArray()) {
            const QJsonObject o = v.toObject();
            const DavItemState item{o.value(QStringLiteral("local")).toString(),
                                    o.value(QStringLiteral("etag")).toString(),
                                    o.value(QStringLiteral("stamp")).toString()};
            // Going through apply() builds m_byLocal together with m_items.
            apply(o.value(QStringLiteral("href")).toString(), &item);
        }
    }
    m_journal.setFileName(path + QStringLiteral(".journal"));
    if (m_journal.exists()) {
        // A leftover journal means the snapshot lags behind the maps, so save() must write even if
        // nothing else changes.
        m_changed = true;
        if (!m_journal.open(QIODevice::ReadOnly))
            return failed(m_journal.fileName(), m_journal.errorString());
        while (!m_journal.atEnd()) {
            const QJsonObject o = QJsonDocument::fromJson(m_journal.readLine()).object();
            // A line cut short by a crash is skipped; the next sync pairs its item again by UID.
            if (o.isEmpty()) continue;
            const QString href = o.value(QStringLiteral("href")).toString();
            if (o.value(QStringLiteral("removed")).toBool()) {
                apply(href, nullptr);
            } else {
                const DavItemState item{o.value(QStringLiteral("local")).toString(),
                                        o.value(QStringLiteral("etag")).toString(),
                                        o.value(QStringLiteral("stamp")).toString()};
                apply(href, &item);
            }
        }
        // Closed so that the first append() reopens it in write-append mode rather than using this
        // read-only handle.
        m_journal.close();
    }
    return {};
}

Status DavSyncState::append(const QByteArray &line)
{
    // While held, the maps have already changed; only the journal line waits in m_waiting.
    if (m_held) {
        m_waiting << line;
        return {};
    }
    if (!m_journal.isOpen() && !m_journal.open(QIODevice::WriteOnly | QIODevice::Append))
        return failed(m_journal.fileName(), m_journal.errorString());
    // A short write or a failed flush is reported, since the item would otherwise count as done
    // with no line to survive a crash.
    if (m_journal.write(line + '\n') != line.size() + 1 || !m_journal.flush())
        return failed(m_journal.fileName(), m_journal.errorString());
    return {};
}

Status DavSyncState::release()
{
    m_held = false;
    // m_held is cleared first so that append() writes each queued line to the journal instead of
    // queuing it again.
    const QByteArrayList lines = std::exchange(m_waiting, {});
    for (const QByteArray &line : lines)
        if (Status s = append(line); !s) return s;
    return {};
}

Status DavSyncState::set(const QString &href, const DavItemState &item)
{
    m_changed = true;
    apply(href, &item);
    return append(QJsonDocument(toJson(href, &item)).toJson(QJsonDocument::Compact));
}

Status DavSyncState::remove(const QString &href)
{
    m_changed = true;
    apply(href, nullptr);
    return append(QJsonDocument(toJson(href, nullptr)).toJson(QJsonDocument::Compact));
}

Status DavSyncState::save()
{
    // A missing snapshot is written even when nothing changed, so an empty first sync still leaves
    // a file behind.
    if (!m_changed && token == m_loadedToken && QFile::exists(m_path)) return {};
    QJsonArray items;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        items.append(toJson(it.key(), &it.value()));
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) return failed(m_path, file.errorString());
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("token"), token}, {QStringLiteral("items"), items}})
                   .toJson(QJsonDocument::Compact));
    if (!file.commit()) return failed(m_path, file.errorString());
    // The journal is removed only after the commit; a crash in between leaves a journal whose
    // replay gives the same state.
    m_journal.close();
    if (m_journal.exists() && !m_journal.remove())
        return failed(m_journal.fileName(), m_journal.errorString());
    return {};
}

} // namespace tessarin
