/*
 * Puts a table of the shared in-memory SQLite database behind a record-set style cursor. m_rows
 * lists the rowids of the visible rows in their order, m_current holds the current row's values
 * and m_buffer the pending edit or insert. Row reads go through a cache keyed by rowid, filled one
 * row or one block at a time, and OnCalcFields computes calculated fields in memory on every row
 * read. The dataset's own writes run under MemoryDatabase::Unrecorded and then place their row
 * themselves; other changes arrive through rowChanged or allRowsChanged. Prepared statements are
 * built lazily and thrown away whenever the structure changes.
 */
#include "storage/DataSet.h"

#include "storage/DataSetStatements.h"
#include "storage/FieldValue.h"
#include "storage/Log.h"
#include "storage/MemoryDatabase.h"
#include "storage/SqlDialect.h"
#include "storage/SqliteValue.h"

#include <QSet>
#include <algorithm>
#include <map>
#include <sqlite3.h>

namespace tessarin
{

namespace datasetsql
{

Status sqliteError(sqlite3 *db, const QString &what)
{
    return Status::error(what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
}

Statement prepare(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    // SQLITE_PREPARE_PERSISTENT marks the statement as long-lived, as the cached ones are. On
    // failure only a warning is logged and the returned Statement holds no statement, which
    // callers test.
    if (sqlite3_prepare_v3(db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
        SQLITE_OK)
        qCWarning(logStorage) << "cannot prepare" << sql << sqlite3_errmsg(db);
    return Statement(stmt);
}

} // namespace datasetsql

using namespace datasetsql;

namespace
{

const FieldDef &noField()
{
    // One shared default definition is handed out for every field that does not resolve.
    static const FieldDef none;
    return none;
}

} // namespace

// Lookup table for single-field Locate. It maps each non-null text of one field, case-folded when
// `folded`, to the rowids holding it.
struct TDataSet::LocateIndex {
    int field = -1;
    bool folded = false;
    // Compared with m_changeCount, so any change to the rows makes the index stale.
    quint64 at = 0; // the change count it was built at
    QHash<QString, std::vector<qint64>> rows;
};

TDataSet::Statements &TDataSet::statements()
{
    // Created on first use. It is reset whenever the table is rebuilt or closed, so no statement
    // outlives the columns it was prepared for.
    if (!m_statements) m_statements = std::make_unique<Statements>();
    return *m_statements;
}

// ---- TField ----------------------------------------------------------------------------

const FieldDef &TField::def() const
{
    // An invalid field, or one whose index lies past the current field list because the table was
    // rebuilt since, yields the shared default definition.
    if (!isValid() || m_index >= m_ds->Fields().size()) return noField();
    return m_ds->Fields().at(m_index);
}

QString TField::FieldName() const
{
    return def().name;
}
QVariant TField::Value() const
{
    return isValid() ? m_ds->fieldValue(m_index) : QVariant();
}
bool TField::IsNull() const
{
    return Value().isNull();
}
QString TField::AsString() const
{
    return fieldValueText(Value());
}
int TField::AsInteger() const
{
    return int(AsLargeInt());
}
qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    // Integer values are taken as they are; everything else goes through fieldValueNumber's double
    // and is cut toward zero.
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ? v.toLongLong()
                                                                             : qint64(fieldValueNumber(v));
}
double TField::AsFloat() const
{
    return fieldValueNumber(Value());
}
bool TField::AsBoolean() const
{
    return Value().toBool();
}
QDate TField::AsDate() const
{
    // A date field holds a QDate: no local date-time (and no time-zone look-up) on the way.
    const QVariant v = Value();
    return v.typeId() == QMetaType::QDate ? v.toDate() : fieldValueDateTime(v).date();
}
QDateTime TField::AsDateTime() const
{
    return fieldValueDateTime(Value());
}
QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : AsString().toUtf8();
}
Status TField::Assign(const QVariant &value) const
{
    // The checks run in order: no such field, then read-only, then whatever setFieldValue refuses.
    if (!isValid()) return Status::error(QStringLiteral("no such field"));
    if (m_ds->isFieldReadOnly(m_index))
        return Status::error(
            QStringLiteral("field %1 of table %2 is read-only").arg(FieldName(), m_ds->name()));
    // The value stays out of the message: it may be a password.
    if (!m_ds->setFieldValue(m_index, value))
        return Status::error(
            QStringLiteral("field %1 of table %2 cannot take that value now (not editing, or "
                           "a value of another kind)")
                .arg(FieldName(), m_ds->name()));
    return {};
}

// ---- TDataSet: life and structure ------------------------------------------------------

TDataSet::TDataSet(MemoryDatabase &mdb, const QString &name, QObject *parent)
    : QObject(parent), m_mdb(mdb), m_name(name)
{
    // The database keeps a list of its datasets; the destructor takes this one off it again.
    m_mdb.registerDataSet(this);
}

TDataSet::~TDataSet()
{
    // Grids must not hear about a dataset that is half gone.
    blockSignals(true);
    // Close drops the table; with signals blocked, no grid is told about it.
    Close();
    m_mdb.unregisterDataSet(this);
}

Status TDataSet::CreateDataSet()
{
    return Recreate(FieldDefinitions, {});
}

Status TDataSet::Recreate(const FieldDefs &defs, const std::function<Status()> &fill)
{
    FieldDefs fields;
    QSet<QString> names;
    int autoIncs = 0;
    for (const FieldDef &def : defs) {
        // Only stored fields count here, both for the empty check and for the AutoInc count;
        // calculated ones are added afterwards.
        if (!def.calculated) {
            fields.append(def);
            names.insert(def.name.toLower());
            autoIncs += def.kind == FieldKind::AutoInc ? 1 : 0;
        }
    }
    // A definition list with only calculated fields counts as empty too.
    if (fields.isEmpty())
        return Status::error(QStringLiteral("table %1 has no field definitions").arg(m_name));
    if (autoIncs > 1)
        return Status::error(QStringLiteral("table %1 has more than one AutoInc field").arg(m_name));
    // Calculated fields go after all stored ones: first those of defs, then those of
    // FieldDefinitions whose name, ignoring case, is not taken. The stored-first order is what
    // lets m_storedCount mark the stored prefix used by storedColumns, readRow and writeRow.
    for (const FieldDefs *source : std::initializer_list<const FieldDefs *>{&defs, &FieldDefinitions}) {
        for (const FieldDef &def : *source) {
            if (def.calculated && !names.contains(def.name.toLower())) {
                fields.append(def);
                names.insert(def.name.toLower());
            }
        }
    }

    // A pending edit is dropped, not posted, since its buffer matches the old columns.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) Cancel();
    m_statements.reset();
    // Rebuilding is not recorded as a row change; activate below resets the caches itself.
    MemoryDatabase::Unrecorded quiet(m_mdb);
    sqlite3 *db = m_mdb.handle();
    const QString table = MemoryDatabase::quoteName(m_name);
    // The old table waits under another name until the new one is filled, so that a
    // failed load leaves the rows that were readable before.
    const QString keep = MemoryDatabase::quoteName(m_name + QStringLiteral("~before"));
    bool kept = false;
    {
        // The name is compared without case, as SQLite does for table names.
        Statement exists =
            prepare(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? "
                                       "COLLATE NOCASE"));
        bindValue(exists.get(), 1, m_name);
        kept = sqlite3_step(exists.get()) == SQLITE_ROW;
    }
    // Any leftover "~before" table is dropped first so that the rename cannot collide with it.
    if (kept) {
        if (Status s = m_mdb.exec(
                QStringLiteral("DROP TABLE IF EXISTS %1; ALTER TABLE %2 RENAME TO %1").arg(keep, table));
            !s)
            return s;
    }
    // Puts things back after a failure: the new table is dropped and the kept one gets its name
    // again. A failure of this step is only logged.
    const auto restore = [&] {
        Status restored = m_mdb.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
        if (restored && kept)
            restored = m_mdb.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(keep, table));
        logIfFailed(logStorage, restored, QStringLiteral("restoring table %1").arg(m_name));
    };

    // Only stored fields become columns; calculated values live only in memory.
    QStringList columns;
    for (const FieldDef &def : std::as_const(fields)) {
        if (!def.calculated)
            columns.append(MemoryDatabase::quoteName(def.name) + QLatin1Char(' ') + declaredType(def));
    }
    Status s =
        m_mdb.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns.join(QStringLiteral(", "))));
    // `fill` runs once the new table exists; a failure from it counts like a failed CREATE.
    if (s && fill) s = fill();
    if (!s) {
        restore();
        return s;
    }
    // The old rows are dropped only after the new table has been filled; a failed drop is logged
    // and the rebuild still succeeds.
    if (kept)
        logIfFailed(logStorage, m_mdb.exec(QStringLiteral("DROP TABLE %1").arg(keep)),
                    QStringLiteral("dropping the former rows of %1").arg(m_name));
    activate(fields);
    return {};
}

