// The one-running-copy lock "Tessarin": an flock on Tessarin.lock in lockFolder(), held
// until the process ends.
#pragma once

namespace tessarin::InstanceLock
{

// True when this process now holds the lock (or held it already); false when another
// running copy holds it.
bool tryAcquire();

// Marks the copy holding the lock as closing (written into the lock file), so a copy started
// meanwhile can tell the user to wait instead of ending silently.
void markClosing();

// Whether the copy that holds the lock has marked itself closing.
bool holderIsClosing();

} // namespace tessarin::InstanceLock
