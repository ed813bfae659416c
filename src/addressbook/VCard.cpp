/*
 * Parses vCard bytes in three passes. logicalLines rejoins folded lines, soft breaks and BASE64
 * blocks into RawLine records that keep their first line number. parseProperty splits each record
 * into a name, TYPE values, other parameters and a decoded value or binary data. ReadVCards then
 * follows BEGIN and END to group the properties into cards, and gives up the whole read at the
 * first error. Whether the file is valid UTF-8 is decided once and passed down to every text
 * decode; the VCardProperty accessors undo escapes on demand, and VCardEscape and VCardLine do the
 * reverse for writers.
 */
#include "addressbook/VCard.h"

#include "platform/Gbk.h"

#include <QStringDecoder>

#include <cctype>

namespace tessarin
{

namespace
{

// A logical line: its joined bytes and the 1-based number of the physical line it began on, used
// in error messages.
struct RawLine {
    QByteArray bytes;
    int line = 0;
};

Status lineError(int line, const QString &what)
{
    return Status::error(QStringLiteral("line %1: %2").arg(line).arg(what));
}

// The position of the first `c` outside double quotes, or -1.
qsizetype unquotedIndex(const QByteArray &bytes, char c)
{
    // A double quote toggles the quoted state, so a ':' inside a quoted parameter value such as
    // LABEL="a:b" is skipped; quotes are never escaped here, so an odd count leaves the rest of
    // the line quoted.
    bool quoted = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '"') quoted = !quoted;
        if (!quoted && bytes[i] == c) return i;
    }
    return -1;
}

// Keeps empty pieces, and text with no separator gives a one-item list, so parts[0] always exists;
// "TEL;TYPE=cell" split at ';' gives "TEL" and "TYPE=cell".
QList<QByteArray> splitUnquoted(const QByteArray &bytes, char c)
{
    QList<QByteArray> parts;
    QByteArray rest = bytes;
    for (qsizetype at = unquotedIndex(rest, c); at >= 0; at = unquotedIndex(rest, c)) {
        parts << rest.left(at);
        rest = rest.mid(at + 1);
    }
    parts << rest;
    return parts;
}

// The upper-cased name and parameters before the first unquoted colon, or the whole line when
// there is none; this lets encodings be tested without parsing the property.
QByteArray nameSection(const QByteArray &line)
{
    const qsizetype colon = unquotedIndex(line, ':');
    return (colon < 0 ? line : line.left(colon)).toUpper();
}

bool isQuotedPrintable(const QByteArray &line)
{
    // A substring test, so both ENCODING=QUOTED-PRINTABLE and a bare 2.1 QUOTED-PRINTABLE
    // parameter match.
    return nameSection(line).contains("QUOTED-PRINTABLE");
}

bool isBase64(const QByteArray &line)
{
    const QByteArray names = nameSection(line);
    // After upper-casing, ENCODING=B matches the 3.0 form ENCODING=b, and BASE64 matches both 2.1
    // forms.
    return names.contains("BASE64") || names.contains("ENCODING=B");
}

bool looksLikeBase64(const QByteArray &line)
{
    // Only a non-empty line made solely of base64 letters, digits, '+', '/' and '=' padding
    // counts.
    if (line.isEmpty()) return false;
    for (char c : line)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') return false;
    return true;
}

