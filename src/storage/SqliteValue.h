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

// What columnValue reads back from a column of the system's declared types after bindValue
// bound `value` into it, without asking SQLite: a row just written need not be read again.
// (SQLite keeps no negative zero nor NaN, and UTF-8 keeps no lone surrogate nor a leading
// byte order mark; a value that reads back as an integer where a real was bound reads alike
// through fieldValueFromStored.)
QVariant storedValue(const QVariant &value);

} // namespace tessarin
