// The one in-memory SQLite connection that holds every open table of a data module, and the
// registry of the datasets living in it. Tables are SQLite tables named after their dataset
// ("Task", "User", "AddrBook"); a query's result is a table named after the query.
// The connection knows the collation "unicode_nocase": texts equal without regard to case
// in any script (SQLite's own NOCASE folds only ASCII).
#pragma once

#include "storage/Status.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace tessarin
{

class TDataSet;

class MemoryDatabase
{
public:
    MemoryDatabase();
    ~MemoryDatabase();
    MemoryDatabase(const MemoryDatabase &) = delete;
    MemoryDatabase &operator=(const MemoryDatabase &) = delete;

    sqlite3 *handle() const { return m_db; }

    // Runs one or more statements that return no rows. Values go only through `params`
    // (bound in order to "?" placeholders), never into the text.
    Status exec(const QString &sql, const QVariantList &params = {});

    // Quotes a text as an SQL string literal ('O''Brien').
    static QString quote(const QString &text);
    // Quotes a name as an SQL identifier ("Group").
    static QString quoteName(const QString &name);

    // The dataset whose SQLite table is `table` (case-insensitive), or null.
    TDataSet *dataSet(const QString &table) const;

    // Called by datasets as they come and go; the registry lets a change made by an SQL
    // statement reach the dataset over the changed table.
    void registerDataSet(TDataSet *ds);
    void unregisterDataSet(TDataSet *ds);

    // Tells the datasets of the tables that statements changed since the last call to
    // refresh themselves (rows, counts, grids). Query objects call it after ExecSql.
    void notifyChangedTables();

    // Steps a prepared statement to its end and returns SQLite's last result code
    // (SQLITE_DONE when it ran through). Statements that may delete rows run through here,
    // so that a delete emptying a table at once still counts as a change of its rows.
    int run(sqlite3_stmt *stmt);

    // False while an Unrecorded lives: the change being made is its dataset's own.
    bool recordsChanges() const { return m_unrecorded == 0; }

    // While one lives, changes are not recorded: a dataset writing its own table already
    // knows about the change and need not be told.
    class Unrecorded
    {
    public:
        explicit Unrecorded(MemoryDatabase &mdb) : m_mdb(mdb) { ++m_mdb.m_unrecorded; }
        ~Unrecorded() { --m_mdb.m_unrecorded; }
        Unrecorded(const Unrecorded &) = delete;
        Unrecorded &operator=(const Unrecorded &) = delete;

    private:
        MemoryDatabase &m_mdb;
    };

private:
    void recordChange(const char *table);
    TDataSet *dataSetOfHook(const char *table);
    static int authorizer(void *self, int action, const char *arg1, const char *arg2, const char *dbName,
                          const char *trigger);
    static void updateHook(void *self, int op, const char *dbName, const char *table, long long rowid);

    sqlite3 *m_db = nullptr;
    QHash<QString, TDataSet *> m_dataSets; // key: lower-case table name
    QSet<QString> m_changed;               // lower-case names changed since the last notify
    QSet<QString> m_deleting;              // lower-case names of tables a delete was prepared for
    int m_unrecorded = 0;
    qint64 m_hookCalls = 0; // rows the update hook was told about, ever
    // The table the update hook named last and its dataset, which bulk writes name again and again.
    QByteArray m_hookTable;
    QString m_hookName; // lower case
    TDataSet *m_hookDataSet = nullptr;
};

} // namespace tessarin