// Turns each "=XX" with two hex digits of either case into that byte and drops any other '=':
// "caf=C3=A9" gives c, a, f, 0xC3, 0xA9. Soft breaks were already joined by logicalLines.
QByteArray decodeQuotedPrintable(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size() && std::isxdigit(static_cast<unsigned char>(in[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(in[i + 2]))) {
            out += char(in.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else if (in[i] != '=') {
            out += in[i];
        }
    }
    return out;
}

// Any charset name starting with GB, or CP936, goes to fromGbk. No charset, or UTF-8, means UTF-8
// only when the whole file was valid UTF-8, else GBK. Any other name goes to QStringDecoder,
// falling back to UTF-8 when Qt does not know the name.
QString decodeText(const QByteArray &bytes, const QString &charset, bool fileIsUtf8)
{
    const QString name = charset.toUpper();
    if (name.startsWith(QLatin1String("GB")) || name == QLatin1String("CP936")) return fromGbk(bytes);
    if (name.isEmpty() || name == QLatin1String("UTF-8"))
        return fileIsUtf8 ? QString::fromUtf8(bytes) : fromGbk(bytes);
    QStringDecoder decoder(name.toLatin1().constData());
    return decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
}

// Joins folded lines, quoted-printable soft breaks and unindented 2.1 BASE64 blocks.
Status logicalLines(const QByteArray &bytes, QList<RawLine> *lines)
{
    int number = 0;
    for (QByteArray raw : bytes.split('\n')) {
        ++number;
        // Strips the CR of a CR LF ending so the checks below see only the content.
        if (raw.endsWith('\r')) raw.chop(1);
        RawLine *current = lines->isEmpty() ? nullptr : &lines->last();
        // Blank lines are skipped without closing the current logical line, so a soft-broken or
        // BASE64 value can continue past one.
        if (raw.isEmpty()) continue;
        // A leading space or tab marks a folded line: that one blank is removed and the rest is
        // appended with no separator. This test comes first, so an indented line after a trailing
        // '=' is joined as folding.
        if (raw[0] == ' ' || raw[0] == '\t') {
            if (!current) return lineError(number, QStringLiteral("a continued line without a property"));
            current->bytes += raw.mid(1);
        } else if (current && current->bytes.endsWith('=') && isQuotedPrintable(current->bytes)) {
            current->bytes.chop(1);
            current->bytes += raw;
        } else if (current && isBase64(current->bytes) && unquotedIndex(raw, ':') < 0 &&
                   looksLikeBase64(raw)) {
            current->bytes += raw;
        } else {
            lines->append({raw, number});
        }
    }
    return {};
}

// Fills p from one logical line; on an error p is left partly filled, and the caller abandons the
// whole read.
Status parseProperty(const RawLine &line, bool fileIsUtf8, VCardProperty *p)
{
    const qsizetype colon = unquotedIndex(line.bytes, ':');
    // colon <= 0 rejects both a missing colon and a line starting with one, which would have no
    // name.
    if (colon <= 0) return lineError(line.line, QStringLiteral("not a property (no \":\")"));
    // Only the text before the value is split at ';', so the semicolons of structured values such
    // as N and ADR stay in value for components().
    const QList<QByteArray> parts = splitUnquoted(line.bytes.left(colon), ';');
    p->line = line.line;
    p->name = QString::fromLatin1(parts[0]).trimmed().toUpper();
    // A group prefix such as "item1.TEL" is cut back to "TEL"; lastIndexOf keeps only what follows
    // the last dot.
    if (const qsizetype dot = p->name.lastIndexOf(u'.'); dot >= 0) p->name = p->name.mid(dot + 1);
    if (p->name.isEmpty()) return lineError(line.line, QStringLiteral("a property without a name"));
    QString encoding, charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // Each parameter splits at its first '=', and the value loses its quotes, so
        // TYPE="home,work" gives the value home,work.
        const QString param = QString::fromUtf8(parts[i]).trimmed();
        const qsizetype eq = param.indexOf(u'=');
        const QString key = (eq < 0 ? param : param.left(eq)).toUpper();
        QString value = eq < 0 ? QString() : param.mid(eq + 1);
        value.remove(u'"');
        // A bare encoding token (2.1 style) sets the encoding; any other bare token, such as CELL
        // in "TEL;CELL;VOICE", is read as a TYPE value.
        if (eq < 0 && (key == u"QUOTED-PRINTABLE" || key == u"BASE64" || key == u"B")) {
            encoding = key;
        } else if (eq < 0 || key == u"TYPE") {
            // Bare tokens and TYPE values may both be comma lists; each item is trimmed and
            // lower-cased, and empty items are skipped.
            for (const QString &t : (eq < 0 ? param : value).split(u',', Qt::SkipEmptyParts))
                p->types << t.trimmed().toLower();
        } else if (key == u"ENCODING") {
            encoding = value.toUpper();
        } else {
            // CHARSET is remembered for decoding and also kept in params; every other keyed
            // parameter except ENCODING is kept as KEY=value in the order written, repeats
            // included.
            if (key == u"CHARSET") charset = value;
            p->params << key + u'=' + value;
        }
    }
    const QByteArray raw = line.bytes.mid(colon + 1);
    // A binary value sets only data and leaves value empty; blanks left by folding are removed
    // before decoding.
    if (encoding == u"B" || encoding == u"BASE64") {
        QByteArray compact = raw;
        compact.replace(' ', QByteArray()).replace('\t', QByteArray());
        p->data = QByteArray::fromBase64(compact);
        // An empty result from non-empty input is the one case reported as unreadable; an
        // all-blank value passes as empty data.
        if (p->data.isEmpty() && !compact.isEmpty())
            return lineError(line.line, QStringLiteral("unreadable BASE64 data"));
        return {};
    }
    // Quoted-printable is undone on the bytes before the charset decode, because the escaped bytes
    // are in the named charset.
    const QByteArray bytes = encoding == u"QUOTED-PRINTABLE" ? decodeQuotedPrintable(raw) : raw;
    p->value = decodeText(bytes, charset, fileIsUtf8);
    // vCard 4.0 carries pictures as data: URIs.
    if (p->value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        // For "data:image/png;base64,XXXX", the text before the first comma ends in ";base64", so
        // the part after it is decoded into data while value keeps the whole URI.
        const qsizetype comma = p->value.indexOf(u',');
        if (comma > 0 && p->value.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
            p->data = QByteArray::fromBase64(p->value.mid(comma + 1).toLatin1());
    }
    return {};
}

// \n and \N become a newline; \\, \,, \; and \: become the character itself; any other backslash
// pair, and a lone backslash at the end, are kept as written.
QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        if (next == u'n' || next == u'N')
            out += u'\n';
        else if (next == u'\\' || next == u',' || next == u';' || next == u':')
            out += next;
        else
            out += QStringLiteral("\\") + next;
    }
    return out;
}

