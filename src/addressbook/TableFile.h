// A table kept in a file of its own, encoded as an archive member would be: the import's
// mapping templates (*.iat) and the batch modification's condition files. Only this system
// reads them.
#pragma once

#include "storage/Status.h"

#include <QString>

namespace tessarin
{

class TDataSet;

// Writes the table's fields and rows; the file is replaced only once it is written whole.
Status SaveTableFile(TDataSet &table, const QString &path);

// Replaces the table's structure and rows by the file's; a file that is no such table
// leaves the table as it was.
Status ReadTableFile(TDataSet &table, const QString &path);

} // namespace tessarin
