/*
 * Builds the address book used by the address-book tests. The shipped field definitions are copied
 * into UAddrFld from a CSV whose first line names the columns. AddrBook then gets its fields from
 * them and opens empty with its events installed. The other helpers add cards through Append and
 * Post, and read the name column of the rows the book currently holds.
 */
#include "AddrBookFixture.h"

#include "addressbook/AddrBookEvents.h"
#include "addressbook/AddrFieldDefs.h"
#include "storage/FieldValue.h"

#include <QFile>

namespace tessarin::test
{

bool setUpAddrBook(Tdm &d, const QString &folder)
{
    d.UserDB.DatabaseFile = folder + QStringLiteral("/Tom");
    d.UserDB.password = QStringLiteral("secret");
    QFile csv(QStringLiteral(TESSARIN_REFERENCE_DIR "/AddrFld.csv"));
    if (!csv.open(QIODevice::ReadOnly) || !d.UAddrFld.OpenTable()) return false;
    const QStringList header = QString::fromUtf8(csv.readLine()).trimmed().split(u',');
    while (!csv.atEnd()) {
        const QStringList values = QString::fromUtf8(csv.readLine()).trimmed().split(u',');
        // Lines are split plainly on commas, so a line with more or fewer parts than the header
        // stops the load.
        if (values.size() != header.size() || !d.UAddrFld.Append()) return false;
        for (qsizetype i = 0; i < header.size(); ++i)
            (void)d.UAddrFld.FieldByName(header[i]).Assign(values[i]);
        if (!d.UAddrFld.Post()) return false;
    }
    CreateAddrBookFldDef(d);
    installAddrBookEvents(d.AddrBook);
    // The shipped layout gives AddrBook 55 fields; any other count makes the setup fail.
    return d.AddrBook.OpenTable().ok() && d.AddrBook.Fields().size() == 55;
}

AddrColumns shippedColumns(Tdm &d)
{
    return ReadAddrColumns(d.UAddrFld);
}

bool addCard(TDataSet &book, const QList<std::pair<const char *, QString>> &values)
{
    if (!book.Append()) return false;
    for (const auto &[field, value] : values)
        if (!book.FieldByName(QLatin1String(field)).Assign(value)) return false;
    return book.Post().ok();
}

QStringList visibleNames(TDataSet &book)
{
    QStringList names;
    const int name = book.FieldIndex(QStringLiteral("name"));
    for (int row = 0; row < book.RecordCount(); ++row)
        names << fieldValueText(book.valueAt(row, name));
    return names;
}

} // namespace tessarin::test
