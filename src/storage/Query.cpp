#include "storage/Query.h"

#include "storage/MemoryDatabase.h"
#include "storage/SqlDialect.h"

#include "platform/Gbk.h"

#include <QSet>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace tessarin
{

namespace
{

struct StatementDeleter {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct ValueDeleter {
    void operator()(sqlite3_value *value) const { sqlite3_value_free(value); }
};
using Value = std::unique_ptr<sqlite3_value, ValueDeleter>;
using Row = std::vector<Value>;

Status sqliteError(sqlite3 *db, const QString &statement)
{
    return Status::error(QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" in: ") + statement);
}

// The tables a query may name: the open datasets among its Tables, by the names it uses.
SqlCatalog catalogOf(const MemoryDatabase &mdb, const QStringList &tables)
{
    SqlCatalog catalog;
    for (const QString &name : tables) {
        const TDataSet *ds = mdb.dataSet(name);
        if (ds && ds->Active())
            catalog.add(name, ds->name(), ds->Fields());
        else
            catalog.addClosed(name);
    }
    return catalog;
}

// Translates `statement` and prepares it on the connection.
Status prepare(MemoryDatabase &mdb, const QStringList &tables, const QString &statement, Statement *out)
{
    QString sql;
    if (Status st = SqlDialect::translateStatement(statement, catalogOf(mdb, tables), &sql); !st) return st;
    if (Status st = SqlDialect::prepareConnection(mdb.handle()); !st) return st;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(mdb.handle(), utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK)
        return sqliteError(mdb.handle(), statement);
    out->reset(stmt);
    return {};
}

// The field of a result column that is not a plain table column, from the values it holds.
FieldDef fieldFromValues(const QString &name, const std::vector<Row> &rows, int column)
{
    bool text = false, blob = false, real = false, wide = false;
    int longest = 0;
    for (const Row &row : rows) {
        sqlite3_value *v = row[size_t(column)].get();
        switch (sqlite3_value_type(v)) {
        case SQLITE_TEXT:
            text = true;
            longest = qMax(longest,
                           gbkLength(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                                       sqlite3_value_bytes(v))));
            break;
        case SQLITE_BLOB:
            blob = true;
            break;
        case SQLITE_FLOAT:
            real = true;
            break;
        case SQLITE_INTEGER: {
            const qint64 n = sqlite3_value_int64(v);
            wide = wide || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max();
            break;
        }
        default:
            break;
        }
    }
    if (blob) return field(name, FieldKind::Picture);
    if (text) return longest <= 255 ? strField(name, 255) : field(name, FieldKind::Memo);
    if (real) return field(name, FieldKind::Float);
    if (wide) return field(name, FieldKind::Int64);
    if (rows.empty()) return strField(name, 255);
    return field(name, FieldKind::Integer);
}

// The fields of a result: a plain table column keeps its declared kind and size, any
// other column takes the kind of its values. Repeated names get a number.
FieldDefs resultFields(sqlite3_stmt *stmt, const std::vector<Row> &rows)
{
    FieldDefs defs;
    QSet<QString> used;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const QString base = QString::fromUtf8(sqlite3_column_name(stmt, i));
        QString name = base;
        for (int n = 1; used.contains(name.toLower()); ++n)
            name = base + QLatin1Char('_') + QString::number(n);
        used.insert(name.toLower());
        const char *declared = sqlite3_column_decltype(stmt, i);
        FieldDef def = declared ? fieldFromDeclaredType(name, QString::fromUtf8(declared))
                                : fieldFromValues(name, rows, i);
        // The rows keep their numbers; the result is no table that numbers new rows.
        if (def.kind == FieldKind::AutoInc) def.kind = FieldKind::Integer;
        defs << def;
    }
    return defs;
}

// True when every result column is a plain table column, whose field is known before any
// row is read.
bool declaredColumns(sqlite3_stmt *stmt)
{
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (!sqlite3_column_decltype(stmt, i)) return false;
    }
    return true;
}

} // namespace

