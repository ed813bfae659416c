#include "platform/Pinyin.h"

#include "platform/Gbk.h"
#include "platform/PinyinUnihan.h"

#include <array>
#include <bitset>

namespace tessarin
{

namespace
{

// GB2312 level-1 characters are ordered by reading, so one inclusive code range per letter
// decides them. The ranges meet without gaps from B0A1 to D7F9; the comparison is on the
// numeric code alone, so GBK extension codes inside a range take its letter too.
struct Level1Range {
    char letter;
    int from;
    int to;
};

constexpr std::array<Level1Range, 23> level1Ranges = {{
    {'A', 0xB0A1, 0xB0C4}, {'B', 0xB0C5, 0xB2C0}, {'C', 0xB2C1, 0xB4ED}, {'D', 0xB4EE, 0xB6E9},
    {'E', 0xB6EA, 0xB7A1}, {'F', 0xB7A2, 0xB8C0}, {'G', 0xB8C1, 0xB9FD}, {'H', 0xB9FE, 0xBBF6},
    {'J', 0xBBF7, 0xBFA5}, {'K', 0xBFA6, 0xC0AB}, {'L', 0xC0AC, 0xC2E7}, {'M', 0xC2E8, 0xC4C2},
    {'N', 0xC4C3, 0xC5B5}, {'O', 0xC5B6, 0xC5BD}, {'P', 0xC5BE, 0xC6D9}, {'Q', 0xC6DA, 0xC8BA},
    {'R', 0xC8BB, 0xC8F5}, {'S', 0xC8F6, 0xCBF9}, {'T', 0xCBFA, 0xCDD9}, {'W', 0xCDDA, 0xCEF3},
    {'X', 0xCEF4, 0xD1B8}, {'Y', 0xD1B9, 0xD4D0}, {'Z', 0xD4D1, 0xD7F9},
}};

// The letter of every two-byte code, indexed by first * 256 + second.
using LetterTable = std::array<char, 0x10000>;

// Resolves every code once, so that a look-up is one index instead of up to 23 list searches.
// The result equals searching each list's GBK bytes for the first occurrence of the pair and
// accepting it only when it starts a character: a pair whose first occurrence in a list
// straddles two characters is not taken from that list, even if it is a member further on.
LetterTable buildLetterTable()
{
    LetterTable letters;
    letters.fill('?');
    std::bitset<0x10000> seenInList;
    for (const PinyinList &list : pinyinLevel2Lists()) {
        const QByteArray bytes = toGbk(QString::fromUtf8(list.characters));
        seenInList.reset();
        for (qsizetype pos = 0; pos + 1 < bytes.size(); ++pos) {
            const int code = uchar(bytes[pos]) << 8 | uchar(bytes[pos + 1]);
            if (seenInList[code]) continue;
            seenInList[code] = true;
            if (pos % 2 == 0 && letters[code] == '?') letters[code] = list.letter;
        }
    }
    // The level-1 ranges are consulted before the lists.
    for (const Level1Range &range : level1Ranges) {
        for (int code = range.from; code <= range.to; ++code)
            letters[code] = range.letter;
    }
    return letters;
}

const LetterTable &letterTable()
{
    static const LetterTable table = buildLetterTable();
    return table;
}

// The fixed table with its "?" codes filled from Unihan where a reading is known.
LetterTable buildSearchLetterTable()
{
    LetterTable letters = letterTable();
    QString characters(unihanInitialCount, Qt::Uninitialized);
    for (int i = 0; i < unihanInitialCount; ++i)
        characters[i] = QChar(unihanInitials[i].character);
    // Encoded in one pass: every listed character is one GBK pair, so pair i is character
    // i. Should this converter differ from the generator's on a character, go one by one.
    const QByteArray all = toGbk(characters);
    const bool paired = all.size() == 2 * qsizetype(unihanInitialCount);
    for (int i = 0; i < unihanInitialCount; ++i) {
        const QByteArray gbk = paired ? all.mid(2 * i, 2) : toGbk(characters.mid(i, 1));
        if (gbk.size() != 2) continue;
        char &letter = letters[uchar(gbk[0]) << 8 | uchar(gbk[1])];
        if (letter == '?') letter = unihanInitials[i].letter;
    }
    return letters;
}

const LetterTable &searchLetterTable()
{
    static const LetterTable table = buildSearchLetterTable();
    return table;
}

QByteArray initialsWith(const LetterTable &letters, const QByteArray &gbk)
{
    // The key is never longer than the text.
    QByteArray key(gbk.size(), Qt::Uninitialized);
    char *out = key.data();
    const uchar *in = reinterpret_cast<const uchar *>(gbk.constData());
    const uchar *const end = in + gbk.size();
    while (in < end) {
        const uchar lead = *in++;
        if (lead == ' ') continue;
        if (lead < 0x80) {
            *out++ = char(lead >= 'a' && lead <= 'z' ? lead - ('a' - 'A') : lead);
            continue;
        }
        // Blanks are removed before pairing, so a blank never serves as the second byte.
        uchar second = 0;
        while (in < end) {
            const uchar next = *in++;
            if (next != ' ') {
                second = next;
                break;
            }
        }
        *out++ = letters[lead << 8 | second];
    }
    key.truncate(out - key.constData());
    return key;
}

} // namespace

char PinyinInitialOf(uchar first, uchar second)
{
    return letterTable()[first << 8 | second];
}

QByteArray PinyinInitials(const QByteArray &gbk)
{
    return initialsWith(letterTable(), gbk);
}

QString PinyinInitials(const QString &text)
{
    return QString::fromLatin1(PinyinInitials(toGbk(text)));
}

QByteArray PinyinSearchInitials(const QByteArray &gbk)
{
    return initialsWith(searchLetterTable(), gbk);
}

QString PinyinSearchInitials(const QString &text)
{
    return QString::fromLatin1(PinyinSearchInitials(toGbk(text)));
}

} // namespace tessarin
