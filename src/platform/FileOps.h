// Generic file operations: plain byte copies and sizes, private folders, reported by their
// results only.
#pragma once

#include <QString>

namespace tessarin
{

// Copies `from` over `to` through a temporary file in `to`'s folder, so a failed copy
// (full disk, missing folder) leaves `to` as it was. False when nothing was copied.
bool copyFileReplacing(const QString &from, const QString &to);

// The size of a file as an unsigned 32-bit value (the low 32 bits of larger sizes);
// 4,294,967,295 for a file that cannot be opened.
quint32 fileSize32(const QString &path);

// Creates `folder` and any missing parent for their owner only (0700): folders of users'
// data and copies of it hold archives whose passwords derive from their names. Folders that
// exist keep their permissions. Returns false when the folder does not exist afterwards.
bool makePrivateFolder(const QString &folder);

} // namespace tessarin
