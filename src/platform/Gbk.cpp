#include "platform/Gbk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace tessarin
{

namespace
{

// Bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t utf8SequenceLength(uchar lead)
{
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// One conversion with iconv. Input that cannot be converted is replaced by `replacement`
// and skipped (a whole UTF-8 sequence when the source is UTF-8, else one byte), so that
// nothing stops the conversion.
QByteArray convert(const char *to, const char *from, const QByteArray &in, const QByteArray &replacement,
                   bool utf8Source)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    QByteArray out;
    out.resize(in.size() * 2 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1)) break;
        if (errno == E2BIG) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = size_t(out.size() - used);
            continue;
        }
        // EILSEQ or EINVAL: replace one unit and go on.
        const qsizetype used = dst - out.data();
        if (dstLeft < size_t(replacement.size())) {
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = size_t(out.size() - used);
        }
        memcpy(dst, replacement.constData(), size_t(replacement.size()));
        dst += replacement.size();
        dstLeft -= size_t(replacement.size());
        const size_t skip = std::min(srcLeft, utf8Source ? utf8SequenceLength(uchar(*src)) : size_t(1));
        src += skip;
        srcLeft -= skip;
    }
    out.resize(dst - out.data());
    iconv_close(cd);
    return out;
}

} // namespace

QByteArray toGbk(const QString &text)
{
    if (text.isEmpty()) return {};
    // UTF-8 in, one code point (1 to 4 bytes) replaced at a time on failure.
    const QByteArray utf8 = text.toUtf8();
    return convert("CP936", "UTF-8", utf8, QByteArray("?"), true);
}

QString fromGbk(const QByteArray &bytes)
{
    if (bytes.isEmpty()) return {};
    return QString::fromUtf8(convert("UTF-8", "CP936", bytes, QByteArray("\xEF\xBF\xBD"), false));
}

// Byte width of one character in GBK. A character GBK cannot hold counts as two bytes,
// so counts and cuts never depend on a conversion and never split a surrogate pair.
static int gbkWidth(QChar c)
{
    return c.unicode() < 0x80 ? 1 : (c.isLowSurrogate() ? 0 : 2);
}

int gbkLength(const QString &text)
{
    int n = 0;
    for (const QChar c : text)
        n += gbkWidth(c);
    return n;
}

QByteArray cutGbkBytes(const QByteArray &bytes, int maxBytes)
{
    if (maxBytes <= 0) return {};
    if (bytes.size() <= maxBytes) return bytes;
    int i = 0;
    while (i < bytes.size()) {
        const int step = (uchar(bytes[i]) >= 0x81 && uchar(bytes[i]) <= 0xFE && i + 1 < bytes.size()) ? 2 : 1;
        if (i + step > maxBytes) break;
        i += step;
    }
    return bytes.left(i);
}

QString cutToGbkBytes(const QString &text, int maxBytes)
{
    // No character is wider than two bytes.
    if (text.size() <= maxBytes / 2) return text;
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        n += gbkWidth(text[i]);
        if (n > maxBytes) return text.left(i);
    }
    return text;
}

} // namespace tessarin
