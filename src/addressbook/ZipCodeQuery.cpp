/*
 * Builds filter expressions for the postal-code table from typed values, passing every value
 * through MemoryDatabase::quote and joining several terms with "and". The look-up runs a query of
 * its own over the whole table, sorted by PostZip, and walks it row by row to find a place.
 * Because it uses that query's cursor and not the table's, a window's filter, order and current
 * row on the table stay as they were.
 */
#include "addressbook/ZipCodeQuery.h"

#include "addressbook/Log.h"
#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"

namespace tessarin
{

namespace
{

QString equals(const char *field, const QString &value)
{
    return QString::fromLatin1(field) + QStringLiteral(" = ") + MemoryDatabase::quote(value);
}

// Reads the query's current row; the field names must match the select in LookUpPostalCode,
// including the lower-case city.
PostalPlace placeAt(TDataSet &rows)
{
    const auto text = [&rows](const char *field) {
        return rows.FieldByName(QLatin1String(field)).AsString();
    };
    return {text("Nation"), text("Area"), text("Province"), text("city"), text("TelZip"), text("PostZip")};
}

} // namespace

QString ZipCodeQueryFilter(const ZipCodeQueryBoxes &boxes)
{
    QStringList terms;
    if (const QString alias = boxes.cityAlias.trimmed(); !alias.isEmpty())
        terms << equals("CityAlias", alias.toUpper());
    if (const QString name = boxes.cityName.trimmed(); !name.isEmpty())
        terms << QStringLiteral("city like ") + MemoryDatabase::quote(name);
    if (const QString code = boxes.postZip.trimmed(); !code.isEmpty()) {
        // Only the first four characters count: "610041" gives the range "610000" to "610099", and
        // a shorter entry such as "61" gives "6100" to "6199", compared as text.
        const QString first4 = code.left(4);
        terms << QStringLiteral("PostZip >= ") + MemoryDatabase::quote(first4 + QStringLiteral("00"))
              << QStringLiteral("PostZip <= ") + MemoryDatabase::quote(first4 + QStringLiteral("99"));
    }
    if (const QString tel = boxes.telZip.trimmed(); !tel.isEmpty()) terms << equals("TelZip", tel);
    return terms.join(QStringLiteral(" and "));
}

QString ZipCodeRegionFilter(const QString &region)
{
    return equals("Area", region);
}

QString ZipCodeProvinceFilter(const QString &province)
{
    return equals("Province", province);
}

QString ZipCodeDistrictFilter(const QString &province, const QString &district)
{
    return equals("Province", province) + QStringLiteral(" and ") + equals("Zone", district);
}

QStringList ZipCodeDistricts(TDataSet &zipCode)
{
    QStringList districts;
    const TField zone = zipCode.FieldByName(QStringLiteral("Zone"));
    for (zipCode.First(); !zipCode.Eof(); zipCode.Next()) {
        const QString name = zone.AsString().trimmed();
        if (!name.isEmpty() && !districts.contains(name)) districts << name;
    }
    return districts;
}

std::optional<PostalPlace> LookUpPostalCode(TGnTbl &zipCode, const QString &code)
{
    const QString typed = code.trimmed();
    // Codes of three characters or fewer are refused up front, since the result must share the
    // first four characters with the typed code.
    if (typed.size() <= 3) return std::nullopt;
    if (!zipCode.Active())
        if (Status s = zipCode.OpenTable(); !s) {
            logIfFailed(logAddressBook, s, QStringLiteral("postal codes"));
            return std::nullopt;
        }
    // A separate query named after the table, so the table's own filter, order and cursor are not
    // used or changed.
    TQuery places(zipCode.memoryDatabase(), QStringLiteral("ZipCodeLookUp"), {zipCode.name()});
    const QString select =
        QStringLiteral("select Nation, Area, Province, city, TelZip, PostZip from %1 order by PostZip")
            .arg(zipCode.name());
    if (Status s = places.OpenSql(select); !s) {
        logIfFailed(logAddressBook, s, QStringLiteral("postal code look-up"));
        return std::nullopt;
    }
    const TField postZip = places.FieldByName(QStringLiteral("PostZip"));
    places.First();
    // A linear scan to the first code not below the typed one, compared as strings.
    while (!places.Eof() && postZip.AsString() < typed)
        places.Next();
    // Past the end means every code is below the typed one, so the last and highest code is tried.
    if (places.Eof()) {
        places.Last();
    } else if (postZip.AsString() > typed && !postZip.AsString().contains(typed)) {
        places.Prior();
    }
    // IsEmpty catches a table with no rows; otherwise the chosen code must share its first four
    // characters with the typed one.
    if (places.IsEmpty() || postZip.AsString().left(4) != typed.left(4)) return std::nullopt;
    return placeAt(places);
}

} // namespace tessarin