void TDataSet::Close()
{
    if (m_state == DataSetState::Inactive) return;
    // Statements go before the DROP so that none refers to a table that no longer exists.
    m_statements.reset();
    {
        MemoryDatabase::Unrecorded quiet(m_mdb);
        logIfFailed(
            logStorage,
            m_mdb.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(MemoryDatabase::quoteName(m_name))),
            QStringLiteral("closing table %1").arg(m_name));
    }
    deactivate();
}

void TDataSet::rowChanged(qint64 rowid)
{
    // Every change bumps the counter, so a Locate index built earlier is rebuilt.
    ++m_changeCount;
    forgetRow(rowid);
    // A dataset's own writes place their row themselves.
    if (!m_mdb.recordsChanges() || m_manyRowsChanged) return;
    // Placing a row costs a few look-ups; reading the whole table again, one statement.
    constexpr size_t kPlacedOneByOne = 64;
    if (m_changedRows.size() < kPlacedOneByOne) {
        m_changedRows.push_back(rowid);
    } else {
        // After 64 rowids are listed, the next change clears the list and marks the whole table as
        // changed.
        m_manyRowsChanged = true;
        m_changedRows.clear();
    }
}

void TDataSet::forgetRow(qint64 rowid)
{
    m_rowCache.remove(rowid);
    m_sortKeys.remove(rowid);
}

