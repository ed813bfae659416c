// The machine-wide archive lock "kxxjzzwl": puts every load, save and settings operation of
// every running copy of the program in sequence. An flock on kxxjzzwl.lock in lockFolder().
//
// Taking it never blocks the window: it waits with a random time-out of 0 to 199 ms, and
// between waits processes the application's pending events and sleeps 10 ms. There is no
// overall limit. It is re-entrant within the process: every acquire() is matched by one
// release(), and the file lock is let go when the depth returns to zero.
#pragma once

namespace tessarin::ArchiveLock
{

void acquire();
void release();

// Depth of the process's holding (0 when not held).
int depth();

} // namespace tessarin::ArchiveLock

namespace tessarin
{

// Holds the archive lock for one scope.
class ArchiveLocker
{
public:
    ArchiveLocker() { ArchiveLock::acquire(); }
    ~ArchiveLocker() { ArchiveLock::release(); }
    ArchiveLocker(const ArchiveLocker &) = delete;
    ArchiveLocker &operator=(const ArchiveLocker &) = delete;
};

} // namespace tessarin
