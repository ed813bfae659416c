/*
 * Turns the rows of a field-definitions table into AddrColumn values and finds columns in them by
 * name or title. Rows are read by index through valueAt, so the table's cursor never moves. A
 * definition column the table lacks gives a default value. The result is sorted by FldNo.
 * ReadUserAddrColumns opens and closes UAddrFld around the read.
 */
#include "addressbook/AddrColumns.h"

#include "storage/Query.h"
#include "storage/datamod.h"

namespace tessarin
{

AddrColumns ReadAddrColumns(TDataSet &definitions)
{
    AddrColumns columns;
    if (!definitions.Active()) return columns;
    QList<std::pair<int, AddrColumn>> rows;
    const int count = definitions.RecordCount();
    // Each index is looked up once; -1 marks a definition column the table lacks.
    const auto index = [&](const char *name) { return definitions.FieldIndex(QLatin1String(name)); };
    const int fldNo = index("FldNo"), name = index("Name"), title = index("Title"), type = index("type"),
              len = index("len"), align = index("Align"), list = index("List");
    const auto text = [&](int row, int field) {
        return field < 0 ? QString() : definitions.valueAt(row, field).toString().trimmed();
    };
    for (int row = 0; row < count; ++row) {
        AddrColumn c;
        c.name = text(row, name);
        // A row without a name describes no column of AddrBook and is skipped.
        if (c.name.isEmpty()) continue;
        c.title = text(row, title);
        c.type = text(row, type);
        // Without a len column, len is 0 and listWidth() is 0 too.
        c.len = len < 0 ? 0 : definitions.valueAt(row, len).toInt();
        c.centred = text(row, align).compare(QLatin1String("M"), Qt::CaseInsensitive) == 0;
        c.listed = list >= 0 && definitions.valueAt(row, list).toBool();
        // Without FldNo, the row's position plus one keeps table order.
        c.fldNo = fldNo < 0 ? row + 1 : definitions.valueAt(row, fldNo).toInt();
        rows.append({c.fldNo, c});
    }
    // The stable sort keeps rows with equal FldNo in table order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &row : std::as_const(rows))
        columns << row.second;
    return columns;
}

Status ReadUserAddrColumns(Tdm &d, AddrColumns *columns)
{
    const bool wasOpen = d.UAddrFld.Active();
    if (!wasOpen)
        if (Status s = d.UAddrFld.OpenTable(); !s) return s;
    *columns = ReadAddrColumns(d.UAddrFld);
    if (wasOpen) return {};
    // Restores the closed state it found; the error of the closing is returned.
    return d.UAddrFld.CloseTable();
}

const AddrColumn *ColumnNamed(const AddrColumns &columns, const QString &name)
{
    for (const AddrColumn &c : columns)
        if (c.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

const AddrColumn *ColumnTitled(const AddrColumns &columns, const QString &title)
{
    for (const AddrColumn &c : columns)
        if (c.title == title) return &c;
    return nullptr;
}

} // namespace tessarin