void TDataSet::forgetRows()
{
    m_rowCache.clear();
    m_sortKeys.clear();
}

void TDataSet::allRowsChanged()
{
    ++m_changeCount;
    forgetRows();
    // Marks everything as changed; the listed rowids no longer matter.
    m_manyRowsChanged = true;
    m_changedRows.clear();
}

void TDataSet::activate(const FieldDefs &fields)
{
    ++m_changeCount;
    forgetRows();
    m_fields = fields;
    m_storedCount =
        int(std::count_if(fields.begin(), fields.end(), [](const FieldDef &d) { return !d.calculated; }));
    m_fieldIndex.clear();
    // Each field goes in under its lower-case and its declared name. Going from last to first
    // leaves the earlier field's index under a key that two fields share.
    for (int i = int(m_fields.size()) - 1; i >= 0; --i) {
        m_fieldIndex.insert({m_fields.at(i).name.toLower()}, i);
        m_fieldIndex.insert({m_fields.at(i).name}, i);
    }
    m_rowid.clear();
    // Picks the first of SQLite's rowid aliases that no field uses as its name, so the rowid can
    // be selected without a clash.
    for (const char *alias : {"rowid", "_rowid_", "oid"}) {
        if (!m_fieldIndex.contains({QLatin1String(alias)})) {
            m_rowid = QLatin1String(alias);
            break;
        }
    }
    m_state = DataSetState::Browse;
    m_modified = false;
    m_buffer.clear();
    m_currentRowId = -1;
    m_pos = -1;
    resolveOrder();
    refilter();
    Q_EMIT structureChanged();
    Q_EMIT stateChanged();
}

void TDataSet::deactivate()
{
    // Clears the fields, order, filter, rows, caches and position, so nothing from the closed
    // table is left behind.
    ++m_changeCount;
    m_statements.reset();
    m_fields.clear();
    m_storedCount = 0;
    m_fieldIndex.clear();
    m_orderFields.clear();
    m_filterSql.clear();
    m_rows.clear();
    forgetRows();
    m_changedRows.clear();
    m_manyRowsChanged = false;
    m_current.clear();
    m_buffer.clear();
    m_currentRowId = -1;
    m_pos = -1;
    m_bof = m_eof = true;
    m_modified = false;
    m_state = DataSetState::Inactive;
    Q_EMIT structureChanged();
    Q_EMIT stateChanged();
}

QString TDataSet::storedColumns() const
{
    QStringList names;
    // Relies on the stored fields coming first in m_fields.
    for (int i = 0; i < m_storedCount; ++i)
        names.append(MemoryDatabase::quoteName(m_fields.at(i).name));
    return names.join(QLatin1Char(','));
}

int TDataSet::FieldIndex(const QString &name) const
{
    // Callers mostly spell names as declared; folding the case only when they do not is faster.
    if (const auto it = m_fieldIndex.constFind({name}); it != m_fieldIndex.constEnd()) return *it;
    // The exact spelling is tried first, then the lower-case one; −1 when neither is known.
    return m_fieldIndex.value({name.toLower()}, -1);
}

TField TDataSet::FieldByName(const QString &name)
{
    return TField(this, FieldIndex(name));
}

// ---- Rows: reading, order and filter ---------------------------------------------------

QVariantList TDataSet::readRow(qint64 rowid)
{
    // Cached rows are returned without touching SQLite.
    if (const auto it = m_rowCache.constFind(rowid); it != m_rowCache.constEnd()) return *it;
    sqlite3_stmt *stmt = Statements::get(statements().selectRow, m_mdb.handle(), [&] {
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
            .arg(storedColumns(), MemoryDatabase::quoteName(m_name), m_rowid);
    });
    // The row covers every field. When the rowid has no row, the stored values stay null and that
    // row is still cached.
    QVariantList row(m_fields.size());
    if (stmt) {
        StatementUse use(stmt);
        sqlite3_bind_int64(stmt, 1, rowid);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < m_storedCount; ++i)
                row[i] = fieldValueFromStored(m_fields.at(i), columnValue(stmt, i));
        }
    }
    // Calculated values are computed once per read and cached with the row.
    calculate(row);
    m_rowCache.insert(rowid, row);
    return row;
}

QVariantList TDataSet::readRowAt(int pos)
{
    const qint64 rowid = m_rows[size_t(pos)];
    // Filling the block first means the readRow below usually finds the row in the cache.
    if (!m_rowCache.contains(rowid)) readBlock(pos);
    return readRow(rowid);
}

