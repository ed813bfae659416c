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
    if (m_ds) {
        connect(m_ds, &TDataSet::dataChanged, this, reset);
        connect(m_ds, &TDataSet::structureChanged, this, reset);
        connect(m_ds, &QObject::destroyed, this, reset);
    }
    rebuildColumns();
}

void TableModel::setColumns(const QStringList &fieldNames)
{
    beginResetModel();
    m_columnNames = fieldNames;
    rebuildColumns();
    endResetModel();
}

void TableModel::setTitle(const QString &fieldName, const QString &title)
{
    m_titles.insert(fieldName.toLower(), title);
    if (!m_columns.isEmpty()) Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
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
    if (!m_ds || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int field = m_columns.at(index.column());
    const FieldKind kind = m_ds->Fields().at(field).kind;
    if (role == Qt::TextAlignmentRole) {
        const bool number = kind != FieldKind::String && kind != FieldKind::Memo &&
                            kind != FieldKind::Boolean && kind != FieldKind::Date &&
                            kind != FieldKind::DateTime && kind != FieldKind::Picture;
        return number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole) return {};
    const QVariant value = m_ds->valueAt(index.row(), field);
    if (kind == FieldKind::Boolean) {
        if (role == Qt::CheckStateRole) return value.toBool() ? Qt::Checked : Qt::Unchecked;
        return role == Qt::EditRole ? QVariant(value.toBool()) : QVariant();
    }
    if (role == Qt::CheckStateRole || kind == FieldKind::Picture || value.isNull()) return {};
    if (role == Qt::EditRole) return value;
    switch (kind) {
    case FieldKind::Date:
        return shortDateText(value.toDate());
    case FieldKind::DateTime:
    case FieldKind::Float:
        return fieldValueText(value);
    case FieldKind::Money:
        return QString::number(value.toDouble(), 'f', 2);
    default:
        return value;
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    const int field = fieldIndexOfColumn(section);
    if (!m_ds || field < 0) return {};
    const QString name = m_ds->Fields().at(field).name;
    return m_titles.value(name.toLower(), name);
}

} // namespace tessarin
