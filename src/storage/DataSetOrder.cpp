// TDataSet's order and filter engine: which rows are visible and in which order (the index
// fields, the filter expression and callback), kept up to date as rows are written.
#include "storage/DataSet.h"

#include "storage/DataSetStatements.h"
#include "storage/FieldValue.h"
#include "storage/MemoryDatabase.h"
#include "storage/SqlDialect.h"
#include "storage/SqliteValue.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace tessarin
{

using namespace datasetsql;

namespace
{

// Appends to `key` the bytes of one field's value such that comparing keys byte by byte
// gives the order SQLite's ORDER BY gives (NULL first; texts by their UTF-8 bytes with ASCII
// letters folded, as the NOCASE collation; numbers, dates and booleans by value).
void appendSortKey(QByteArray &key, const FieldDef &def, const QVariant &value)
{
    if (value.isNull()) {
        key.append('\0');
        return;
    }
    key.append('\1');
    if (def.isText() || def.kind == FieldKind::Picture) {
        QByteArray bytes = def.isText() ? value.toString().toUtf8() : value.toByteArray();
        if (def.isText()) {
            for (char &c : bytes)
                if (c >= 'A' && c <= 'Z') c = char(c + 32);
        }
        key.append(bytes).append('\0');
        return;
    }
    quint64 bits;
    if (def.kind == FieldKind::Int64) {
        bits = quint64(value.toLongLong()) ^ (quint64(1) << 63);
    } else {
        const double d = fieldValueNumber(value) + 0.0; // no negative zero
        std::memcpy(&bits, &d, sizeof bits);
        bits = bits >> 63 ? ~bits : bits | (quint64(1) << 63);
    }
    for (int shift = 56; shift >= 0; shift -= 8)
        key.append(char(bits >> shift));
}

} // namespace

// Applies the filter anew; the visible rows start again from the first, as in a grid, while
// an edit in progress stays with its row.
void TDataSet::refilter()
{
    if (m_state != DataSetState::Edit) {
        m_currentRowId = -1;
        m_pos = 0;
    }
    m_filterSql.clear();
    m_statements.reset();
    if (m_filtered && !m_filter.trimmed().isEmpty() && m_state != DataSetState::Inactive) {
        const Status s =
            SqlDialect::translateExpression(m_filter, m_fields.first(m_storedCount), &m_filterSql);
        if (!s) {
            // A filter that cannot be read filters nothing rather than hiding every row.
            qCWarning(logStorage) << "filter of" << m_name << "ignored:" << s.message();
            m_filterSql.clear();
        }
    }
    rebuildRows();
}

void TDataSet::rebuildRows()
{
    m_rows.clear();
    m_changedRows.clear();
    m_manyRowsChanged = false;
    if (m_state == DataSetState::Inactive) return;
    const bool callback = m_filtered && OnFilterRecord;
    if (!callback && m_filterSql.isEmpty() && m_orderFields.isEmpty() && numberedRows(&m_rows)) {
        settleRows();
        return;
    }
    QString sql = QStringLiteral("SELECT %1").arg(m_rowid);
    if (callback) sql += QLatin1Char(',') + storedColumns();
    sql += QStringLiteral(" FROM ") + MemoryDatabase::quoteName(m_name);
    if (!m_filterSql.isEmpty()) sql += QStringLiteral(" WHERE (%1)").arg(m_filterSql);
    sql += QStringLiteral(" ORDER BY ");
    for (int index : std::as_const(m_orderFields)) {
        const FieldDef &def = m_fields.at(index);
        sql += MemoryDatabase::quoteName(def.name) +
               (def.isText() ? QStringLiteral(" COLLATE NOCASE,") : QStringLiteral(","));
    }
    sql += m_rowid;

    Statement stmt = prepare(m_mdb.handle(), sql);
    std::vector<qint64> rows;
    QVariantList row(m_fields.size());
    while (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW) {
        const qint64 rowid = sqlite3_column_int64(stmt.get(), 0);
        if (callback) {
            for (int i = 0; i < m_storedCount; ++i)
                row[i] = fieldValueFromStored(m_fields.at(i), columnValue(stmt.get(), i + 1));
            calculate(row);
            QVariantList *const view = std::exchange(m_view, &row);
            const bool passes = OnFilterRecord(*this);
            m_view = view;
            if (!passes) continue;
        }
        rows.push_back(rowid);
    }
    m_rows = std::move(rows);
    settleRows();
}

// Every row in table order when the rows are numbered 1 to N without gaps, as a table just
// filled is: then counting them is enough, with no walk over every row.
bool TDataSet::numberedRows(std::vector<qint64> *rows)
{
    const QString table = MemoryDatabase::quoteName(m_name);
    Statement stmt =
        prepare(m_mdb.handle(), QStringLiteral("SELECT (SELECT count(*) FROM %1), (SELECT min(%2) FROM "
                                               "%1), (SELECT max(%2) FROM %1)")
                                    .arg(table, m_rowid));
    if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW) return false;
    const qint64 count = sqlite3_column_int64(stmt.get(), 0);
    // Distinct numbers from 1 whose highest is their count are exactly 1 to N.
    if (count > 0 &&
        (sqlite3_column_int64(stmt.get(), 1) != 1 || sqlite3_column_int64(stmt.get(), 2) != count))
        return false;
    rows->resize(size_t(count));
    std::iota(rows->begin(), rows->end(), qint64(1));
    return true;
}

