// The machine-wide archive lock "kxxjzzwl": puts every load, save and settings operation of
// every running copy of the program in sequence. An flock on kxxjzzwl.lock in lockFolder().
//
// Taking it never blocks the window: it waits with a random time-out of 0 to longestWaitMs
// (199 ms for the table store, 1999 ms for the member store), and between waits processes
// the application's pending events and sleeps 10 ms. There is no overall limit. It is re-entrant within the
// process: every acquire() is matched by one release(), and the file lock is let go when the depth returns to
// zero.
#pragma once

namespace tessarin::ArchiveLock
{

inline constexpr int TableStoreWaitMs = 199;
inline constexpr int MemberStoreWaitMs = 1999;

void acquire(int longestWaitMs = TableStoreWaitMs);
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
    explicit ArchiveLocker(int longestWaitMs = ArchiveLock::TableStoreWaitMs)
    {
        ArchiveLock::acquire(longestWaitMs);
    }
    ~ArchiveLocker() { ArchiveLock::release(); }
    ArchiveLocker(const ArchiveLocker &) = delete;
    ArchiveLocker &operator=(const ArchiveLocker &) = delete;
};

} // namespace tessarin
