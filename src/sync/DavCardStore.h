// The user's cards as the local side of a CardDAV sync: each card of the open address book
// is one vCard 4.0 item, whatever the view's filter shows. Changes go through the book's
// normal post path and are saved to its archive by flush(); while a window edits a card,
// changes are refused for this sync and the edit is left as it is.
#pragma once

#include "sync/DavLocalStore.h"

#include <memory>

namespace tessarin
{

class TDataSet;

// `addrBook` is the signed-in user's address book (opened here when it is not open yet);
// it must outlive the store. Null when the book cannot be read: there is nothing to sync.
std::unique_ptr<DavLocalStore> MakeDavCardStore(TDataSet &addrBook);

} // namespace tessarin
