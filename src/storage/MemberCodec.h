// Encoding of a table inside its archive member: one SQLite database image
// (sqlite3_serialize) holding that one table under its own name, with declared column
// types that keep each field's kind and size and the auto-increment counter in
// sqlite_sequence. Anyone can read a member with `unzip -P` and `sqlite3`.
#pragma once

#include "storage/DataSet.h"

#include <functional>

struct sqlite3_stmt;

namespace tessarin::MemberCodec
{

// Encodes the dataset's fields and every row (calculated fields are not stored).
Status encode(TDataSet &table, QByteArray *out);

// Replaces the dataset's structure and rows with the member's one table, whatever its name
// (two datasets may view one member). Calculated fields of the dataset's declared
// definitions are kept. Bytes that are not exactly such an image as encode() writes (other
// objects or constraints, fields named like SQLite's row number, integers out of their
// field's range) give an error, and the dataset keeps what it had.
Status decode(const QByteArray &bytes, TDataSet &table);

// Reads the member in place for those that only look at it (a dump): checked as decode()
// checks it, but no dataset is filled. `fields` receives the stored fields, then `row` sees
// each row in the table's order as a statement with one column per field. Errors name the
// member as `name`. `mdb` only lends its connection.
Status scan(const QByteArray &bytes, const QString &name, MemoryDatabase &mdb,
            const std::function<void(const FieldDefs &)> &fields,
            const std::function<void(sqlite3_stmt *)> &row);

} // namespace tessarin::MemberCodec
