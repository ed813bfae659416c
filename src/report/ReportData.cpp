/*
 * Reads the rows a report prints straight from the dataset. rowCount, value and text check the row
 * and field ranges, then recNo maps a report row to a record number. In Current mode the only row
 * is 0, and it stands for the dataset's current record.
 */
#include "report/ReportData.h"

#include "storage/FieldValue.h"

namespace tessarin::report
{

int ReportData::rowCount() const
{
    if (!m_ds->Active()) return 0;
    // There is one row when the dataset has a current record (RecNo of 0 or more), and none when
    // it has no current record.
    if (m_rows == Rows::Current) return m_ds->RecNo() >= 0 ? 1 : 0;
    return m_ds->RecordCount();
}

QStringList ReportData::fieldNames() const
{
    QStringList names;
    for (const FieldDef &def : m_ds->Fields())
        names.append(def.name);
    return names;
}

int ReportData::recNo(int row) const
{
    return m_rows == Rows::Current ? m_ds->RecNo() : row;
}

QVariant ReportData::value(int row, int field) const
{
    // Out-of-range input gives a null QVariant, which text() prints as "".
    if (row < 0 || row >= rowCount() || field < 0 || field >= m_ds->Fields().size()) return {};
    return m_ds->valueAt(recNo(row), field);
}

QString ReportData::text(int row, int field) const
{
    const QVariant v = value(row, field);
    if (v.isNull()) return {};
    switch (fieldDef(field).kind) {
    case FieldKind::Boolean:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case FieldKind::Money:
        return QString::number(v.toDouble(), 'f', 2);
    case FieldKind::Picture:
        return {};
    default:
        return fieldValueText(v);
    }
}

} // namespace tessarin::report
