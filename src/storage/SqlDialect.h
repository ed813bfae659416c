// The SQL dialect of the system's statements, translated to SQLite. It accepts what the
// statements of the program use and gives it the meaning the program relies on:
//  - table and field names compared without regard to case, also where they are SQLite
//    key words (Group, User, read);
//  - insert into T(...) (select ...);
//  - true/false; bare boolean fields ((CycNeed), not deleted);
//  - quoted date texts ("3/14/2005", "2005-3-14", with an optional time) and day numbers
//    compared with date and date-time fields;
//  - lower(), like, count(*) as nn, group by, distinct, order by;
//  - for text fields an empty text and NULL are one value (is null and = '' hold for both).
// A statement may name only the tables of its catalog; any other name is an error.
#pragma once

#include "storage/FieldDef.h"
#include "storage/Status.h"

#include <QHash>
#include <QString>

namespace tessarin {

// The tables a statement may name: the name as written in statements (any case) to the
// SQLite table holding it and its fields.
struct SqlCatalog {
    struct Table {
        QString sqliteName;
        FieldDefs fields;
    };
    QHash<QString, Table> tables; // key: lower-case table name
    void add(const QString &name, const QString &sqliteName, const FieldDefs &fields)
    {
        tables.insert(name.toLower(), Table{sqliteName, fields});
    }
};

namespace SqlDialect {

// Translates one whole statement (select, insert, update, delete). On error `out` is
// untouched and the status says what is wrong (unknown table, syntax).
Status translateStatement(const QString &statement, const SqlCatalog &catalog, QString *out);

// Translates a where-expression over the fields of one table (dataset filters).
Status translateExpression(const QString &expression, const FieldDefs &fields, QString *out);

} // namespace SqlDialect
} // namespace tessarin
