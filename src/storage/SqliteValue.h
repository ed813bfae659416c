// Moving values between QVariant and SQLite statements: binding parameters and reading
// result columns. Dates and date-times bind as the shared date value (REAL day numbers).
#pragma once

#include <QVariant>

struct sqlite3_stmt;

namespace tessarin
{

// Binds `value` to parameter `index` (1-based); a null or invalid value binds NULL.
// Returns the SQLite result code.
int bindValue(sqlite3_stmt *stmt, int index, const QVariant &value);

// The value of result column `column`: qint64, double, QString, QByteArray or a null QVariant.
QVariant columnValue(sqlite3_stmt *stmt, int column);

} // namespace tessarin
