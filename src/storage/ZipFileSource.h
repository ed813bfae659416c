// The archive file as the ZIP library reads and writes it. Writing never changes the file in
// place: the new archive goes to a temporary file beside it ("<archive>.XXXXXX"), which is
// flushed to the disk, renamed over the archive, and the folder flushed too, so that a
// crash or a power loss leaves either the old archive or the new one, never a short file.
// A symbolic link is followed: the archive it points to is replaced, the link stays. A new
// archive is readable by its owner only; a replaced one keeps its permissions.
#pragma once

#include <QString>

struct zip_source;
typedef struct zip_source zip_source_t;

namespace tessarin::ZipFileSource
{

// A libzip source over `archive` (not yet opened); null with `*error` set when it cannot be
// made. The archive object that opens it takes it over.
zip_source_t *create(const QString &archive, QString *error);

// The file a write of `archive` replaces: the target of a symbolic link, else `archive`.
QString target(const QString &archive);

// Removes the temporary files that killed writes of `archive` left: exactly the names
// "<archive>.XXXXXX" (six letters or digits) of regular files not written to for
// `minAgeSeconds`. Call with the archive lock held, so that no running write is among them.
void removeStaleTemporaries(const QString &archive, int minAgeSeconds = 3600);

} // namespace tessarin::ZipFileSource
