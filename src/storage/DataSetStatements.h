// What the two halves of TDataSet share (DataSet.cpp: fields, navigation and editing;
// DataSetOrder.cpp: order and filter): its cached SQLite statements and their helpers.
// Internal to the storage library.
#pragma once

#include "storage/DataSet.h"
#include "storage/Log.h"

#include <map>
#include <memory>
#include <sqlite3.h>

namespace tessarin
{

namespace datasetsql
{

struct StatementFinalizer {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Resets a cached statement when its use ends, so that it holds no read on the table.
class StatementUse
{
public:
    explicit StatementUse(sqlite3_stmt *stmt) : m_stmt(stmt) {}
    ~StatementUse()
    {
        if (m_stmt) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
    }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;

private:
    sqlite3_stmt *m_stmt;
};

Status sqliteError(sqlite3 *db, const QString &what);

// Prepares a statement kept for repeated use; null (and a warning) when it does not prepare.
Statement prepare(sqlite3 *db, const QString &sql);

} // namespace datasetsql

struct TDataSet::Statements {
    datasetsql::Statement selectRow;
    datasetsql::Statement selectBlock;
    datasetsql::Statement insertRow;
    datasetsql::Statement updateRow;
    datasetsql::Statement deleteRow;
    datasetsql::Statement filterRow;
    datasetsql::Statement rowExists;
    std::map<int, datasetsql::Statement> setColumn;

    // The cached statement in `slot`, prepared from makeSql() on first use.
    template <typename MakeSql>
    static sqlite3_stmt *get(datasetsql::Statement &slot, sqlite3 *db, MakeSql makeSql)
    {
        if (!slot) slot = datasetsql::prepare(db, makeSql());
        return slot.get();
    }
};

} // namespace tessarin