// Reads the rows from `pos` on that are not cached yet, up to a block, with one statement:
// walks, grids and dumps then cost one statement per block instead of one per row.
void TDataSet::readBlock(int pos)
{
    constexpr int kBlock = 64;
    // The block is the next positions, cached or not, so that a row read alone among cached
    // ones costs no search through the rest of the table.
    const size_t end = std::min(m_rows.size(), size_t(pos) + kBlock);
    std::vector<qint64> missing;
    // Only rows not yet cached are collected: with positions 10 … 73 all cached except 12 and 40,
    // two rowids are read.
    for (size_t i = size_t(pos); i < end; ++i) {
        if (!m_rowCache.contains(m_rows[i])) missing.push_back(m_rows[i]);
    }
    // One row alone (a row just posted) is cheaper to read by its own statement.
    if (missing.size() == 1) {
        readRow(missing.front());
        return;
    }
    // The statement always has 64 placeholders and is prepared once, then reused for every block.
    sqlite3_stmt *stmt = Statements::get(statements().selectBlock, m_mdb.handle(), [&] {
        const QStringList marks(kBlock, QStringLiteral("?"));
        return QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
            .arg(m_rowid, storedColumns(), MemoryDatabase::quoteName(m_name), marks.join(u','));
    });
    if (!stmt) return;
    StatementUse use(stmt);
    int bound = 0;
    // The missing rowids are bound to the first placeholders in order.
    for (qint64 rowid : missing)
        sqlite3_bind_int64(stmt, ++bound, rowid);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QVariantList row(m_fields.size());
        for (int i = 0; i < m_storedCount; ++i)
            row[i] = fieldValueFromStored(m_fields.at(i), columnValue(stmt, i + 1));
        calculate(row);
        // Rows are keyed by the rowid in column 0, so the order SQLite returns them in does not
        // matter.
        m_rowCache.insert(sqlite3_column_int64(stmt, 0), row);
    }
}

// The row as reading it back would give it, from the values just written to it: a post
// needs no read of its row.
QVariantList TDataSet::postedRow(qint64 rowid, const QVariantList &written)
{
    QVariantList row(m_fields.size());
    for (int i = 0; i < m_storedCount; ++i) {
        const FieldDef &def = m_fields.at(i);
        // The AutoInc field takes the rowid just assigned. Other values go through storedValue and
        // back, so they match what a later readRow would give.
        row[i] = def.kind == FieldKind::AutoInc ? QVariant(rowid)
                                                : fieldValueFromStored(def, storedValue(written.at(i)));
    }
    calculate(row);
    return row;
}

void TDataSet::calculate(QVariantList &row)
{
    // Nothing to compute without a handler or without calculated fields.
    if (!OnCalcFields || m_storedCount == m_fields.size()) return;
    // m_view points fieldValue and setFieldValue at this row while the handler runs. The previous
    // view and flag are restored afterwards, so nested reads inside the handler work.
    QVariantList *const view = std::exchange(m_view, &row);
    const bool calculating = std::exchange(m_calculating, true);
    OnCalcFields(*this);
    m_calculating = calculating;
    m_view = view;
}

QVariantList &TDataSet::activeRow()
{
    // The order is: the row being calculated or scanned, then the edit buffer in Edit or Insert
    // state, then the current row.
    if (m_view) return *m_view;
    return m_state == DataSetState::Edit || m_state == DataSetState::Insert ? m_buffer : m_current;
}

// ---- Navigation ------------------------------------------------------------------------

int TDataSet::positionOf(qint64 rowid, int fallback) const
{
    // A linear search; `fallback` is returned when the rowid is not visible.
    const auto it = std::find(m_rows.begin(), m_rows.end(), rowid);
    return it != m_rows.end() ? int(it - m_rows.begin()) : fallback;
}

// Makes the visible row at `pos` current; positions beyond either end mean the end.
void TDataSet::setCurrent(int pos, QVariantList *values)
{
    const qint64 before = m_currentRowId;
    // Out-of-range positions clamp to the nearest row: pos 10 with 3 rows gives 2, and pos −1
    // gives 0. No rows gives −1.
    m_pos = m_rows.empty() ? -1 : std::clamp(pos, 0, int(m_rows.size()) - 1);
    m_currentRowId = m_pos >= 0 ? m_rows[size_t(m_pos)] : -1;
    // Handed-over values are moved in and save a read; without them the row comes from the cache
    // or SQLite. With no row, the current values are all null.
    if (values && m_pos >= 0)
        m_current = std::move(*values);
    else
        m_current = m_pos >= 0 ? readRowAt(m_pos) : QVariantList(m_fields.size());
    // scrolled is emitted only when the current rowid actually changes.
    if (before != m_currentRowId) Q_EMIT scrolled();
}

// Moving leaves an edit first, as a grid does: posted when modified, dropped otherwise.
bool TDataSet::leaveEdit()
{
    // On a closed dataset, or when a pending edit cannot be posted, the move is abandoned and the
    // position stays as it was.
    if (m_state == DataSetState::Inactive) return false;
    const Status s = FinishEdit();
    if (!s) qCWarning(logStorage) << "cannot leave the edit of" << m_name << ":" << s.message();
    return s.ok();
}

int TDataSet::RecordCount()
{
    return int(m_rows.size());
}
int TDataSet::RecNo()
{
    return m_pos;
}
bool TDataSet::Eof()
{
    return m_eof || m_rows.empty();
}
bool TDataSet::Bof()
{
    return m_bof || m_rows.empty();
}

void TDataSet::First()
{
    if (!leaveEdit()) return;
    setCurrent(0);
    m_bof = true;
    // With no rows, Eof is true as well as Bof.
    m_eof = m_rows.empty();
}

