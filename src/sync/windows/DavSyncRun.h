// The sync of the signed-in user's cards and schedule with their DAV account, as the
// program runs it: on the "sync now" command, once after each user signs in (the first
// reminder tick that finds them) and every N minutes of the account's interval (checked on
// each reminder tick). It runs on the main thread, the windows repainting between requests;
// the status bar shows its progress, a record changed on both sides goes to the
// keep-or-update window and the log (DavSyncLog.h) gets what it did. A change of user or
// the program's exit stops it between two items; the engine's journal lets the next sync
// go on from there.
#pragma once

#include "storage/Status.h"

namespace tessarin
{

enum class DavSyncStart {
    Command,   // the user asked: failures in message boxes, the password asked whenever needed
    Automatic, // failures in the status bar and the log; the password asked until cancelled once
};

// Runs a sync now and returns its outcome; ok without doing anything when no account is
// set up (a command then says so) or a sync already runs.
Status RunDavSync(DavSyncStart start);

// For each reminder tick: when the signed-in user has had no sync yet in this run, or the
// interval has passed since their last one, a sync starts once the tick is over.
void DavSyncTick();

bool DavSyncBusy();
// Asks a running sync to stop before its next item.
void StopDavSync();

} // namespace tessarin
