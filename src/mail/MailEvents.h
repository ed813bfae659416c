// Record rules of the mail tables, whose windows this system does not have: a new
// condition of a mail cabinet. Installed on the data module's tables at start-up.
#pragma once

#include "storage/DataSet.h"

namespace tessarin
{

class TGnTbl;

// Posts the current MailCAB row, ties the new CabCond row to it (id := MailCAB.Id),
// numbers it no := row count + 1 (left to the counter when that number is taken), posts
// it and puts it back into edit state.
void CabCondNewRecord(TDataSet &mailCab, TDataSet &cabCond);
// `mailCab` must outlive the handler.
void installCabCondEvents(TGnTbl &mailCab, TGnTbl &cabCond);

} // namespace tessarin
