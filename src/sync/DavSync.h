// Two-way sync of one local store with one DAV collection (an address book or a calendar).
//
// The server's changes since the last sync come from the sync-collection report where the
// collection offers it, else from comparing every item's ETag with the state; local changes
// from comparing each record's change stamp with the state. Then:
//   changed on the server only  -> pulled (fetched in multiget batches)
//   changed here only           -> pushed with If-Match (new items with If-None-Match: *)
//   changed on both sides       -> the conflict callback decides, once per record
//   deleted on one side         -> deleted on the other, unless the other side changed it,
//                                  in which case the changed record is kept on both sides.
// A push the server refuses with 412 (changed on the server in between) is never forced: the
// server's item is fetched; when it already holds what was to be written it is recorded as
// done, otherwise it is a conflict. Other refused items are reported and left for the next
// sync.
//
// Every item done is journalled at once (DavSyncState), those taken into the local store
// with their fetched batch once the store has flushed it; the new sync token is kept only
// when every server change was taken, so a sync cut off by the network resumes where it
// stopped, with nothing lost or created twice. A local record not yet paired and a server
// item not yet paired that carry the same UID are paired, not duplicated.
//
// Pushes, deletions and multiget batches go to the server several at once. After a large
// upload the server's changes are listed once more, so that the token kept covers this
// sync's own writes where nobody else wrote in between.
#pragma once

#include "storage/Status.h"
#include "sync/DavAccount.h"
#include "sync/DavClient.h"
#include "sync/DavDiscovery.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tessarin
{

class DavLocalStore;

// A record changed on both sides since the last sync.
struct DavConflict {
    QString label;    // the collection's name
    QString current;  // the local record's text
    QString incoming; // the server's text
};

struct DavSyncHooks {
    // Called as each item is started; other requests may be on the wire meanwhile.
    std::function<void(int done, int total)> progress;
    // True keeps the local record (pushed over the server's), false takes the server's. Unset
    // keeps the local record. Never called while other requests are on the wire.
    std::function<bool(const DavConflict &conflict)> keepLocal;
    // Asked before each item; true ends the sync there with an error, what was done so far
    // kept for the next sync to go on from. Unset: the sync runs to its end.
    std::function<bool()> stop;
};

// What one sync did, for the user's log.
struct DavSyncReport {
    int pulled = 0;
    int pushed = 0;
    int deletedLocal = 0;
    int deletedRemote = 0;
    int conflicts = 0;
    QStringList refused; // messages of items the server refused or the store could not take
    QStringList log;     // one line per item done
};

// Syncs `store` with `collection`, keeping the state in `statePath`. An error when the sync
// stopped (network, authentication, certificate, state file); what was done so far is kept
// and the next sync goes on from there. Items refused one by one are in `report`, not errors.
Status SyncDavCollection(DavClient &client, const DavCollection &collection, DavLocalStore &store,
                         const QString &statePath, const DavSyncHooks &hooks, DavSyncReport *report);

// Syncs the account's address book with `cards` and its calendar with `items` (either may be
// null, and an account without that collection skips it), each with its state in the user's
// data folder (DavStatePath). The reports of both are added up in `report`. Stops at the
// first collection that could not be synced; the one before stays synced.
Status SyncDavAccount(const DavAccount &account, const DavPasswordProvider &password, DavLocalStore *cards,
                      DavLocalStore *items, const DavSyncHooks &hooks, DavSyncReport *report);

} // namespace tessarin
