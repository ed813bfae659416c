// The columns of the address book as the user's field definitions describe them: name,
// caption, width, alignment and whether the card list shows them. Windows read them once
// when they open, so that the definitions table need not stay open.
#pragma once

#include "storage/Status.h"

#include <QList>
#include <QString>

namespace tessarin
{

class TDataSet;
class Tdm;

struct AddrColumn {
    int fldNo = 0;
    QString name;  // column of AddrBook, trimmed
    QString title; // caption, trimmed
    QString type;  // the definition's type word
    int len = 0;
    bool centred = false; // Align "M"
    bool listed = false;  // a column of the card list
    // The card list's column width: len × 9 pixels, at most 88.
    int listWidth() const { return qMin(len * 9, 88); }
};
using AddrColumns = QList<AddrColumn>;

// The definitions of a table with the columns FldNo, Name, Title, type, len, Align, List,
// in ascending FldNo. Leaves the table's current row alone.
AddrColumns ReadAddrColumns(TDataSet &definitions);

// Opens the user's copy UAddrFld when needed, reads it and closes it again when it was
// closed before. The error of the opening, if any.
Status ReadUserAddrColumns(Tdm &d, AddrColumns *columns);

// The first column whose name (any letter case) or title equals the given one; null when none.
const AddrColumn *ColumnNamed(const AddrColumns &columns, const QString &name);
const AddrColumn *ColumnTitled(const AddrColumns &columns, const QString &title);

} // namespace tessarin
