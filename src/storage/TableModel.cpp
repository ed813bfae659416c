/*
 * Presents a TDataSet as a flat Qt table. Each model column maps to a field index in m_columns,
 * which is rebuilt from m_columnNames or from all fields. Any data or structure change of the
 * dataset resets the whole model. Display text is formatted by field kind, and titles and
 * alignments are keyed by lower-case field name. An edit goes through the dataset's MoveTo, Edit,
 * setValue and Post steps, and Cancel runs when any of them fails.
 */
#include "storage/TableModel.h"

#include "platform/DateValue.h"
#include "storage/FieldValue.h"

namespace tessarin
{

TableModel::TableModel(TDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), m_ds(dataSet)
{
    // The dataset has changed by the time it signals, so a reset is the only honest update.
    const auto reset = [this] {
        beginResetModel();
        rebuildColumns();
        endResetModel();
    };
    // A null dataset is allowed and gives an empty model: no rows and no columns.
    if (m_ds) {
        connect(m_ds, &TDataSet::dataChanged, this, reset);
        connect(m_ds, &TDataSet::structureChanged, this, reset);
        connect(m_ds, &QObject::destroyed, this, reset);
    }
    // The first build needs no reset signals because no view can be attached yet.
    rebuildColumns();
}

void TableModel::setColumns(const QStringList &fieldNames)
{
    beginResetModel();
    // An empty list means all fields in dataset order, and rebuildColumns drops names the dataset
    // does not know.
    m_columnNames = fieldNames;
    rebuildColumns();
    endResetModel();
}

void TableModel::setTitle(const QString &fieldName, const QString &title)
{
    m_titles.insert(fieldName.toLower(), title);
    // The signal covers all columns because the field's column position is not looked up.
    if (!m_columns.isEmpty()) Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

void TableModel::setAlignment(const QString &fieldName, Qt::Alignment alignment)
{
    m_alignments.insert(fieldName.toLower(), alignment);
    // The guard is there because index(-1, ...) would be invalid on an empty model.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::TextAlignmentRole});
}

void TableModel::setEditable(bool editable)
{
    // flags() reads this on every call; nothing is emitted when it changes.
    m_editable = editable;
}

void TableModel::rebuildColumns()
{
    m_columns.clear();
    if (!m_ds) return;
    if (m_columnNames.isEmpty()) {
        for (int i = 0; i < m_ds->Fields().size(); ++i)
            m_columns.append(i);
        return;
    }
    for (const QString &name : std::as_const(m_columnNames)) {
        // Columns follow the order of m_columnNames, so a name listed twice gives two columns for
        // one field.
        if (const int index = m_ds->FieldIndex(name); index >= 0) m_columns.append(index);
    }
}

int TableModel::fieldIndexOfColumn(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column) : -1;
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_ds ? 0 : m_ds->RecordCount();
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_ds ? 0 : int(m_columns.size());
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects an out-of-range index or one with a parent, so m_columns.at below gets a
    // valid column.
    if (!m_ds || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int field = m_columns.at(index.column());
    const FieldKind kind = m_ds->Fields().at(field).kind;
    if (role == Qt::TextAlignmentRole) {
        const auto set = m_alignments.constFind(m_ds->Fields().at(field).name.toLower());
        if (set != m_alignments.constEnd()) return QVariant(*set);
        // An alignment set for the field wins. Otherwise any kind not listed here is treated as
        // numeric and aligned right.
        const bool number = kind != FieldKind::String && kind != FieldKind::Memo &&
                            kind != FieldKind::Boolean && kind != FieldKind::Date &&
                            kind != FieldKind::DateTime && kind != FieldKind::Picture;
        return number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole) return {};
    const QVariant value = m_ds->valueAt(index.row(), field);
    // A Boolean field shows only as a check box. DisplayRole gives no text, and a null value
    // counts as unchecked.
    if (kind == FieldKind::Boolean) {
        if (role == Qt::CheckStateRole) return value.toBool() ? Qt::Checked : Qt::Unchecked;
        return role == Qt::EditRole ? QVariant(value.toBool()) : QVariant();
    }
    // Picture fields and null values give an empty cell.
    if (role == Qt::CheckStateRole || kind == FieldKind::Picture || value.isNull()) return {};
    // EditRole returns the raw typed value, so an editor gets a date or number rather than
    // formatted text.
    if (role == Qt::EditRole) return value;
    switch (kind) {
    case FieldKind::Date:
        return shortDateText(value.toDate());
    case FieldKind::DateTime:
    case FieldKind::Float:
        return fieldValueText(value);
    case FieldKind::Money:
        // Money is shown with two decimals: 3.5 becomes "3.50".
        return QString::number(value.toDouble(), 'f', 2);
    default:
        return value;
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    // The vertical header shows 1-based row numbers.
    if (orientation == Qt::Vertical) return section + 1;
    const int field = fieldIndexOfColumn(section);
    if (!m_ds || field < 0) return {};
    const QString name = m_ds->Fields().at(field).name;
    return m_titles.value(name.toLower(), name);
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!m_editable || !m_ds || !index.isValid()) return flags;
    const int field = m_columns.at(index.column());
    const FieldDef &def = m_ds->Fields().at(field);
    // Calculated, Picture and AutoInc fields are never editable, and a Boolean field is made
    // checkable instead of editable.
    if (!def.calculated && def.kind != FieldKind::Picture && def.kind != FieldKind::AutoInc)
        flags |= def.kind == FieldKind::Boolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return flags;
}

bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_ds || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // The check state counts only for checkable columns, and only Qt::Checked becomes true, so
    // PartiallyChecked stores false.
    const bool check = role == Qt::CheckStateRole && (flags(index) & Qt::ItemIsUserCheckable);
    if (!check && (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))) return false;
    const QVariant stored = check ? QVariant(value.toInt() == Qt::Checked) : value;
    const int field = m_columns.at(index.column());
    // Moving to the row first makes Edit and FieldAt act on that record.
    m_ds->MoveTo(index.row());
    // An unchanged value reports success without Edit and Post, so nothing is written.
    if (m_ds->valueAt(index.row(), field) == stored) return true;
    if (Status s = m_ds->Edit(); !s) return false;
    if (!m_ds->FieldAt(field).setValue(stored)) {
        // Cancel leaves the dataset out of edit state without the half-made change.
        m_ds->Cancel();
        return false;
    }
    if (Status s = m_ds->Post(); !s) {
        m_ds->Cancel();
        return false;
    }
    return true;
}

} // namespace tessarin
