// Pinyin initials of GBK text: the key that the address book's quick search matches,
// that is appended to every settings key of a user and that forms part of the user's
// archive passwords. Stored data depends on the exact result, "?" included, so the
// tables behind it are fixed data and must not be "corrected".
#pragma once

#include <QByteArray>
#include <QString>

#include <span>

namespace tessarin
{

// The key of GBK bytes: ASCII bytes stay (letters upper-cased), ASCII blanks are dropped,
// and every pair starting with a byte of 0x80 or above becomes PinyinInitialOf the pair.
// A lone lead byte at the end pairs with 0. Never fails; empty bytes give an empty key.
QByteArray PinyinInitials(const QByteArray &gbk);

// The same key for text, taken through its GBK form (characters GBK cannot hold give "?").
QString PinyinInitials(const QString &text);

// The key of the address book's initials search: PinyinInitials, except that a Han
// character the fixed tables leave at "?" takes the initial of its first Mandarin reading
// in Unicode's Unihan data. Not for user names: their key is part of stored passwords and
// settings keys, which must not change.
QByteArray PinyinSearchInitials(const QByteArray &gbk);
QString PinyinSearchInitials(const QString &text);

// The initial letter of the two-byte code first * 256 + second: one of A-H, J-T, W-Z, or
// '?' when neither the level-1 ranges nor the level-2 lists decide it.
char PinyinInitialOf(uchar first, uchar second);

// A level-2 list: the characters filed under one letter, in their stored order. Only the
// first occurrence of a byte pair in a list's GBK bytes counts, so the order matters.
struct PinyinList {
    char letter;
    int size;               // characters
    const char *characters; // UTF-8
};

// The 23 level-2 lists in the order they are searched (A to Z without I, U and V).
std::span<const PinyinList> pinyinLevel2Lists();

} // namespace tessarin
