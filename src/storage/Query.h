// TQuery: an SQL query object over the in-memory tables. A statement can name only the
// tables bound to the query (Tables, by the names used in statements). ExecSql runs an
// insert, update or delete; OpenSql runs a select whose rows are then read through the
// query as a read-only dataset. The result is kept as an SQLite table named after the
// query, so that another query may name it ("select relate,nn from TmpQry").
#pragma once

#include "storage/DataSet.h"

#include <QStringList>

struct sqlite3_stmt;

namespace tessarin
{

class TQuery : public TDataSet
{
    Q_OBJECT
public:
    TQuery(MemoryDatabase &mdb, const QString &name, const QStringList &tables, QObject *parent = nullptr);

    // Names the query may use in statements (datasets of the same MemoryDatabase).
    QStringList Tables;

    // Runs an insert, update or delete, then lets the datasets of the changed tables refresh.
    Status ExecSql(const QString &statement);
    // Runs a select and makes its rows this dataset's rows, with fields named after the
    // result's columns (aliases included); a post to them is refused. On error the query
    // is closed. Errors name the statement.
    Status OpenSql(const QString &statement);
    QString SQL() const { return m_sql; }

private:
    // OpenSql of a select whose columns are all table columns and which cannot read this
    // query's own table: one INSERT ... SELECT inside SQLite fills the result table.
    Status openInPlace(sqlite3_stmt *select, const QString &statement);

    QString m_sql;
};

// The system's calling forms.
inline Status ExecSql(TQuery &query, const QString &statement)
{
    return query.ExecSql(statement);
}
inline Status OpenSql(TQuery &query, const QString &statement)
{
    return query.OpenSql(statement);
}

} // namespace tessarin
