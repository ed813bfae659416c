#include "storage/MemoryDatabase.h"

#include "storage/DataSet.h"
#include "storage/SqliteValue.h"

#include <cstring>
#include <sqlite3.h>
#include <utility>

namespace tessarin
{

namespace
{
int compareUnicodeNoCase(void *, int aLength, const void *a, int bLength, const void *b)
{
    if (aLength == bLength && std::memcmp(a, b, size_t(aLength)) == 0) return 0;
    const QString left = QString::fromUtf8(static_cast<const char *>(a), aLength);
    const QString right = QString::fromUtf8(static_cast<const char *>(b), bLength);
    return left.compare(right, Qt::CaseInsensitive);
}
} // namespace

MemoryDatabase::MemoryDatabase()
{
    // SQLite's count of the memory it holds costs a lock and a sum on every allocation, and
    // nothing here reads it. Only possible before SQLite first starts; refused later, harmlessly.
    [[maybe_unused]] static const bool configured = [] {
        (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); // too late when SQLite runs already: no harm
        return true;
    }();
    // Only the window thread uses the connection, so SQLite's own locking is pure cost.
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        qFatal("cannot open the in-memory database: %s", sqlite3_errmsg(m_db));
    // Zeroing every freed page (the distribution's default) guards database files; these
    // pages never leave the process, and every query result or load frees a whole table.
    (void)sqlite3_exec(m_db, "PRAGMA secure_delete = OFF", nullptr, nullptr, nullptr); // a speed-up only
    // Each write copies the pages it changes into the rollback journal first; with pages
    // half the default size a one-row post copies half as much, and scans stay as fast.
    (void)sqlite3_exec(m_db, "PRAGMA page_size = 2048", nullptr, nullptr, nullptr); // a speed-up only
    sqlite3_update_hook(m_db, &MemoryDatabase::updateHook, this);
    // A delete without a where clause empties the table without calling the update hook,
    // so deletes are also recorded as they are prepared.
    sqlite3_set_authorizer(m_db, &MemoryDatabase::authorizer, this);
    sqlite3_create_collation(m_db, "unicode_nocase", SQLITE_UTF8, nullptr, &compareUnicodeNoCase);
}

MemoryDatabase::~MemoryDatabase()
{
    sqlite3_close_v2(m_db);
}

Status MemoryDatabase::exec(const QString &sql, const QVariantList &params)
{
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = utf8.constData();
    const char *const end = tail + utf8.size();
    qsizetype nextParam = 0;
    while (tail < end) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, tail, int(end - tail), &stmt, &tail) != SQLITE_OK)
            return Status::error(QString::fromUtf8(sqlite3_errmsg(m_db)));
        if (!stmt) // only white space or a comment was left
            continue;
        const int count = sqlite3_bind_parameter_count(stmt);
        if (nextParam + count > params.size()) {
            sqlite3_finalize(stmt);
            return Status::error(QStringLiteral("too few parameters for: %1").arg(sql));
        }
        for (int i = 1; i <= count; ++i)
            bindValue(stmt, i, params.at(nextParam++));
        const int rc = run(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) return Status::error(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    if (nextParam != params.size())
        return Status::error(QStringLiteral("too many parameters for: %1").arg(sql));
    return {};
}

QString MemoryDatabase::quote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString MemoryDatabase::quoteName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

TDataSet *MemoryDatabase::dataSet(const QString &table) const
{
    return m_dataSets.value(table.toLower());
}

void MemoryDatabase::registerDataSet(TDataSet *ds)
{
    m_dataSets.insert(ds->name().toLower(), ds);
    m_hookTable.clear();
}

void MemoryDatabase::unregisterDataSet(TDataSet *ds)
{
    const QString key = ds->name().toLower();
    if (m_dataSets.value(key) == ds) m_dataSets.remove(key);
    m_hookTable.clear();
}

void MemoryDatabase::notifyChangedTables()
{
    // A refresh may run statements that record changes again; those wait for the next call.
    const QSet<QString> changed = std::exchange(m_changed, {});
    for (const QString &table : changed) {
        if (TDataSet *ds = m_dataSets.value(table)) ds->tableChangedExternally();
    }
}

int MemoryDatabase::run(sqlite3_stmt *stmt)
{
    const sqlite3_int64 before = sqlite3_total_changes64(m_db);
    const qint64 hooksBefore = m_hookCalls;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    // A delete without a where clause empties its table without calling the update hook:
    // when rows changed that the hook did not name, the table's rows count as changed.
    // A delete the hook followed row by row has named its rows already.
    const QSet<QString> deleting = std::exchange(m_deleting, {});
    if (sqlite3_total_changes64(m_db) - before > m_hookCalls - hooksBefore) {
        for (const QString &table : deleting) {
            if (TDataSet *ds = m_dataSets.value(table)) ds->allRowsChanged();
        }
    }
    return rc;
}

void MemoryDatabase::recordChange(const char *table)
{
    if (m_unrecorded == 0 && table) m_changed.insert(QString::fromUtf8(table).toLower());
}

TDataSet *MemoryDatabase::dataSetOfHook(const char *table)
{
    if (m_hookTable != table) {
        m_hookTable = table;
        m_hookName = QString::fromUtf8(table).toLower();
        m_hookDataSet = m_dataSets.value(m_hookName);
    }
    return m_hookDataSet;
}

void MemoryDatabase::updateHook(void *self, int, const char *dbName, const char *table, long long rowid)
{
    auto *mdb = static_cast<MemoryDatabase *>(self);
    ++mdb->m_hookCalls;
    // Only the main schema holds datasets; attached images (member codec) do not count.
    if (std::strcmp(dbName, "main") != 0) return;
    if (TDataSet *ds = mdb->dataSetOfHook(table)) ds->rowChanged(rowid);
    if (mdb->m_unrecorded == 0) mdb->m_changed.insert(mdb->m_hookName);
}

int MemoryDatabase::authorizer(void *self, int action, const char *arg1, const char *, const char *dbName,
                               const char *)
{
    if (action == SQLITE_DELETE && arg1) {
        auto *mdb = static_cast<MemoryDatabase *>(self);
        mdb->recordChange(arg1);
        if (!dbName || std::strcmp(dbName, "main") == 0)
            mdb->m_deleting.insert(QString::fromUtf8(arg1).toLower());
    }
    return SQLITE_OK;
}

} // namespace tessarin
