// Export and import of the schedule as comma-separated GBK text, one line per Task row:
// every field's text in field order, each followed by ",", line breaks written as "<br>".
// A value holding a comma or a double quote is written between double quotes (doubled
// inside), so that reading the file back gives the same fields.
#pragma once

#include "storage/Status.h"

#include <QString>

namespace tessarin
{

class TDataSet;

Status exportTaskCsv(TDataSet &task, const QString &path);

// Appends a row per line of the file, filling the fields in order. The key TaskID is not
// read: every imported row gets a new one. A value that its field refuses ends that line;
// the fields before it are kept. `rows` gets the number of rows appended.
Status importTaskCsv(TDataSet &task, const QString &path, int *rows = nullptr);

} // namespace tessarin
