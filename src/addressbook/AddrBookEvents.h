// Events of the address book table: every post stamps the change time and derives age,
// zodiac animal and western star sign from the birthday; the record filter follows the
// group tree's RelateFilter and GroupFilter (platform/Session.h). The card layout is the
// user's, so a field the layout lacks only skips what depends on it.
#pragma once

#include "storage/Status.h"

#include <QDate>
#include <QString>

namespace tessarin
{

class TDataSet;

// The western star sign of a month and day ("双子座"); empty for an invalid date.
QString WestStarOf(const QDate &date);

// The zodiac animal ("猴") of the lunar year that contains `date`; empty outside the
// lunar calendar's range.
QString ZodiacOf(const QDate &date);

// workdate := now; for a birthday after 30 December 1899: age := this year − birth year,
// chnchar := ZodiacOf (kept when empty), WestStar := WestStarOf. Never refuses the post.
Status AddrBookBeforePost(TDataSet &addrBook);

// Whether the current card passes the relation and group filter.
bool AddrBookFilterRecord(TDataSet &addrBook);

// Installs both handlers on the address book table.
void installAddrBookEvents(TDataSet &addrBook);

} // namespace tessarin