// Escape pairs are copied whole before the separator test, so "a\;b;c" splits into "a;b" and "c",
// each piece unescaped; empty text still yields one empty item.
QStringList splitUnescaped(const QString &text, QChar separator)
{
    QStringList parts;
    QString part;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            part += text[i];
            part += text[++i];
        } else if (text[i] == separator) {
            parts << unescape(part);
            part.clear();
        } else {
            part += text[i];
        }
    }
    parts << unescape(part);
    return parts;
}

} // namespace

// Returns the value of the first stored "KEY=" entry; keys are stored upper case, so the name is
// upper-cased too. An absent key and an empty value both give an empty string.
QString VCardProperty::param(const QString &key) const
{
    const QString prefix = key.toUpper() + u'=';
    for (const QString &p : params)
        if (p.startsWith(prefix)) return p.mid(prefix.size());
    return {};
}

QString VCardProperty::text() const
{
    return unescape(value);
}

// Pads with empty strings up to count but never truncates: N "Doe;John" with count 5 gives Doe,
// John and three empty strings.
QStringList VCardProperty::components(int count) const
{
    QStringList parts = splitUnescaped(value, u';');
    while (parts.size() < count)
        parts << QString();
    return parts;
}

// Each item is trimmed and blank ones are dropped, so "a, ,b" gives a and b.
QStringList VCardProperty::items() const
{
    QStringList items;
    for (const QString &item : splitUnescaped(value, u','))
        if (!item.trimmed().isEmpty()) items << item.trimmed();
    return items;
}

// Returns a pointer into properties, valid only while the card is unchanged; the name must be
// upper case to match.
const VCardProperty *VCard::first(const QString &name) const
{
    for (const VCardProperty &p : properties)
        if (p.name == name) return &p;
    return nullptr;
}

// The output is cleared first and filled only on success, so after any failure cards is empty.
Status ReadVCards(const QByteArray &bytes, QList<VCard> *cards)
{
    cards->clear();
    // One check for the whole file: a single invalid UTF-8 sequence anywhere makes every property
    // without a charset read as GBK.
    const bool fileIsUtf8 = !QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter);
    QList<RawLine> lines;
    if (Status s = logicalLines(bytes, &lines); !s) return s;
    QList<VCard> read;
    // open points at the last card in read; read is appended to only while no card is open, so the
    // pointer never outlives an append.
    VCard *open = nullptr;
    for (const RawLine &line : std::as_const(lines)) {
        VCardProperty p;
        if (Status s = parseProperty(line, fileIsUtf8, &p); !s) return s;
        // BEGIN and END values are compared trimmed and upper-cased, so "begin:vcard " still opens
        // a card.
        const QString value = p.value.trimmed().toUpper();
        if (p.name == u"BEGIN" && value == u"VCARD") {
            if (open) return lineError(line.line, QStringLiteral("a card begins inside another card"));
            read.append(VCard{line.line, {}, {}});
            open = &read.last();
        } else if (!open) {
            return lineError(line.line, QStringLiteral("text outside a card"));
        } else if (p.name == u"END") {
            // An END of anything but VCARD fails, while a BEGIN of anything else inside a card is
            // kept as an ordinary property.
            if (value != u"VCARD")
                return lineError(line.line, QStringLiteral("END:%1 inside a card").arg(value));
            open = nullptr;
        } else if (p.name == u"VERSION") {
            // VERSION is held on the card, not in properties; a repeated VERSION keeps the last
            // one.
            open->version = p.value.trimmed();
        } else {
            open->properties.append(p);
        }
    }
    if (open) return lineError(open->line, QStringLiteral("the card that begins here does not end"));
    // An empty file, or one with no card, is an error rather than an empty list.
    if (read.isEmpty()) return Status::error(QStringLiteral("line 1: the file holds no vCard"));
    *cards = read;
    return {};
}

// Backslash, comma and semicolon get a backslash; each line break is written as \n, with CR LF
// counted as one break; colons are left as they are.
QString VCardEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' || c == u',' || c == u';') {
            out += u'\\';
            out += c;
        } else if (c == u'\r') {
            out += QStringLiteral("\\n");
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray VCardLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    QByteArray out;
    qsizetype at = 0;
    // The first physical line holds 75 octets; each continuation holds 74 after its leading space,
    // so every line is at most 75 octets before CR LF.
    int room = 75;
    while (bytes.size() - at > room) {
        qsizetype cut = at + room;
        // Backs the cut off UTF-8 continuation bytes (10xxxxxx) so the next line starts on a whole
        // character: a three-byte character at octets 74 to 76, counting from 0, moves whole to
        // the next line, leaving 74 octets on the first.
        while (cut > at && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        out += bytes.mid(at, cut - at) + "\r\n ";
        at = cut;
        room = 74;
    }
    return out + bytes.mid(at) + "\r\n";
}

} // namespace tessarin
