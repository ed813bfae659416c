// The user's schedule as the local side of a CalDAV sync: each row of the schedule table
// (the transient anniversary rows left out) is one VCALENDAR holding one VEVENT or VTODO.
// Changes go through the table's normal post path and are saved to its archive by
// flush(); while a window edits a row, changes are refused for this sync and the edit is
// left as it is.
#pragma once

#include "sync/DavLocalStore.h"

#include <memory>

namespace tessarin
{

class TDataSet;
struct ICalTexts;

// `task` is the signed-in user's schedule table (opened here when it is not open yet) and
// `texts` the language texts its stored words are written in; both must outlive the store.
// Null when the table cannot be read: there is nothing to sync.
std::unique_ptr<DavLocalStore> MakeDavTaskStore(TDataSet &task, const ICalTexts &texts);

} // namespace tessarin
