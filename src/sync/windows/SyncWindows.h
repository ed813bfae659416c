// The synchronisation commands of the main window ("mnUpdateOut" writes a package,
// "mnUpdateIn" reads one; "mnDavSync" syncs with the DAV server now, "mnDavAccount" and
// "mnDavLog" open its account and its log), the synchronisation state the main window waits for before it
// closes, the export of the start-up tick, and the keep-or-update window that a record
// differing between the two installations opens.
#pragma once

namespace tessarin
{

struct SyncConflict;

// Registers the commands and the synchronisation state (a package or a DAV sync running).
void RegisterSyncWindows();

// The start-up tick's export, when the user's "oopen" is on. False when a change of user
// cancelled it: the tick then ends.
bool RunStartUpExport();

// Shows the conflict in TUpdBySelFrm, captioned with the table's label; true keeps the
// local values (also when the window is closed without a choice).
bool AskKeepLocal(const SyncConflict &conflict);

} // namespace tessarin
