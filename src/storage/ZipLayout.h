// The check that an archive file is exactly what its ZIP directory says it is, run before
// the ZIP library reads it or writes over it. The library accepts an archive whose end
// record was replaced by one appended later (it then reads as empty, and the next save
// would write an archive without the old members); this check refuses it, and refuses
// member names that differ only in letter case (a save would replace one of them and the
// next load read the other).
#pragma once

#include "storage/Status.h"

#include <QIODevice>
#include <QString>

namespace tessarin::ZipLayout
{

// Ok when, in `file` (open for reading, `size` bytes long):
// - the end-of-directory record ends exactly at the end of the file;
// - the central directory ends exactly where that record begins and holds exactly the
//   number of entries the record names;
// - the local entries (header, data, optional data descriptor) follow one another from the
//   first byte without gap or overlap and end where the central directory begins;
// - no two member names are equal when ASCII letter case is ignored (the way the archive
//   engine looks names up).
// ZIP64 archives are refused: the store never writes one. Errors name what is wrong.
Status check(QIODevice &file, qint64 size);

} // namespace tessarin::ZipLayout