void TDataSet::placeChangedRows()
{
    std::vector<qint64> changed = std::exchange(m_changedRows, {});
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    std::erase_if(m_rows,
                  [&](qint64 rowid) { return std::binary_search(changed.begin(), changed.end(), rowid); });
    for (qint64 rowid : changed) {
        if (rowExists(rowid)) placeRow(rowid, true);
    }
    settleRows();
}

bool TDataSet::rowExists(qint64 rowid)
{
    sqlite3_stmt *stmt = Statements::get(statements().rowExists, m_mdb.handle(), [&] {
        return QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
            .arg(MemoryDatabase::quoteName(m_name), m_rowid);
    });
    if (!stmt) return false;
    StatementUse use(stmt);
    sqlite3_bind_int64(stmt, 1, rowid);
    return sqlite3_step(stmt) == SQLITE_ROW;
}

void TDataSet::settleRows()
{
    // Keep the current row when it is still visible, else the row now at its place. A row
    // being edited stays the one a post writes to, even when it is no longer visible.
    m_bof = m_eof = m_rows.empty();
    if (m_state == DataSetState::Edit) {
        m_pos = m_rows.empty() ? -1 : positionOf(m_currentRowId, std::min(m_pos, int(m_rows.size()) - 1));
        m_current = readRow(m_currentRowId);
    } else {
        const int pos = positionOf(m_currentRowId, m_pos);
        // Only the current row is read now, not a block of rows nobody may look at.
        if (!m_rows.empty()) readRow(m_rows[size_t(std::clamp(pos, 0, int(m_rows.size()) - 1))]);
        setCurrent(pos);
    }
    Q_EMIT dataChanged();
}

bool TDataSet::passesFilter(qint64 rowid)
{
    if (!m_filterSql.isEmpty()) {
        sqlite3_stmt *stmt = Statements::get(statements().filterRow, m_mdb.handle(), [&] {
            return QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND (%3)")
                .arg(MemoryDatabase::quoteName(m_name), m_rowid, m_filterSql);
        });
        if (!stmt) return true;
        StatementUse use(stmt);
        sqlite3_bind_int64(stmt, 1, rowid);
        if (sqlite3_step(stmt) != SQLITE_ROW) return false;
    }
    if (m_filtered && OnFilterRecord) {
        QVariantList row = readRow(rowid);
        QVariantList *const view = std::exchange(m_view, &row);
        const bool passes = OnFilterRecord(*this);
        m_view = view;
        return passes;
    }
    return true;
}

const QByteArray &TDataSet::sortKey(qint64 rowid)
{
    if (const QByteArray *key = m_sortKeys.find(rowid)) return *key;
    const QVariantList row = readRow(rowid);
    QByteArray key;
    for (int index : std::as_const(m_orderFields))
        appendSortKey(key, m_fields.at(index), row.at(index));
    return m_sortKeys.insert(rowid, key);
}

// The buffer holds what was just written, as the table stores it (texts cut, empty texts
// null); only the row number of a new row comes from SQLite, and an AutoInc field is it.
void TDataSet::rememberSortKey(qint64 rowid, const QVariantList &written)
{
    if (m_orderFields.isEmpty()) return;
    QByteArray key;
    for (int index : std::as_const(m_orderFields)) {
        const FieldDef &def = m_fields.at(index);
        appendSortKey(key, def, def.kind == FieldKind::AutoInc ? QVariant(rowid) : written.at(index));
    }
    m_sortKeys.insert(rowid, key);
}

// Puts a row that was just written where order and filter want it, without reading the
// whole table again; returns its position, or -1 when the filter hides it.
int TDataSet::placeRow(qint64 rowid, bool isNew)
{
    if (!isNew) {
        if (const auto it = std::find(m_rows.begin(), m_rows.end(), rowid); it != m_rows.end())
            m_rows.erase(it);
    }
    if (!passesFilter(rowid)) return -1;
    const QByteArray key = m_orderFields.isEmpty() ? QByteArray() : sortKey(rowid);
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), rowid, [&](qint64 other, qint64 id) {
        if (m_orderFields.isEmpty()) return other < id;
        const int c = sortKey(other).compare(key);
        return c < 0 || (c == 0 && other < id);
    });
    const auto placed = m_rows.insert(it, rowid);
    return int(placed - m_rows.begin());
}

void TDataSet::setIndexFieldNames(const QString &names)
{
    m_indexFieldNames = names;
    if (m_state == DataSetState::Inactive) return;
    resolveOrder();
    rebuildRows();
}

void TDataSet::resolveOrder()
{
    m_orderFields.clear();
    m_sortKeys.clear();
    for (const QString &name : m_indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int index = FieldIndex(name.trimmed());
        if (index < 0 || m_fields.at(index).calculated)
            qCWarning(logStorage) << "index field" << name << "of" << m_name << "is not a stored field";
        else
            m_orderFields.append(index);
    }
}

void TDataSet::setFilter(const QString &expression)
{
    m_filter = expression;
    refilter();
}

void TDataSet::setFiltered(bool on)
{
    m_filtered = on;
    refilter();
}

void TDataSet::Refresh()
{
    // Whoever asks may have changed what the calc-fields callback reads: rows are read anew.
    forgetRows();
    rebuildRows();
}

void TDataSet::tableChangedExternally()
{
    // The rows the statements changed have left the row cache already (rowChanged).
    if (m_manyRowsChanged || m_state == DataSetState::Inactive)
        rebuildRows();
    else
        placeChangedRows();
}

} // namespace tessarin