void TDataSet::Last()
{
    if (!leaveEdit()) return;
    setCurrent(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.empty();
}

void TDataSet::Next()
{
    if (!leaveEdit()) return;
    if (m_pos + 1 < int(m_rows.size())) {
        setCurrent(m_pos + 1);
        m_bof = m_eof = false;
    } else {
        // At the last row Next does not move; it only sets Eof.
        m_eof = true;
    }
}

void TDataSet::Prior()
{
    if (!leaveEdit()) return;
    if (m_pos > 0) {
        setCurrent(m_pos - 1);
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
}

void TDataSet::MoveTo(int recNo)
{
    if (!leaveEdit()) return;
    setCurrent(recNo);
    // Bof and Eof are cleared unless the table has no rows.
    m_bof = m_eof = m_rows.empty();
}

bool TDataSet::Locate(const QString &fieldName, const QVariant &value, bool caseInsensitive)
{
    return Locate(QStringList{fieldName}, QVariantList{value}, caseInsensitive);
}

bool TDataSet::Locate(const QStringList &fieldNames, const QVariantList &values, bool caseInsensitive)
{
    // "A;B" and a list of names are treated alike; empty parts are dropped, so "A;;B" gives two
    // names.
    const QStringList names = fieldNames.join(QLatin1Char(';')).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty() || names.size() != values.size() || !leaveEdit()) return false;

    QStringList conditions;
    QVariantList params;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int index = FieldIndex(names.at(i).trimmed());
        // An unknown or calculated field makes the search fail. Any pending edit has already been
        // left by then.
        if (index < 0 || m_fields.at(index).calculated) return false;
        const FieldDef &def = m_fields.at(index);
        // A text is matched whole, not cut to the field as a stored value would be.
        const auto typed = def.isText() ? std::optional(QVariant(fieldValueText(values.at(i))))
                                        : typedFieldValue(def, values.at(i));
        if (!typed) return false;
        const QString column = MemoryDatabase::quoteName(def.name);
        // A null value, or an empty text, matches NULL; for a text field it also matches ''.
        if (typed->isNull() || (def.isText() && typed->toString().isEmpty())) {
            conditions.append(def.isText() ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(column)
                                           : column + QStringLiteral(" IS NULL"));
        } else {
            conditions.append(column + (def.isText() && caseInsensitive
                                            ? QStringLiteral(" = ? COLLATE unicode_nocase")
                                            : QStringLiteral(" = ?")));
            params.append(*typed);
        }
    }
    // One text field: looked up in an index of the field's texts, built once while the table
    // stays unchanged, rather than by a scan comparing every row.
    const int single = names.size() == 1 ? FieldIndex(names.first().trimmed()) : -1;
    // Only one non-empty text value takes the index; an empty text adds no parameter and so goes
    // through SQL.
    if (single >= 0 && params.size() == 1 && m_fields.at(single).isText()) {
        const std::vector<qint64> *matches = indexedRows(single, caseInsensitive, params.first().toString());
        return matches && moveToFirstOf(*matches);
    }
    Statement stmt = prepare(m_mdb.handle(), QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                                 .arg(m_rowid, MemoryDatabase::quoteName(m_name),
                                                      conditions.join(QStringLiteral(" AND "))));
    if (!stmt) return false;
    for (qsizetype i = 0; i < params.size(); ++i)
        bindValue(stmt.get(), int(i + 1), params.at(i));
    std::vector<qint64> matches;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW)
        matches.push_back(sqlite3_column_int64(stmt.get(), 0));
    return moveToFirstOf(matches);
}

const std::vector<qint64> *TDataSet::indexedRows(int field, bool folded, const QString &text)
{
    // The index is rebuilt when another field is searched, when the case folding differs, or when
    // the rows have changed since it was built.
    if (!m_locateIndex || m_locateIndex->field != field || m_locateIndex->folded != folded ||
        m_locateIndex->at != m_changeCount) {
        auto index = std::make_unique<LocateIndex>();
        index->field = field;
        index->folded = folded;
        index->at = m_changeCount;
        const QString column = MemoryDatabase::quoteName(m_fields.at(field).name);
        Statement stmt =
            prepare(m_mdb.handle(), QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IS NOT NULL")
                                        .arg(m_rowid, column, MemoryDatabase::quoteName(m_name)));
        if (!stmt) return nullptr;
        while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
            const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 1));
            const QString value = QString::fromUtf8(utf8, sqlite3_column_bytes(stmt.get(), 1));
            // NULL texts were left out by the query; case folding, when asked for, happens on both
            // the stored and the searched text.
            index->rows[folded ? value.toCaseFolded() : value].push_back(sqlite3_column_int64(stmt.get(), 0));
        }
        m_locateIndex = std::move(index);
    }
    const auto it = m_locateIndex->rows.constFind(folded ? text.toCaseFolded() : text);
    // The pointer is valid until the next rebuild of the index; null means no row holds the text.
    return it == m_locateIndex->rows.constEnd() ? nullptr : &*it;
}

