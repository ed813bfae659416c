// A QAbstractTableModel over a TDataSet for the grids: one column per field (or the
// fields named in `columns`), rows in the dataset's order and filter, reset when the
// dataset's rows or structure change. It reads through the dataset; it copies nothing.
// An editable model writes a grid's edit into the dataset as a user would: it moves to the
// row, edits the field and posts.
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
    // Alignment of a field's cells (default: numbers right, everything else left).
    void setAlignment(const QString &fieldName, Qt::Alignment alignment);
    // Whether cells of stored fields other than pictures and auto-increment numbers may be
    // edited (default: no).
    void setEditable(bool editable);

    TDataSet *dataSet() const { return m_ds; }
    int fieldIndexOfColumn(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Refused (false, nothing changed) when the cell is not editable or the dataset refuses
    // the value or the post; the dataset then drops the edit.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    void rebuildColumns();

    QPointer<TDataSet> m_ds;
    QStringList m_columnNames;
    QList<int> m_columns;
    QHash<QString, QString> m_titles;
    QHash<QString, Qt::Alignment> m_alignments;
    bool m_editable = false;
};

} // namespace tessarin
