// The one-running-copy lock "Tessarin": an flock on Tessarin.lock in the program folder,
// held until the process ends. One running copy per program folder, whoever starts it.
#pragma once

#include <QString>

namespace tessarin::InstanceLock
{

enum class Outcome { Held, OtherCopyRuns, Unusable };

// Held when this process now holds the lock (or held it already); OtherCopyRuns when
// another running copy holds it; Unusable when the lock file cannot be opened, with the
// reason in `*error`.
Outcome tryAcquire(QString *error = nullptr);

// Marks the copy holding the lock as closing (written into the lock file), so a copy started
// meanwhile can tell the user to wait instead of ending silently.
void markClosing();

// Whether the copy that holds the lock has marked itself closing.
bool holderIsClosing();

} // namespace tessarin::InstanceLock
