// A QAbstractTableModel over a TDataSet for the grids: one column per field (or the
// fields named in `columns`), rows in the dataset's order and filter, reset when the
// dataset's rows or structure change. It reads through the dataset; it copies nothing.
#pragma once

#include "storage/DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

namespace tessarin
{

class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TableModel(TDataSet *dataSet, QObject *parent = nullptr);

    // Shows only these fields, in this order (empty: every field).
    void setColumns(const QStringList &fieldNames);
    // Column title of a field (default: the field name).
    void setTitle(const QString &fieldName, const QString &title);

    TDataSet *dataSet() const { return m_ds; }
    int fieldIndexOfColumn(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void rebuildColumns();

    QPointer<TDataSet> m_ds;
    QStringList m_columnNames;
    QList<int> m_columns;
    QHash<QString, QString> m_titles;
};

} // namespace tessarin
