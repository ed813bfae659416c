// Taking the cards of the address book's current view out of the program: the export file
// and the list of e-mail addresses of a mail to all. Both read the rows as the table shows
// them (filter and order) and leave its current row alone.
//
// Export file: GBK text, CR LF after every line. Line 1 holds for each column of the table,
// in table order, the trimmed title of its field definition (the column's name when it has
// none); every further line holds one card's values. Each value is followed by ","; a value
// that holds "," is put between double quotes; line breaks inside a value are written as
// "<br>". The contact import reads this form.
#pragma once

#include "addressbook/AddrColumns.h"
#include "storage/Status.h"

#include <QByteArray>
#include <QStringList>

namespace tessarin
{

class TDataSet;

// One line of the export file without its line end, as text.
QString ExportLine(const QStringList &values);

// The whole export file of the table's visible rows.
QByteArray ExportAddrBookBytes(TDataSet &addrBook, const AddrColumns &columns);

// Writes the export file at `path`, replacing it only once it is written whole.
Status ExportAddrBook(TDataSet &addrBook, const AddrColumns &columns, const QString &path);

// The e-mail addresses of the visible cards that have one, each followed by ";" ("" when none).
QString MailToAllList(TDataSet &addrBook);

} // namespace tessarin
