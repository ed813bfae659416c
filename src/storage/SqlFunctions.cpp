// What translated statements need of the connection: gbkcut(value, size), which cuts a
// value written into a String field to its size in GBK bytes at a character boundary (the
// dialect wraps assigned values in it rather than using triggers, because tables are
// dropped and created again on every load), and the collation "gbk", which orders texts
// as their GBK bytes would: the common Chinese characters in pinyin order, as the system's
// lists have always shown them.
#include "storage/SqlDialect.h"

#include "platform/Gbk.h"

#include <QStringList>
#include <sqlite3.h>
#include <vector>

namespace tessarin
{

namespace
{

void gbkCut(sqlite3_context *context, int, sqlite3_value **args)
{
    const int type = sqlite3_value_type(args[0]);
    if (type == SQLITE_NULL || type == SQLITE_BLOB) {
        sqlite3_result_value(context, args[0]);
        return;
    }
    const auto *utf8 = reinterpret_cast<const char *>(sqlite3_value_text(args[0]));
    const QString text = QString::fromUtf8(utf8, sqlite3_value_bytes(args[0]));
    const QByteArray cut = cutToGbkBytes(text, sqlite3_value_int(args[1])).toUtf8();
    sqlite3_result_text(context, cut.constData(), int(cut.size()), SQLITE_TRANSIENT);
}

// Sort key of each character of the Basic Multilingual Plane: its GBK code, or, for a
// character GBK lacks, a key after every GBK code. Built once by decoding every two-byte
// code, each followed by a line feed, which no code contains: a code that does not decode
// to exactly one character is left out without disturbing the others.
const std::vector<quint32> &gbkKeys()
{
    static const std::vector<quint32> keys = [] {
        std::vector<quint32> k(0x10000);
        for (quint32 c = 0; c < 0x10000; ++c)
            k[c] = c < 0x80 ? c : 0x10000 + c;
        QList<quint32> codes{0x80};
        QByteArray bytes("\x80\n");
        for (quint32 lead = 0x81; lead <= 0xFE; ++lead) {
            for (quint32 trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) continue;
                codes << (lead << 8 | trail);
                bytes.append(char(lead)).append(char(trail)).append('\n');
            }
        }
        const QStringList decoded = fromGbk(bytes).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < codes.size() && i < decoded.size(); ++i) {
            const QString &ch = decoded.at(i);
            if (ch.size() == 1 && ch.at(0) != QChar::ReplacementCharacter &&
                codes.at(i) < k[ch.at(0).unicode()])
                k[ch.at(0).unicode()] = codes.at(i);
        }
        return k;
    }();
    return keys;
}

// The next code point of UTF-8 text at `i`, advancing `i`; a stray byte stands for itself.
char32_t nextCodePoint(const uchar *s, int length, int &i)
{
    const uchar lead = s[i++];
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra > length) return lead;
    char32_t c = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k)
        c = c << 6 | (s[i++] & 0x3F);
    return c;
}

int compareGbk(void *, int aLength, const void *a, int bLength, const void *b)
{
    const std::vector<quint32> &keys = gbkKeys();
    const auto *left = static_cast<const uchar *>(a);
    const auto *right = static_cast<const uchar *>(b);
    int i = 0, j = 0;
    // ASCII orders as its bytes (times, numbers, Latin names): no table look-up for it.
    while (i < aLength && j < bLength && left[i] < 0x80 && right[j] < 0x80) {
        if (left[i] != right[j]) return left[i] < right[j] ? -1 : 1;
        ++i;
        ++j;
    }
    while (i < aLength && j < bLength) {
        const char32_t l = nextCodePoint(left, aLength, i);
        const char32_t r = nextCodePoint(right, bLength, j);
        const quint32 lk = l < 0x10000 ? keys[l] : 0x10000 + quint32(l);
        const quint32 rk = r < 0x10000 ? keys[r] : 0x10000 + quint32(r);
        if (lk != rk) return lk < rk ? -1 : 1;
    }
    return (i < aLength) - (j < bLength);
}

} // namespace

Status SqlDialect::prepareConnection(sqlite3 *db)
{
    sqlite3_stmt *probe = nullptr;
    const bool present = sqlite3_prepare_v2(db, "SELECT gbkcut('', 0)", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    if (present) return {};
    if (sqlite3_create_function_v2(db, "gbkcut", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &gbkCut,
                                   nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_collation(db, "gbk", SQLITE_UTF8, nullptr, &compareGbk) != SQLITE_OK)
        return Status::error(QString::fromUtf8(sqlite3_errmsg(db)));
    return {};
}

} // namespace tessarin
