// The contact import: the mapping from the columns of a file to the card fields, its
// templates, and the import of the lines as cards.
//
// Mapping: each non-empty header name goes to the field whose title equals it, else to the
// first field (in definition order) whose title occurs in the name or the name in the title,
// blanks removed ("手机号码" and "手 机" go to 手机), else to none. Values are taken by
// position: the n-th value of a line goes to the field of the n-th mapping row that names
// a field; a row naming none takes no value.
//
// Import: one card per data line, through AddrBook's before-post event; a new card equal as
// text in every column but its number to a card that existed before the import is dropped
// again. A bad line ends the import: the cards of the lines before it stay, and the cards
// that were in the book are untouched.
#pragma once

#include "addressbook/AddrColumns.h"
#include "storage/Status.h"

#include <QList>
#include <QMultiHash>
#include <functional>

namespace tessarin
{

class TDataSet;
struct CsvText;

struct AddrMapRow {
    int no = 0;
    QString srcName;
    QString tagName; // a field title, or "" for none
};
using AddrMapRows = QList<AddrMapRow>;

// The mapping of a header line.
AddrMapRows BuildAddrMap(const QString &header, const AddrColumns &columns);

// The mapping table AddrMap (No, SrcName, TagName) and its rows, both ways.
void WriteAddrMap(TDataSet &addrMap, const AddrMapRows &rows);
AddrMapRows ReadAddrMap(TDataSet &addrMap);

// The card columns of the mapping rows, in order, for the rows whose title names a field.
QStringList ImportTargets(const AddrMapRows &rows, const AddrColumns &columns);

// The duplicate rule of every import: a new card is dropped again when it equals, as text
// in every stored column but its number `userid`, a card that was in the book when the
// import began (cards of the same import are never compared with each other).
class AddrImportDuplicates
{
public:
    explicit AddrImportDuplicates(TDataSet &addrBook);
    // Whether the book's current card equals one of the cards that were there before.
    bool isDuplicate(TDataSet &addrBook) const;

private:
    QList<int> m_compared;
    int m_name = -1;
    QMultiHash<QString, QStringList> m_before; // by name
};

struct AddrImportResult {
    int lines = 0;   // data lines read
    int added = 0;   // cards kept
    int dropped = 0; // cards equal to one that existed before
};

// Imports the data lines of `text` into the book. `progress` hears each line's index
// (1-based, header included) and the number of lines. Returns the first error (a bad line,
// a refused post), with `result` counting what was done before it.
Status ImportAddrLines(TDataSet &addrBook, const CsvText &text, const QStringList &targets,
                       AddrImportResult *result,
                       const std::function<void(int line, int lines)> &progress = {});

} // namespace tessarin
