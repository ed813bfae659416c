// What the last sync of one collection left behind: the server's sync token and, per item
// on the server (by its path), the local record it pairs with, the ETag it had and the
// local record's change stamp when they last agreed.
//
// Kept in a JSON file (written whole, atomically, at the end of a sync) and a journal beside
// it ("<file>.journal", one JSON line per item that changed since) appended and flushed as
// each item is done. An interrupted sync thus resumes from the last item done: loading
// replays the journal over the file. Replaying a journal twice gives the same state, so a
// crash between writing the file and removing the journal loses nothing either. Lines are
// handed to the system as written, not forced to disk: a power cut may lose the last few,
// whose items the next sync pairs again by UID or by comparing with the server.
#pragma once

#include "storage/Status.h"

#include <QFile>
#include <QHash>
#include <QString>

namespace tessarin
{

struct DavItemState {
    QString localId;
    QString etag;
    QString stamp; // the local record's change stamp when both sides were equal
};

class DavSyncState
{
public:
    // Reads `path` and its journal; a missing file is an empty state (a first sync). A file
    // that cannot be read is an error and nothing is assumed, so nothing is pushed twice.
    Status load(const QString &path);

    QString token;
    const QHash<QString, DavItemState> &items() const { return m_items; }

    // Records an item done (and appends it to the journal at once).
    Status set(const QString &href, const DavItemState &item);
    Status remove(const QString &href);
    // The href paired with a local record; "" when none.
    QString hrefOf(const QString &localId) const { return m_byLocal.value(localId); }

    // Writes the whole state (with `token`) and empties the journal; nothing when neither
    // changed since load().
    Status save();

    // While held, journal lines wait in memory and release() appends them: items taken
    // into a store that keeps its changes in memory are recorded as done only once the
    // store has them on disk.
    void hold() { m_held = true; }
    bool held() const { return m_held; }
    Status release();

private:
    Status append(const QByteArray &line);
    void apply(const QString &href, const DavItemState *item);

    QString m_path;
    QString m_loadedToken;
    bool m_changed = false; // items set or removed, or a journal replayed, since load()
    QHash<QString, DavItemState> m_items;
    QHash<QString, QString> m_byLocal;
    QFile m_journal;
    bool m_held = false;
    QByteArrayList m_waiting; // journal lines held back
};

} // namespace tessarin
