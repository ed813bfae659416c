// TDataSet: a table in memory as the windows and engines see it. Its rows live in an SQLite
// table of a MemoryDatabase (named after the dataset); the dataset adds what a client
// dataset gives: declared fields, a current row, browse/edit/insert state with an edit
// buffer, Post and Cancel, before-post, new-record and calc-fields events, an index order
// (IndexFieldNames "workdate;id"), a filter expression (the SQL dialect's where syntax) and
// a filter callback, Locate, RecordCount and change notifications for grids.
//
// Text values: an empty text is stored as NULL, and NULL reads as an empty text. A text
// longer than a String field is cut to the field's size in GBK bytes at a character
// boundary, however it is written. Dates and date-times are the shared date value (days
// since 1899-12-30) in the table, QDate/QDateTime at the API.
#pragma once

#include "storage/FieldDef.h"
#include "storage/SortKeys.h"
#include "storage/Status.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace tessarin
{

class MemoryDatabase;
class TDataSet;

// A field name as a hash key. Qt's seeded string hash takes its AES path, which costs some
// hundred nanoseconds a call on machines that do not run AES natively, and field look-ups
// happen for every value a caller reads or writes by name. The names are few and come from
// table definitions, so the unseeded hash is enough.
struct FieldNameKey {
    QString name;
    friend bool operator==(const FieldNameKey &, const FieldNameKey &) = default;
    friend size_t qHash(const FieldNameKey &key, size_t seed) noexcept { return qHash(key.name, 0) ^ seed; }
};

// A handle on one field of a dataset's current row (or of its edit buffer while editing).
class TField
{
public:
    TField(TDataSet *ds, int index) : m_ds(ds), m_index(index) {}
    bool isValid() const { return m_ds && m_index >= 0; }
    const FieldDef &def() const;
    QString FieldName() const;

    QVariant Value() const; // QVariant() when null
    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const; // dates and date-times as the shared date value
    bool AsBoolean() const;
    QDate AsDate() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;

    // Assigning needs edit or insert state (Edit/Append first) and a field that is not
    // read-only; otherwise it fails and nothing changes. Assign says why it failed.
    Status Assign(const QVariant &value) const;
    bool setValue(const QVariant &value) const { return Assign(value).ok(); }
    void Clear() const { setValue(QVariant()); }

private:
    TDataSet *m_ds;
    int m_index;
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

class TDataSet : public QObject
{
    Q_OBJECT
public:
    // The dataset registers itself with `mdb`, which must outlive it; its SQLite table is
    // dropped when it is destroyed.
    TDataSet(MemoryDatabase &mdb, const QString &name, QObject *parent = nullptr);
    ~TDataSet() override;

    const QString &name() const { return m_name; }
    MemoryDatabase &memoryDatabase() const { return m_mdb; }

    // Declared fields, used when the dataset is created; may change while inactive.
    FieldDefs FieldDefinitions;

    // Creates the empty SQLite table from FieldDefinitions and activates the dataset.
    // Fails (and stays inactive) when there are no stored field definitions or more than
    // one AutoInc field.
    Status CreateDataSet();
    // Replaces structure and rows at once (used by loading): drops the table, creates it
    // with `defs` and lets `fill` insert rows into the new SQLite table named name().
    // Calculated fields of FieldDefinitions that `defs` lacks are kept. When creating or
    // `fill` fails, the dataset keeps its former structure and rows.
    Status Recreate(const FieldDefs &defs, const std::function<Status()> &fill);
    // Deactivates the dataset and drops its SQLite table.
    void Close();
    bool Active() const { return m_state != DataSetState::Inactive; }
    DataSetState State() const { return m_state; }

    // The fields of the active table (the stored ones first, then calculated ones).
    const FieldDefs &Fields() const { return m_fields; }
    int FieldIndex(const QString &name) const; // case-insensitive; -1 when absent
    TField FieldByName(const QString &name);   // an invalid TField when absent
    TField FindField(const QString &name) { return FieldByName(name); }
    TField FieldAt(int index) { return TField(this, index); }

    // Navigation over the rows that pass the filter, in index order.
    int RecordCount();
    int RecNo(); // 0-based position of the current row; -1 when empty
    bool Eof();
    bool Bof();
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveTo(int recNo);
    // Moves to the first visible row whose fields equal the values (an empty text matches
    // an empty field); false, without moving, when none does or a field is calculated.
    bool Locate(const QString &fieldName, const QVariant &value, bool caseInsensitive = false);
    // Locate on several fields at once ("Name;Group" with matching values).
    bool Locate(const QStringList &fieldNames, const QVariantList &values, bool caseInsensitive = false);
    bool IsEmpty() { return RecordCount() == 0; }

    // Editing. Edit on an empty dataset fails. Post writes the buffer (running BeforePost
    // first; BeforePost may refuse by returning an error). Cancel drops the buffer.
    // Append and Insert start a new row with OnNewRecord applied.
    Status Edit();
    Status Append();
    Status Insert() { return Append(); }
    Status Post();
    void Cancel();
    Status Delete(); // deletes the current row
    // Posts if a field was modified during the edit, cancels otherwise.
    Status FinishEdit();
    bool Modified() const { return m_modified; }

    // Order: field names separated by ";" (case-insensitive); empty for insertion order.
    void setIndexFieldNames(const QString &names);
    QString IndexFieldNames() const { return m_indexFieldNames; }

    // Filter: an expression in the SQL dialect's where syntax, applied while Filtered is
    // true, together with the OnFilterRecord callback when that is set.
    void setFilter(const QString &expression);
    QString Filter() const { return m_filter; }
    void setFiltered(bool on);
    bool Filtered() const { return m_filtered; }

    // Events. BeforePost sees the buffer (fields read and write it) and may return an
    // error to refuse the post. OnFilterRecord sees each candidate row as the current
    // row and says whether it passes. OnCalcFields assigns calculated fields of the row
    // being read (setValue works on them there).
    std::function<Status(TDataSet &)> BeforePost;
    std::function<void(TDataSet &)> OnNewRecord;
    std::function<bool(TDataSet &)> OnFilterRecord;
    std::function<void(TDataSet &)> OnCalcFields;

    // Reads the whole table again (after SQL changed it behind the dataset's back, or
    // after the filter callback's inputs changed). Keeps the current row where it can.
    void Refresh();

    // Value at a visible row and field without moving the current row (for grids).
    QVariant valueAt(int recNo, int fieldIndex);

    // Walks the visible rows in order for one pass over a large result: inside `visit` the
    // fields read the row being walked, of which only `fieldIndexes` are read from the table
    // (the others read as empty). The current row stays where it was and nothing read is
    // kept. `visit` must not change or move the dataset.
    void ScanRows(const QList<int> &fieldIndexes, const std::function<void()> &visit);

    // Sets a value into the current row directly (no edit state), e.g. for copying; text is cut.
    // Used by code that owns the table; windows go through Edit/Post.
    Status setRowValue(int fieldIndex, const QVariant &value);

    // Read-only fields (case-insensitive names): writes through TField and setRowValue fail
    // with an error naming the field; SQL statements still write them. Kept across Close
    // and loads, as the flag belongs to the table's use, not to its stored layout.
    void setFieldReadOnly(const QString &fieldName, bool readOnly);
    bool isFieldReadOnly(int index) const;

    // Called by MemoryDatabase when an SQL statement changed the table.
    void tableChangedExternally();

    // Counts changes of the table's structure and rows, whoever made them (posts, deletes,
    // statements, loads): a copy of the table stored elsewhere is still in step with it while
    // the count stays what it was when the copy was made.
    quint64 changeCount() const { return m_changeCount; }
    // Called by MemoryDatabase as statements write rows of the table: one row, or (a delete
    // that empties the table at once) every row.
    void rowChanged(qint64 rowid);
    void allRowsChanged();

Q_SIGNALS:
    // Rows, order or filter changed: grids reset.
    void dataChanged();
    // The set of fields changed (Recreate/Close/CreateDataSet).
    void structureChanged();
    // The current row moved.
    void scrolled();
    // Browse/Edit/Insert changed.
    void stateChanged();

private:
    friend class TField;
    struct Statements; // the dataset's prepared statements, kept until the table changes shape
    Statements &statements();
    struct LocateIndex; // rows by the text of one field, for Locate

    // The rows whose field `field` holds `text` (compared case-folded when `folded`), or null.
    const std::vector<qint64> *indexedRows(int field, bool folded, const QString &text);
    // Makes the first visible row of `matches` current; false when none is visible.
    bool moveToFirstOf(const std::vector<qint64> &matches);

    QVariant fieldValue(int index);
    bool setFieldValue(int index, const QVariant &value);

    void activate(const FieldDefs &fields);
    void deactivate();
    QString storedColumns() const;
    void resolveOrder();
    void rebuildRows();
    bool numberedRows(std::vector<qint64> *rows);
    // After statements changed a few rows: places just those rows again.
    void placeChangedRows();
    // After the visible rows changed: the current row stays where it can, else the row now
    // at its place becomes current; grids hear of it.
    void settleRows();
    bool rowExists(qint64 rowid);
    void refilter();
    int positionOf(qint64 rowid, int fallback) const;
    QVariantList readRow(qint64 rowid);
    QVariantList readRowAt(int pos); // the visible row at `pos`, reading ahead
    QVariantList postedRow(qint64 rowid, const QVariantList &written);
    void readBlock(int pos);
    void calculate(QVariantList &row);
    bool passesFilter(qint64 rowid);
    int placeRow(qint64 rowid, bool isNew);
    // The bytes that order the row as the index fields do (compared as bytes, then by rowid).
    const QByteArray &sortKey(qint64 rowid);
    // The sort key of a row just posted, from the values posted, saving a read of the row.
    void rememberSortKey(qint64 rowid, const QVariantList &written);
    // Drop what was read of one row, or of every row.
    void forgetRow(qint64 rowid);
    void forgetRows();
    // `values`, when given, are the row at `pos` (taken, not read again).
    void setCurrent(int pos, QVariantList *values = nullptr);
    bool leaveEdit();
    QVariantList &activeRow();
    Status writeRow(qint64 *rowid);

    MemoryDatabase &m_mdb;
    QString m_name;
    FieldDefs m_fields;
    int m_storedCount = 0;
    QHash<FieldNameKey, int> m_fieldIndex; // name as declared and in lower case to index in m_fields
    QString m_rowid;                       // a name of SQLite's rowid that no field hides
    DataSetState m_state = DataSetState::Inactive;
    QString m_indexFieldNames;
    QList<int> m_orderFields;
    QString m_filter;
    QString m_filterSql; // the translated expression; empty when none applies
    bool m_filtered = false;
    bool m_modified = false;
    quint64 m_changeCount = 0;
    QSet<QString> m_readOnlyFields; // lower-case names
    std::unique_ptr<Statements> m_statements;
    std::unique_ptr<LocateIndex> m_locateIndex;

    // Visible rows (rowids in order) and the current position.
    std::vector<qint64> m_rows;
    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;
    // Values of the current row (stored and calculated), and the edit buffer.
    QVariantList m_current;
    qint64 m_currentRowId = -1;
    QVariantList m_buffer;
    // While a callback looks at a row that is not the current one, fields read and write it.
    QVariantList *m_view = nullptr;
    bool m_calculating = false;
    // Rows as read (stored and calculated values), by rowid: each row is decoded once and
    // dropped when it changes (rowChanged), when the structure changes or on Refresh().
    QHash<qint64, QVariantList> m_rowCache;
    SortKeys m_sortKeys; // by rowid, for the index fields in force
    // Rows that statements of others changed since the rows were last placed; past a few
    // (or when every row changed at once) the whole table is read again instead.
    std::vector<qint64> m_changedRows;
    bool m_manyRowsChanged = false;
};

} // namespace tessarin
