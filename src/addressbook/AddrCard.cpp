/*
 * Carries out card-level work on the address book table: copying the current card into a new
 * insert, counting same-named cards, collecting distinct column values, building detail pairs,
 * reordering sort keys and filling postal fields. Counting and distinct values run SQL through a
 * TQuery over the table's memory database. A failed query is logged and gives 0 or an empty list,
 * never an error to the caller. Writes go by field name, so a layout without a column just skips
 * it.
 */
#include "addressbook/AddrCard.h"

#include "addressbook/Log.h"
#include "addressbook/ZipCodeQuery.h"
#include "storage/FieldValue.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"

#include <QSet>

namespace tessarin
{

namespace
{

void setIfPresent(TDataSet &book, const QString &field, const QVariant &value)
{
    if (const TField f = book.FieldByName(field); f.isValid())
        (void)f.Assign(value); // a layout without the field, or a read-only one, keeps it
}

} // namespace

Status CopyCard(TDataSet &addrBook)
{
    // Held in lower case: each definition's name is lowered before the lookup, so "Email" or
    // "Mobil" in a layout still match.
    static const QSet<QString> emptied = {
        QStringLiteral("userid"), QStringLiteral("name"),  QStringLiteral("photo"), QStringLiteral("hometel"),
        QStringLiteral("mobil"),  QStringLiteral("email"), QStringLiteral("sex")};
    // An empty table has no current card to copy, so a blank card is appended instead.
    if (addrBook.IsEmpty()) return addrBook.Append();
    // Values are read before Append because Append moves the current row to the new blank card;
    // from then on FieldAt reads and writes the new card.
    QVariantList values;
    const FieldDefs fields = addrBook.Fields();
    for (int i = 0; i < fields.size(); ++i)
        values << addrBook.FieldAt(i).Value();
    if (Status s = addrBook.Append(); !s) return s;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef &def = fields.at(i);
        // Calculated fields are derived and AutoInc fields are drawn by the table, so neither
        // takes a copied value.
        if (def.calculated || def.kind == FieldKind::AutoInc || emptied.contains(def.name.toLower()))
            continue;
        // The first refused assignment ends the copy; the new card stays in insert state with the
        // fields assigned so far.
        if (Status s = addrBook.FieldAt(i).Assign(values.at(i)); !s) return s;
    }
    return {};
}

int CountSameCards(TDataSet &addrBook, const QString &name, const QString &nickname)
{
    // Runs over the table named addrBook.name() in the same memory database as the card list.
    TQuery query(addrBook.memoryDatabase(), QStringLiteral("AddrSameQry"), {addrBook.name()});
    // lower() of an empty text is null: an empty value is compared whole, which takes in null.
    const auto test = [](const char *field, const QString &value) {
        // Example: name "Li" and nickname "" give (lower(name) = 'li') and (nickname = '').
        return value.isEmpty() ? QStringLiteral("(%1 = '')").arg(QLatin1String(field))
                               : QStringLiteral("(lower(%1) = %2)")
                                     .arg(QLatin1String(field), MemoryDatabase::quote(value.toLower()));
    };
    const QString select = QStringLiteral("select count(*) as nn from %1 where %2 and %3")
                               .arg(addrBook.name(), test("name", name), test("nickname", nickname));
    if (Status s = query.OpenSql(select); !s) {
        logIfFailed(logAddressBook, s, QStringLiteral("same cards"));
        return 0;
    }
    return query.FieldByName(QStringLiteral("nn")).AsInteger();
}

QList<std::pair<QString, QString>> CardDetails(TDataSet &addrBook, const AddrColumns &columns,
                                               const QString &skipTitle)
{
    QList<std::pair<QString, QString>> details;
    for (const AddrColumn &column : columns) {
        if (column.title == skipTitle) continue;
        const TField f = addrBook.FieldByName(column.name);
        // Columns the layout lacks and picture columns are passed over.
        if (!f.isValid() || f.def().kind == FieldKind::Picture) continue;
        const QString value = f.AsString();
        if (!value.isEmpty()) details.append({column.title, value});
    }
    return details;
}

QString PromoteSortKey(const QString &keys, const QString &column)
{
    // Example: keys "name; City;userid" and column "city" give "city;name;userid"; the column is
    // put in front as given, the other keys trimmed.
    QStringList order{column};
    for (const QString &key : keys.split(u';', Qt::SkipEmptyParts))
        if (key.trimmed().compare(column, Qt::CaseInsensitive) != 0) order << key.trimmed();
    return order.join(u';');
}

QStringList DistinctValues(TDataSet &addrBook, const QString &column, bool splitRelations)
{
    // An unknown column gives an empty list before any SQL runs, since the name goes into the
    // statement unquoted.
    if (addrBook.FieldIndex(column) < 0) return {};
    TQuery query(addrBook.memoryDatabase(), QStringLiteral("AddrValuesQry"), {addrBook.name()});
    if (Status s = query.OpenSql(
            QStringLiteral("select distinct %1 from %2 order by %1").arg(column, addrBook.name()));
        !s) {
        logIfFailed(logAddressBook, s, QStringLiteral("choice list"));
        return {};
    }
    QStringList values;
    const TField value = query.FieldAt(0);
    for (query.First(); !query.Eof(); query.Next()) {
        // Parts keep their first appearance over the sorted rows, so with splitting ("friend;
        // colleague", then "friend") the list is "friend", "colleague", which need not be sorted.
        const QStringList parts =
            splitRelations ? value.AsString().split(u';') : QStringList{value.AsString()};
        for (const QString &part : parts)
            if (!part.trimmed().isEmpty() && !values.contains(part.trimmed())) values << part.trimmed();
    }
    return values;
}

void FillPostalPlace(TDataSet &addrBook, const PostalPlace &place, bool office)
{
    // Office fields carry an "o" prefix (oprovince, ocity, onation), but fax and telephone have
    // their own names, hence the name lambda.
    const QString prefix = office ? QStringLiteral("o") : QString();
    const auto name = [&](const char *home, const char *work) {
        return office ? QString::fromLatin1(work) : QString::fromLatin1(home);
    };
    setIfPresent(addrBook, prefix + QStringLiteral("province"), place.province);
    setIfPresent(addrBook, prefix + QStringLiteral("city"), place.city);
    for (const QString &phone : {name("hfax", "ofax"), name("hometel", "otel")}) {
        const TField f = addrBook.FieldByName(phone);
        // Example: telZip "010" writes "010-" into an empty fax or telephone; a filled one keeps
        // its number.
        if (f.isValid() && f.AsString().isEmpty()) setIfPresent(addrBook, phone, place.telZip + u'-');
    }
    // Nation and area are joined with no separator.
    setIfPresent(addrBook, prefix + QStringLiteral("nation"), place.nation + place.area);
}

} // namespace tessarin
