// The address card's field definitions: the reference set `AddrFld` shipped in the reference
// archive and the user's copy `UAddrFld` in the user's archive, each under a member of the
// interface language ("AddrFld"/"UAddrFld" for Chinese, "AddrFlden"/"UAddrFlden" otherwise),
// and the columns of `AddrBook` that a definition list makes.
//
// A definition's type word is the Chinese word or the word a language file gives under the
// matching key; the Chinese, the active language's and the English words are accepted
// whatever the interface, so definitions of either family work under either. A word that
// names no kind makes no column. An integer named "userid" (any letter case) is the card's
// auto-increment number.
#pragma once

#include "storage/FieldDef.h"
#include "storage/Status.h"

#include <optional>

namespace tessarin
{

class TDataSet;
class Tdm;

// The column one definition makes: "日期" date, "字符" text of `len` bytes, "图片" picture,
// "备注" memo, "逻辑" boolean, "整数" integer (auto-increment when named "userid"), or the
// active language's or English's word for one of them, compared whole and exactly. Nothing
// when the type word names no kind, the name is empty, or a text column has no positive size.
std::optional<FieldDef> AddrBookColumn(const QString &name, const QString &typeWord, int len);

// The columns of a definition table (fields FldNo, Name, type, len), in ascending FldNo;
// a definition that makes no column, or repeats a name in any letter case, is skipped.
// Reads the rows without moving the table's current row.
FieldDefs AddrBookColumns(TDataSet &definitions);

// Points AddrFld (reference archive) and UAddrFld (user archive) at the members of the
// active language, opens both, and seeds the user's copy from the reference when it is
// empty. The user's copy is then ordered by FldNo, with its `name` and `type` fields
// read-only. A user copy that exists but cannot be
// read is never seeded over; the first error is returned.
Status SetAddrFld(Tdm &d);

// The user's copy takes the rows and columns of the open reference definitions, in memory
// only; saving is the caller's choice. Fails when AddrFld is not open.
Status CopyReferenceFieldDefs(Tdm &d);

// Replaces AddrBook's column definitions by those of the user's copy; touches no stored
// data. AddrBook must be closed for them to take effect.
void CreateAddrBookFldDef(Tdm &d);

} // namespace tessarin
