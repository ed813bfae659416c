// The one-running-copy lock "Tessarin": an flock on Tessarin.lock in lockFolder(), held
// until the process ends.
#pragma once

namespace tessarin::InstanceLock
{

// True when this process now holds the lock (or held it already); false when another
// running copy holds it.
bool tryAcquire();

} // namespace tessarin::InstanceLock