bool TDataSet::moveToFirstOf(const std::vector<qint64> &matches)
{
    int first = -1;
    // For a few matches, one search of m_rows per match is cheaper than building a set.
    if (matches.size() <= 8) {
        for (qint64 rowid : matches) {
            const int pos = positionOf(rowid, -1);
            if (pos >= 0 && (first < 0 || pos < first)) first = pos;
        }
    } else {
        // For many matches, m_rows is walked once and stops at the first visible match.
        const QSet<qint64> wanted(matches.begin(), matches.end());
        for (size_t pos = 0; pos < m_rows.size() && first < 0; ++pos) {
            if (wanted.contains(m_rows[pos])) first = int(pos);
        }
    }
    // Matches hidden by the filter do not count; when none is visible the position stays.
    if (first < 0) return false;
    setCurrent(first);
    m_bof = m_eof = false;
    return true;
}

QVariant TDataSet::valueAt(int recNo, int fieldIndex)
{
    if (recNo < 0 || recNo >= int(m_rows.size()) || fieldIndex < 0 || fieldIndex >= m_fields.size())
        return {};
    const qint64 rowid = m_rows[size_t(recNo)];
    // Only a row in Edit state has a place in m_rows, so only it shows its buffer; a row being
    // inserted has none.
    if (m_state == DataSetState::Edit && rowid == m_currentRowId) return m_buffer.at(fieldIndex);
    return readRowAt(recNo).at(fieldIndex);
}

void TDataSet::ScanRows(const QList<int> &fieldIndexes, const std::function<void()> &visit)
{
    if (m_state == DataSetState::Inactive || m_rows.empty()) return;
    QList<int> read;
    bool calculated = false;
    for (int index : fieldIndexes) {
        // Bad indexes are skipped rather than failing the scan.
        if (index < 0 || index >= m_fields.size()) continue;
        if (m_fields.at(index).calculated)
            calculated = true;
        else
            read.append(index);
    }
    // A calculated field may need any stored one.
    if (calculated) {
        read.clear();
        for (int i = 0; i < m_storedCount; ++i)
            read.append(i);
    }
    // The rowid is column 0, so read[k] is in column k + 1.
    QStringList columns{m_rowid};
    for (int index : std::as_const(read))
        columns.append(MemoryDatabase::quoteName(m_fields.at(index).name));
    // Rows in their table's order are met by walking the table; rows in another order are
    // gathered first.
    const bool tableOrder = std::is_sorted(m_rows.begin(), m_rows.end());
    Statement stmt =
        prepare(m_mdb.handle(), QStringLiteral("SELECT %1 FROM %2%3")
                                    .arg(columns.join(u','), MemoryDatabase::quoteName(m_name),
                                         tableOrder ? QStringLiteral(" ORDER BY ") + m_rowid : QString()));
    if (!stmt) return;
    QVariantList row(m_fields.size());
    const auto decode = [&] {
        for (qsizetype k = 0; k < read.size(); ++k)
            row[read[k]] = fieldValueFromStored(m_fields.at(read[k]), columnValue(stmt.get(), int(k + 1)));
        if (calculated) calculate(row);
    };
    const auto show = [&](qint64 rowid, QVariantList &values) {
        // The row being edited shows its edit, as in a grid.
        QVariantList *shown = m_state == DataSetState::Edit && rowid == m_currentRowId ? &m_buffer : &values;
        QVariantList *const view = std::exchange(m_view, shown);
        visit();
        m_view = view;
    };
    if (tableOrder) {
        size_t next = 0;
        while (next < m_rows.size() && sqlite3_step(stmt.get()) == SQLITE_ROW) {
            const qint64 rowid = sqlite3_column_int64(stmt.get(), 0);
            // Both lists ascend, so skipping forward finds the rowid's place; a rowid not in
            // m_rows is a hidden row.
            while (next < m_rows.size() && m_rows[next] < rowid)
                ++next;
            // Visible rows skipped because they were missing from the table, and hidden rows, get
            // no visit.
            if (next == m_rows.size() || m_rows[next] != rowid) continue; // not visible
            decode();
            show(rowid, row);
            ++next;
        }
        return;
    }
    // In any other order, all rows are decoded first and then visited in m_rows order.
    QHash<qint64, QVariantList> rows;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        decode();
        rows.insert(sqlite3_column_int64(stmt.get(), 0), row);
    }
    stmt.reset();
    for (qint64 rowid : m_rows) {
        // A visible rowid missing from the table is visited with all values null.
        QVariantList values = rows.value(rowid, QVariantList(m_fields.size()));
        show(rowid, values);
    }
}

// ---- Fields ----------------------------------------------------------------------------

QVariant TDataSet::fieldValue(int index)
{
    const QVariantList &row = activeRow();
    return index >= 0 && index < row.size() ? row.at(index) : QVariant();
}

bool TDataSet::setFieldValue(int index, const QVariant &value)
{
    if (index < 0 || index >= m_fields.size()) return false;
    const FieldDef &def = m_fields.at(index);
    // During OnCalcFields only calculated fields may change. Otherwise stored fields may change
    // only while editing, and AutoInc only while inserting.
    if (m_calculating) {
        // Inside OnCalcFields only the calculated fields of the row being read change.
        if (!def.calculated) return false;
    } else if (def.calculated || (m_state != DataSetState::Edit && m_state != DataSetState::Insert) ||
               (def.kind == FieldKind::AutoInc && m_state != DataSetState::Insert)) {
        return false;
    }
    // typedFieldValue converts the value to the field's kind; a value it cannot convert is refused
    // and nothing changes.
    const auto typed = typedFieldValue(def, value);
    if (!typed) return false;
    QVariantList &row = activeRow();
    row[index] = *typed;
    if (!m_calculating) {
        // Only user changes mark the row modified and recompute the calculated fields.
        m_modified = true;
        calculate(row);
    }
    return true;
}

