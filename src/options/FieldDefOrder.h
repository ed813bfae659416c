// The order of address field definitions (`AddrFld`, `UAddrFld`): moving one definition
// past its neighbour and numbering them afresh. The tables are ordered by `FldNo`.
#pragma once

#include "storage/Status.h"

namespace tessarin
{

class TDataSet;

enum class FieldMove { Up, Down };

// Swaps the `FldNo` of the current definition with that of the one before (Up) or after
// (Down) it; the moved definition stays the current row. With numbers 1..n without gaps the
// current row takes f - 1 (f + 1) and its neighbour f. The first definition up and the last
// down change nothing; `moved` tells whether anything changed. Errors of the posts are
// returned; a refused post leaves both rows as they were.
Status MoveFieldDef(TDataSet &definitions, FieldMove move, bool *moved = nullptr);

// Numbers the definitions 1, 2, ... in their present order, through 10000, 9999, ... from
// the last so that no new number meets an old one on the way. The caller saves.
Status RenumberFieldDefs(TDataSet &definitions);

} // namespace tessarin
