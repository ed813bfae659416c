// Rows written and read the way the options tests compare them.
#pragma once

#include "storage/DataSet.h"

#include <QStringList>
#include <QVariantMap>

namespace tessarin::test
{

// Appends a row with these values (or, with append false, changes the current row) and posts it.
inline Status post(TDataSet &table, const QVariantMap &values, bool append = true)
{
    if (Status s = append ? table.Append() : table.Edit(); !s) return s;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (Status s = table.FieldByName(it.key()).Assign(it.value()); !s) return s;
    return table.Post();
}

// The values of one field, as texts, in the table's order.
inline QStringList column(TDataSet &table, const char *field)
{
    QStringList values;
    const int index = table.FieldIndex(QLatin1String(field));
    for (int row = 0; row < table.RecordCount(); ++row)
        values << table.valueAt(row, index).toString();
    return values;
}

} // namespace tessarin::test
