// Opening the lock files of the program folder (the archive lock, the one-running-copy
// lock) so that nobody can redirect them: a symbolic link or anything but a regular file in
// a lock file's place is refused, never followed or created through.
#pragma once

#include <QString>

namespace tessarin
{

// Opens (creating it when absent) the lock file `path` for flock; the descriptor, or -1
// with `*error` set to a message in the active language naming the file and the reason.
int openLockFile(const QString &path, QString *error);

// A message of the active language ("Misc" key) followed by `detail`; the key itself when
// no language file carries it, so that a message is never blank.
QString langMessage(const QString &key, const QString &detail);

} // namespace tessarin
