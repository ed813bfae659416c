/*
 * Turns a contact file's bytes into lines and then values for the import. SplitCsvText (or
 * ReadCsvFile) chooses the encoding once per file and splits the lines as raw bytes. DecodeCsvLine
 * then decodes one line at a time, checking its size and NUL bytes, and SplitCsvLine cuts the
 * decoded text into values. CsvHeaderNames handles the header line. Errors use language strings
 * that take the 1-based line number.
 */
#include "addressbook/AddrCsv.h"

#include "platform/Gbk.h"
#include "platform/LangFile.h"

#include <QFile>

namespace tessarin
{

namespace
{

// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates, up to U+10FFFF).
bool isUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = p[i];
        // `more` counts continuation bytes. Lead bytes 0xC0 and 0xC1 (overlong only), stray
        // continuation bytes 0x80–0xBF and 0xF5 upwards fall to the final else.
        int more = 0;
        uint code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= more; ++k) {
            // A sequence cut off by the end of the data also fails.
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // Example: E0 80 80 decodes to 0, an overlong form, and ED A0 80 to 0xD800, a surrogate;
        // both fail.
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += more + 1;
    }
    return true;
}

Status lineError(const char *key, qsizetype lineNumber)
{
    return Status::error(GetLangStr(QLatin1String(key)).arg(lineNumber));
}

} // namespace

CsvText SplitCsvText(const QByteArray &bytes)
{
    CsvText text;
    QByteArray body = bytes;
    // The mark alone decides UTF-8; the rest is not checked.
    if (body.startsWith("\xEF\xBB\xBF")) {
        body.remove(0, 3);
        text.utf8 = true;
    } else {
        bool ascii = true;
        for (const char c : body)
            if (uchar(c) >= 0x80) {
                ascii = false;
                break;
            }
        // Pure ASCII reads the same in both encodings and is labelled GBK.
        text.utf8 = !ascii && isUtf8(body);
    }
    text.encoding = text.utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GBK");
    qsizetype start = 0;
    // "a\r\nb\n" gives "a" and "b": a final line end adds no empty line, but "a\n\nb" keeps an
    // empty middle line. A lone CR is not a line end, and empty input gives no lines.
    while (start < body.size()) {
        qsizetype end = body.indexOf('\n', start);
        if (end < 0) end = body.size();
        qsizetype stop = end;
        if (stop > start && body.at(stop - 1) == '\r') --stop;
        text.lines << body.mid(start, stop - start);
        start = end + 1;
    }
    return text;
}

Status ReadCsvFile(const QString &path, CsvText *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::error(path + QStringLiteral(": ") + file.errorString());
    *text = SplitCsvText(file.readAll());
    return {};
}

Status DecodeCsvLine(const CsvText &text, qsizetype index, QString *line)
{
    const QByteArray &bytes = text.lines.at(index);
    // The size is checked in bytes before decoding; maxLineBytes is 1 MiB.
    if (bytes.size() > maxLineBytes) return lineError("ImpLineTooLong", index + 1);
    if (bytes.contains('\0')) return lineError("ImpNotText", index + 1);
    *line = text.utf8 ? QString::fromUtf8(bytes) : fromGbk(bytes);
    return {};
}

Status SplitCsvLine(const QString &line, qsizetype lineNumber, QStringList *values, qsizetype limit)
{
    values->clear();
    // The appended comma ends the last value like the others. Example: "a,b," becomes "a,b,,",
    // which yields "a", "b" and "".
    const QString text = line + u',';
    qsizetype pos = 0;
    // Values past `limit` are never read.
    while (pos < text.size() && (limit < 0 || values->size() < limit)) {
        QString value;
        if (text.at(pos) == u'"') {
            // A quoted value ends at its first closing quote; a doubled quote is not read as a
            // literal quote.
            const qsizetype close = text.indexOf(u'"', pos + 1);
            if (close < 0) return lineError("ImpBadQuote", lineNumber);
            value = text.mid(pos + 1, close - pos - 1);
            if (close + 1 < text.size() && text.at(close + 1) == u',') {
                pos = close + 2;
            } else {
                // Example: "a"b",c gives "a" and "c", dropping b; with no '",' after the quote,
                // the rest of the line is dropped.
                const qsizetype next = text.indexOf(QStringLiteral("\","), close + 1);
                pos = next < 0 ? text.size() : next + 2;
            }
        } else {
            // A comma is always found here because of the one appended above.
            const qsizetype comma = text.indexOf(u',', pos);
            value = text.mid(pos, comma - pos);
            pos = comma + 1;
        }
        // "<br>" is replaced after splitting, in quoted and unquoted values alike.
        value.replace(QStringLiteral("<br>"), QStringLiteral("\r\n"));
        values->append(value);
    }
    return {};
}

QStringList CsvHeaderNames(const QString &header)
{
    QStringList names;
    // Splits at every comma with no quote handling and drops empty names.
    for (const QString &piece : header.split(u','))
        if (!piece.trimmed().isEmpty()) names << piece.trimmed();
    return names;
}

} // namespace tessarin