Status TQuery::openInPlace(sqlite3_stmt *select, const QString &statement)
{
    MemoryDatabase &mdb = memoryDatabase();
    const FieldDefs defs = resultFields(select, {});
    QStringList columns;
    for (const FieldDef &def : defs)
        columns << MemoryDatabase::quoteName(def.name);
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) %3")
                               .arg(MemoryDatabase::quoteName(name()), columns.join(u','),
                                    QString::fromUtf8(sqlite3_sql(select)));
    // The statement does not read this query's table: the old result can go first, and the
    // new table is made without keeping the old one aside.
    Close();
    return Recreate(defs, [&]() -> Status {
        if (Status st = mdb.exec(insert); !st)
            return Status::error(st.message() + QStringLiteral(" in: ") + statement);
        return {};
    });
}

TQuery::TQuery(MemoryDatabase &mdb, const QString &name, const QStringList &tables, QObject *parent)
    : TDataSet(mdb, name, parent), Tables(tables)
{
    BeforePost = [](TDataSet &ds) {
        return Status::error(QStringLiteral("the rows of query \"%1\" are read-only").arg(ds.name()));
    };
}

Status TQuery::ExecSql(const QString &statement)
{
    m_sql = statement;
    MemoryDatabase &mdb = memoryDatabase();
    Statement stmt;
    if (Status st = prepare(mdb, Tables, statement, &stmt); !st) return st;
    const int rc = mdb.run(stmt.get());
    const Status result = rc == SQLITE_DONE ? Status() : sqliteError(mdb.handle(), statement);
    stmt.reset();
    mdb.notifyChangedTables();
    return result;
}

Status TQuery::OpenSql(const QString &statement)
{
    m_sql = statement;
    MemoryDatabase &mdb = memoryDatabase();
    Statement stmt;
    Status st = prepare(mdb, Tables, statement, &stmt);
    if (st && (sqlite3_column_count(stmt.get()) == 0 || !sqlite3_stmt_readonly(stmt.get())))
        st = Status::error(QStringLiteral("a query opens a select statement, not: ") + statement);
    if (!st) {
        Close();
        return st;
    }
    if (!Tables.contains(name(), Qt::CaseInsensitive) && declaredColumns(stmt.get())) {
        // The usual case: SQLite copies the rows into the result table itself.
        st = openInPlace(stmt.get(), statement);
        if (!st) Close();
        return st;
    }
    // Every row is read before the result table is replaced: the statement may read it.
    const int columns = sqlite3_column_count(stmt.get());
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        Row row;
        for (int i = 0; i < columns; ++i)
            row.emplace_back(sqlite3_value_dup(sqlite3_column_value(stmt.get(), i)));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        st = sqliteError(mdb.handle(), statement);
        Close();
        return st;
    }
    const FieldDefs defs = resultFields(stmt.get(), rows);
    stmt.reset();

    st = Recreate(defs, [&]() -> Status {
        QStringList marks;
        for (int i = 0; i < columns; ++i)
            marks << QStringLiteral("?");
        const QByteArray insert = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                      .arg(MemoryDatabase::quoteName(name()), marks.join(QLatin1Char(',')))
                                      .toUtf8();
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(mdb.handle(), insert.constData(), int(insert.size()), &raw, nullptr) !=
            SQLITE_OK)
            return sqliteError(mdb.handle(), statement);
        const Statement fill(raw);
        for (const Row &row : rows) {
            for (int i = 0; i < columns; ++i)
                sqlite3_bind_value(fill.get(), i + 1, row[size_t(i)].get());
            if (sqlite3_step(fill.get()) != SQLITE_DONE) return sqliteError(mdb.handle(), statement);
            sqlite3_reset(fill.get());
        }
        return {};
    });
    if (!st) Close();
    return st;
}

} // namespace tessarin
