// The program folder (AppPath): where the configuration archive, the reference archive,
// language files, icons and help live. Resolved once:
//   1. $TESSARIN_HOME when set, seeded like 3. from the installed folder;
//   2. else the executable's folder when it is writable;
//   3. else $XDG_DATA_HOME/tessarin (~/.local/share/tessarin), seeded on first use from
//      the read-only installed folder next to the executable.
#pragma once

#include <QString>

namespace tessarin
{

// The program folder with a trailing "/". Resolved on first call.
QString appPath();

// Sets the program folder (tests, and the start-up after resolving). A trailing "/" is added.
void setAppPath(const QString &folder);

// Copies every file of `from` into `to` that `to` lacks (recursively), except executables.
// Existing files are kept.
// Returns false when a file could not be copied.
bool seedFolder(const QString &from, const QString &to);

} // namespace tessarin
