// The program folder (AppPath): where the configuration archive, the reference archive, the
// weekday copies, the locks and the window-placement file live. Resolved once:
//   1. $TESSARIN_HOME when set;
//   2. else the executable's folder when the program runs in place there (the build's
//      staged folder, or an unpacked copy: the folder holds the language files) and it is
//      writable;
//   3. else $XDG_DATA_HOME/tessarin (~/.local/share/tessarin): an installed program never
//      writes into its installation folder, whoever runs it.
// A program folder that is not the shipped folder is seeded from it with the files the
// program writes to (the reference archive under dat/, keys.ini, the report layouts under
// language/<language>/); files it holds already are kept.
//
// The shipped folder holds the read-only files: language and tip files, help, icons. It is
// the executable's folder when the program runs in place, <prefix>/share/tessarin when it
// is installed as <prefix>/bin/tessarin, else the program folder (tests stage one there).
#pragma once

#include <QString>

namespace tessarin
{

// The program folder with a trailing "/". Resolved on first call.
QString appPath();

// Sets the program folder (tests, and the start-up after resolving). A trailing "/" is added.
void setAppPath(const QString &folder);

// The folder of the shipped read-only files, with a trailing "/".
QString shippedPath();

// Copies every file of `from` into `to` that `to` lacks (recursively), except executables;
// with dataOnly, only the files the program writes to (see above). Existing files are kept.
// Returns false when a file could not be copied.
bool seedFolder(const QString &from, const QString &to, bool dataOnly = false);

} // namespace tessarin
