// An address book in memory with the shipped Chinese layout (data/reference/AddrFld.csv),
// for the tests of the address book's engines and windows.
#pragma once

#include "addressbook/AddrColumns.h"
#include "storage/datamod.h"

#include <QList>
#include <QString>
#include <utility>

namespace tessarin::test
{

// Points the user archive at `folder` + "/Tom.gdb", loads the shipped definitions into
// d.UAddrFld, gives AddrBook their columns and opens it empty, with its events installed.
// False when something failed.
bool setUpAddrBook(Tdm &d, const QString &folder);

// The columns of the shipped definitions (d.UAddrFld must be open).
AddrColumns shippedColumns(Tdm &d);

// Appends and posts a card with these values (field name, text).
bool addCard(TDataSet &book, const QList<std::pair<const char *, QString>> &values);

// The names of the visible cards, in order.
QStringList visibleNames(TDataSet &book);

} // namespace tessarin::test
