// The postal-code table seen by place: the filters of the postal-code window (by region,
// province, district and its query boxes) and the look-up behind the address book's
// postal-code fill. Every place name and code reaches a filter quoted, so a quote typed
// into a box is looked for like any other character.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tessarin
{

class TDataSet;
class TGnTbl;

// The four query boxes of the postal-code window, as typed.
struct ZipCodeQueryBoxes {
    QString cityAlias; // pinyin initials, compared whole ("CD" finds 成都); any case
    QString cityName;  // a like pattern: wildcards are typed ("成%")
    QString postZip;   // its first four characters choose every code from ....00 to ....99
    QString telZip;    // compared whole
};

// The filter of the boxes that are not blank (each trimmed), joined with "and"; empty when
// every box is blank, meaning no filter.
QString ZipCodeQueryFilter(const ZipCodeQueryBoxes &boxes);

QString ZipCodeRegionFilter(const QString &region);
QString ZipCodeProvinceFilter(const QString &province);
QString ZipCodeDistrictFilter(const QString &province, const QString &district);

// The distinct non-empty districts (Zone) of the table's visible rows, in row order.
// Moves the current row.
QStringList ZipCodeDistricts(TDataSet &zipCode);

// One place of the postal-code table.
struct PostalPlace {
    QString nation, area, province, city, telZip, postZip;
};

// The place of a postal code as the address book's fill finds it: nothing for a code of
// three characters or fewer (trimmed); otherwise, in postal-code order, the first place
// whose code is not below the typed one, or the place before it when its code neither
// equals nor contains the typed one, provided the two codes share their first four
// characters. Opens the table when it is closed; reads all of its rows whatever filter a
// window has set, and leaves its order, filter and current row alone.
std::optional<PostalPlace> LookUpPostalCode(TGnTbl &zipCode, const QString &code);

} // namespace tessarin
