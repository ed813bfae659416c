// ReportData: the rows a report prints, read from a dataset of the data module (a table,
// a query, or a table seen through a grid's model) in the dataset's order and filter:
// every row, or only the current one. Reading never moves the dataset's current row.
#pragma once

#include "storage/DataSet.h"

namespace tessarin::report
{

class ReportData
{
public:
    enum class Rows { All, Current };
    explicit ReportData(TDataSet &dataSet, Rows rows = Rows::All) : m_ds(&dataSet), m_rows(rows) {}

    int rowCount() const;
    // Index of a field by name (case-insensitive), -1 when the data has none.
    int fieldIndex(const QString &name) const { return m_ds->FieldIndex(name); }
    QStringList fieldNames() const;
    const FieldDef &fieldDef(int field) const { return m_ds->Fields().at(field); }

    QVariant value(int row, int field) const;
    // The value as a report shows it: dates as short dates, amounts with two decimals,
    // booleans as "true" or "false", null as "".
    QString text(int row, int field) const;

private:
    int recNo(int row) const;

    TDataSet *m_ds;
    Rows m_rows;
};

} // namespace tessarin::report
