// The layout of the signed-in user's address book: setting it up from the user's field
// definitions at sign-in, and carrying the cards into a changed layout.
//
// A change of layout builds the new table completely in memory beside the old one and only
// then replaces AddrBook in one step: windows never see half a book, a failure leaves the
// old one, and the stored book stays the old one until the new one is saved. Every card
// carried over passes AddrBook's before-post event (change stamp, age, zodiac animal, star
// sign) and keeps its number `userid`; a column the new layout lacks, or a value the new
// column cannot hold, is left out of that card alone. Texts are cut to the new sizes.
#pragma once

#include "storage/Status.h"

#include <functional>

namespace tessarin
{

class Tdm;

// Called with the number of cards carried so far and the number of all cards.
using LayoutProgress = std::function<void(int done, int total)>;

// Sets up the address book of the signed-in user; UserDB must point at the user's archive.
// Runs SetAddrFld and gives AddrBook the columns of the user's definitions. When the
// reference holds more definitions than the user's copy, the copy becomes the reference
// and the stored cards are carried into its layout, in userid order (a book without userid
// is numbered from 1 in name order) and with an empty `grpname` taking the old `group`;
// book and copy are then saved. Otherwise AddrBook opens as stored. Last, empty nickname,
// name and sex are made '' (silently stopping at the first statement that fails).
// Returns the first error. A stored book or user copy that cannot be read is never
// replaced: AddrBook then opens with the reference columns, or not at all.
Status CreateAddrBookFromUAddrFld(Tdm &d);

// The rebuild after the options window changed the user's definitions: saves AddrFld (when
// open), AddrBook and UAddrFld, then carries the cards in stored order into the layout of
// the user's copy, holding the archive lock for the whole copy. `progress` hears (0, total)
// first and then each card, after which pending events are processed. AddrBook stays open
// in the new layout and is written by its next save; UAddrFld is closed. On error nothing
// changes but what was saved.
Status RebuildAddrBookLayout(Tdm &d, const LayoutProgress &progress = {});

} // namespace tessarin