void TDataSet::setFieldReadOnly(const QString &fieldName, bool readOnly)
{
    // Names are kept in lower case. The check runs in TField::Assign and setRowValue;
    // setFieldValue itself does not make it.
    if (readOnly)
        m_readOnlyFields.insert(fieldName.toLower());
    else
        m_readOnlyFields.remove(fieldName.toLower());
}

bool TDataSet::isFieldReadOnly(int index) const
{
    if (m_readOnlyFields.isEmpty()) return false; // the usual case, without folding the name
    return index >= 0 && index < m_fields.size() &&
           m_readOnlyFields.contains(m_fields.at(index).name.toLower());
}

Status TDataSet::setRowValue(int fieldIndex, const QVariant &value)
{
    // Writes one column of the current row directly, outside any edit, so BeforePost is not
    // called.
    if (m_state != DataSetState::Browse || m_currentRowId < 0)
        return Status::error(QStringLiteral("table %1 has no current row to change").arg(m_name));
    // Only stored, non-AutoInc fields can be written this way.
    if (fieldIndex < 0 || fieldIndex >= m_storedCount || m_fields.at(fieldIndex).kind == FieldKind::AutoInc)
        return Status::error(QStringLiteral("table %1 cannot set field %2").arg(m_name).arg(fieldIndex));
    const FieldDef &def = m_fields.at(fieldIndex);
    if (isFieldReadOnly(fieldIndex))
        return Status::error(QStringLiteral("field %1 of table %2 is read-only").arg(def.name, m_name));
    const auto typed = typedFieldValue(def, value);
    if (!typed)
        return Status::error(QStringLiteral("%1 cannot hold the value %2").arg(def.name, value.toString()));
    // Each column gets its own statement, prepared on first use.
    sqlite3_stmt *stmt = Statements::get(statements().setColumn[fieldIndex], m_mdb.handle(), [&] {
        return QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
            .arg(MemoryDatabase::quoteName(m_name), MemoryDatabase::quoteName(def.name), m_rowid);
    });
    if (!stmt) return sqliteError(m_mdb.handle(), m_name);
    {
        // The write is not recorded as a change; placeRow below handles the row instead.
        MemoryDatabase::Unrecorded quiet(m_mdb);
        StatementUse use(stmt);
        bindValue(stmt, 1, *typed);
        sqlite3_bind_int64(stmt, 2, m_currentRowId);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            return sqliteError(m_mdb.handle(), QStringLiteral("cannot change %1").arg(m_name));
    }
    forgetRow(m_currentRowId);
    // The new value can move the row under the sort order; when placeRow gives no position, the
    // current position is kept.
    const int pos = placeRow(m_currentRowId, false);
    setCurrent(pos >= 0 ? pos : m_pos);
    Q_EMIT dataChanged();
    return {};
}

// ---- Editing ---------------------------------------------------------------------------

Status TDataSet::Edit()
{
    // Calling Edit while already editing or inserting keeps the pending changes.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) return {};
    if (m_state == DataSetState::Inactive)
        return Status::error(QStringLiteral("table %1 is not open").arg(m_name));
    if (m_currentRowId < 0) return Status::error(QStringLiteral("table %1 has no row to edit").arg(m_name));
    // The buffer starts as a copy of the current row; m_current stays untouched until Post.
    m_buffer = m_current;
    m_modified = false;
    m_state = DataSetState::Edit;
    Q_EMIT stateChanged();
    return {};
}

Status TDataSet::Append()
{
    if (m_state == DataSetState::Inactive)
        return Status::error(QStringLiteral("table %1 is not open").arg(m_name));
    // A pending edit is posted when modified and dropped otherwise; a failed post stops the
    // append.
    if (Status s = FinishEdit(); !s) return s;
    m_buffer = QVariantList(m_fields.size());
    m_state = DataSetState::Insert;
    // The handler runs in Insert state, so it can set fields. It may also post and reopen the row,
    // as NoteBookNewRecord does, and the state is then Edit.
    if (OnNewRecord) OnNewRecord(*this);
    // The handler's values feed the calculated fields.
    calculate(m_buffer);
    // Defaults alone do not make a row worth keeping.
    m_modified = false;
    Q_EMIT stateChanged();
    return {};
}

