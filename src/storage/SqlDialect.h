// The SQL dialect of the system's statements, translated to SQLite. It accepts what the
// statements of the program use and gives it the meaning the program relies on:
//  - table and field names compared without regard to case, also where they are SQLite
//    key words (Group, User, read);
//  - insert into T(...) (select ...);
//  - true/false; bare boolean fields ((CycNeed), not deleted), where a boolean that was
//    never set counts as false;
//  - quoted date texts ("3/14/2005", "2005-3-14", with an optional time) and day numbers
//    compared with date and date-time fields, and date texts assigned to them (an empty
//    one clears the field); any other text next to a date field is an error;
//  - lower(), like, count(*) as nn, group by, distinct, order by;
//  - for text fields an empty text and NULL are one value (is null and = '' hold for both).
// A statement may name only the tables of its catalog; any other name is an error.
//
// Text assigned to a String field by insert or update is cut to the field's size in GBK
// bytes, and an empty text becomes NULL, through the SQL function gbkcut(value, size) that
// prepareConnection registers; order by a text field sorts in GBK order (collation "gbk"),
// which puts the common Chinese characters in pinyin order.
#pragma once

#include "storage/FieldDef.h"
#include "storage/Status.h"

#include <QHash>
#include <QString>

struct sqlite3;

namespace tessarin
{

// The tables a statement may name: the name as written in statements (any case) to the
// SQLite table holding it and its fields.
struct SqlCatalog {
    struct Table {
        QString sqliteName;
        FieldDefs fields;
        bool open = true; // a bound table that is not open: naming it is an error
    };
    QHash<QString, Table> tables; // key: lower-case table name
    void add(const QString &name, const QString &sqliteName, const FieldDefs &fields)
    {
        tables.insert(name.toLower(), Table{sqliteName, fields, true});
    }
    void addClosed(const QString &name) { tables.insert(name.toLower(), Table{name, {}, false}); }
};

namespace SqlDialect
{

// Translates one whole statement (select, insert, update, delete) into one SQLite
// statement, to be run on a connection prepared with prepareConnection. On error `out` is
// untouched and the status says what is wrong (unknown table or field, syntax, a text
// that is not a date next to a date field), followed by "in: " and the statement.
Status translateStatement(const QString &statement, const SqlCatalog &catalog, QString *out);

// Translates a where-expression over the fields of one table (dataset filters); field
// names come out unqualified. Errors as for translateStatement.
Status translateExpression(const QString &expression, const FieldDefs &fields, QString *out);

// Registers what translated statements use (gbkcut, collation "gbk") on a connection;
// does nothing when they are registered already.
Status prepareConnection(sqlite3 *db);

} // namespace SqlDialect
} // namespace tessarin
