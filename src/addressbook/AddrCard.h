// Operations on the current card of the address book and on the values of every card that
// the card editor offers: copying a card, counting cards of the same person, the detail
// list, the postal fill, the sort order of the list and the values of choice lists.
#pragma once

#include "addressbook/AddrColumns.h"
#include "storage/Status.h"

#include <QList>
#include <QStringList>
#include <utility>

namespace tessarin
{

class TDataSet;
struct PostalPlace;

// Appends a card taking every stored value of the current card except its number
// (`userid`) and its name, photo, home telephone, mobile, e-mail and sex, which start
// empty. The new card is left in insert state for the caller to post.
Status CopyCard(TDataSet &addrBook);

// The number of cards whose name and nickname equal the given ones in any letter case.
int CountSameCards(TDataSet &addrBook, const QString &name, const QString &nickname);

// "title: value" pairs of the current card's non-empty values, in definition order,
// leaving out the definition titled `skipTitle`.
QList<std::pair<QString, QString>> CardDetails(TDataSet &addrBook, const AddrColumns &columns,
                                               const QString &skipTitle);

// The order after a click on a column title: the column's name taken out of `keys` (as a
// whole entry, any letter case) and put in front of them.
QString PromoteSortKey(const QString &keys, const QString &column);

// The distinct non-empty values of a column over every card, sorted; values of `relate`
// are split at ";" when `splitRelations`.
QStringList DistinctValues(TDataSet &addrBook, const QString &column, bool splitRelations = false);

// Fills the home (`office` false: province, city, hfax, hometel, nation) or office
// (oprovince, ocity, ofax, otel, onation) place of the card being edited from a postal
// place: province, city and nation are overwritten, the fax and telephone get the area
// code and "-" only while empty. Needs edit or insert state.
void FillPostalPlace(TDataSet &addrBook, const PostalPlace &place, bool office);

} // namespace tessarin