Status TDataSet::writeRow(qint64 *rowid)
{
    sqlite3 *db = m_mdb.handle();
    // Insert writes every stored column, AutoInc included; update writes all but AutoInc and then
    // the rowid.
    const bool inserting = m_state == DataSetState::Insert;
    sqlite3_stmt *stmt = nullptr;
    if (inserting) {
        stmt = Statements::get(statements().insertRow, db, [&] {
            const QString table = MemoryDatabase::quoteName(m_name);
            // One placeholder per stored column, in storedColumns order.
            const QStringList marks(m_storedCount, QStringLiteral("?"));
            return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, storedColumns(), marks.join(u','));
        });
    } else {
        stmt = Statements::get(statements().updateRow, db, [&] {
            const QString table = MemoryDatabase::quoteName(m_name);
            QStringList sets;
            for (int i = 0; i < m_storedCount; ++i) {
                if (m_fields.at(i).kind != FieldKind::AutoInc)
                    sets.append(MemoryDatabase::quoteName(m_fields.at(i).name) + QStringLiteral(" = ?"));
            }
            return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, sets.join(u','), m_rowid);
        });
    }
    if (!stmt) return sqliteError(db, QStringLiteral("cannot write to %1").arg(m_name));

    MemoryDatabase::Unrecorded quiet(m_mdb);
    StatementUse use(stmt);
    int param = 0;
    for (int i = 0; i < m_storedCount; ++i) {
        // Values are bound in the same order the statement lists its columns.
        if (inserting || m_fields.at(i).kind != FieldKind::AutoInc) bindValue(stmt, ++param, m_buffer.at(i));
    }
    // The rowid fills the last placeholder, the WHERE of the update.
    if (!inserting) sqlite3_bind_int64(stmt, ++param, m_currentRowId);
    if (sqlite3_step(stmt) != SQLITE_DONE)
        return sqliteError(db, QStringLiteral("cannot write to %1").arg(m_name));
    // An update that matched no row fails, so the buffer and Edit state stay as they were.
    if (!inserting && sqlite3_changes(db) == 0)
        return Status::error(QStringLiteral("the row being edited in %1 no longer exists").arg(m_name));
    *rowid = inserting ? sqlite3_last_insert_rowid(db) : m_currentRowId;
    return {};
}

Status TDataSet::Post()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return Status::error(QStringLiteral("table %1 is not being edited").arg(m_name));
    // BeforePost can refuse; the dataset then stays in Edit or Insert with its buffer.
    if (BeforePost) {
        if (Status s = BeforePost(*this); !s) return s;
    }
    qint64 rowid = -1;
    // On a failed write nothing below runs and the edit stays pending.
    if (Status s = writeRow(&rowid); !s) return s;

    const bool inserting = m_state == DataSetState::Insert;
    m_state = DataSetState::Browse;
    m_modified = false;
    // The old cache entry goes first; the sort key is then taken from the values just written.
    forgetRow(rowid);
    rememberSortKey(rowid, m_buffer);
    QVariantList posted = postedRow(rowid, m_buffer);
    m_buffer.clear();
    const int oldPos = m_pos;
    // `inserting` tells placeRow the rowid is new to m_rows.
    const int pos = placeRow(rowid, inserting);
    if (pos >= 0)
        setCurrent(pos, &posted);
    else if (inserting) // a new row the filter hides leaves the current row as it was
        setCurrent(positionOf(m_currentRowId, oldPos));
    else
        setCurrent(oldPos);
    // After a post the cursor is at neither end, even when it kept the old position.
    m_bof = m_eof = false;
    Q_EMIT stateChanged();
    Q_EMIT dataChanged();
    return {};
}

void TDataSet::Cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert) return;
    m_state = DataSetState::Browse;
    m_modified = false;
    // The buffer is thrown away and m_current still holds the row as it was.
    m_buffer.clear();
    // The edited row may have gone meanwhile; the current row is then the one at its place.
    if (m_pos < 0 || m_rows[size_t(m_pos)] != m_currentRowId) setCurrent(positionOf(m_currentRowId, m_pos));
    Q_EMIT stateChanged();
}

Status TDataSet::FinishEdit()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert) return {};
    // An unmodified edit is dropped, so an Append with nothing but defaults leaves no row.
    if (m_modified) return Post();
    Cancel();
    return {};
}

Status TDataSet::Delete()
{
    // A row being inserted was never written, so deleting it only cancels.
    if (m_state == DataSetState::Insert) {
        Cancel();
        return {};
    }
    // Any pending edit of the row is dropped before it is deleted.
    Cancel();
    if (m_state == DataSetState::Inactive || m_currentRowId < 0)
        return Status::error(QStringLiteral("table %1 has no row to delete").arg(m_name));
    // The delete is not recorded as a change; m_rows is updated directly below.
    MemoryDatabase::Unrecorded quiet(m_mdb);
    sqlite3 *db = m_mdb.handle();
    sqlite3_stmt *stmt = Statements::get(statements().deleteRow, db, [&] {
        return QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(MemoryDatabase::quoteName(m_name), m_rowid);
    });
    if (!stmt) return sqliteError(db, QStringLiteral("cannot delete from %1").arg(m_name));
    {
        StatementUse use(stmt);
        sqlite3_bind_int64(stmt, 1, m_currentRowId);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            return sqliteError(db, QStringLiteral("cannot delete from %1").arg(m_name));
    }
    forgetRow(m_currentRowId);
    // m_pos indexes m_rows, so the erase removes exactly the current row.
    m_rows.erase(m_rows.begin() + m_pos);
    // The row after the deleted one becomes current. Deleting the last of 5 rows clamps position 4
    // to 3, and deleting the only row leaves no current row.
    setCurrent(m_pos);
    Q_EMIT dataChanged();
    return {};
}

} // namespace tessarin
