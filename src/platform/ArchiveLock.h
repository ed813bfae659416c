// The machine-wide archive lock "kxxjzzwl": puts every load, save and settings operation of
// every running copy of the program that uses the same data in sequence. An flock on
// kxxjzzwl.lock in the program folder, where every copy meets it whoever started it and
// from wherever (another account, su, ssh, cron); opened without following a symbolic link.
//
// Taking it never blocks the window: it waits with a random time-out of 0 to longestWaitMs
// (199 ms for the table store, 1999 ms for the member store), and between waits processes
// the application's pending events and sleeps 10 ms. It gives up with a message after
// waitLimitMs(). It is re-entrant within the process: every acquire() that succeeded is
// matched by one release(), and the file lock is let go when the depth returns to zero.
#pragma once

#include <QString>

namespace tessarin::ArchiveLock
{

inline constexpr int TableStoreWaitMs = 199;
inline constexpr int MemberStoreWaitMs = 1999;

// Takes the lock; false when the lock file cannot be opened (read-only program folder, a
// symbolic link or other non-file in its place) or another program held the lock for the
// whole wait limit. error() then says why in the active language.
bool acquire(int longestWaitMs = TableStoreWaitMs);
void release();
QString error();

// Depth of the process's holding (0 when not held).
int depth();

// The longest wait for another program to let go (default two minutes).
int waitLimitMs();
void setWaitLimitMs(int ms);

} // namespace tessarin::ArchiveLock

namespace tessarin
{

// Holds the archive lock for one scope when it could be taken (ok()).
class ArchiveLocker
{
public:
    explicit ArchiveLocker(int longestWaitMs = ArchiveLock::TableStoreWaitMs)
        : m_ok(ArchiveLock::acquire(longestWaitMs))
    {
    }
    ~ArchiveLocker()
    {
        if (m_ok) ArchiveLock::release();
    }
    ArchiveLocker(const ArchiveLocker &) = delete;
    ArchiveLocker &operator=(const ArchiveLocker &) = delete;

    bool ok() const { return m_ok; }

private:
    bool m_ok;
};

} // namespace tessarin
