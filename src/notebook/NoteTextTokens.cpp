/*
 * Cuts UTF-8 note text into index terms and turns typed searches into FTS5 match expressions, then
 * finds the sentence around a match for display. tokenizeNoteText first decodes the text into
 * classified code points with byte offsets, then walks runs of one kind. Word runs become one
 * folded term each, and runs of Chinese, Japanese or Korean characters become overlapping pairs.
 * noteTextMatchExpression runs the same tokenizer only to count terms and to see whether a prefix
 * is needed. matchingSentence works on the plain text alone.
 */
#include "notebook/NoteTextTokens.h"

#include <QByteArray>
#include <QChar>
#include <QRegularExpression>
#include <QStringList>

#include <string>
#include <vector>

namespace tessarin
{

namespace
{

enum class Kind { Separator, Word, Cjk };

struct Unit {
    // The decoded code point; start and end are its byte offsets in the UTF-8 input, end
    // exclusive.
    char32_t c;
    int start;
    int end;
    Kind kind;
};

bool isCjk(char32_t c)
{
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Full-width letters and digits as their ASCII forms, then lower case.
char32_t fold(char32_t c)
{
    // Full-width forms sit a fixed distance above their ASCII counterparts. For example, U+FF21
    // minus 0xFEE0 is 0x41, 'A', which then lowers to 'a'.
    if ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
        c -= 0xFEE0;
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return QChar::toLower(c);
}

Kind kindOf(char32_t c)
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? Kind::Word
                                                                                          : Kind::Separator;
    if (isCjk(c)) return Kind::Cjk;
    // Any letter or digit outside ASCII and the CJK ranges joins words, so accented Latin, Greek
    // or Cyrillic letters form word terms.
    return QChar::isLetterOrNumber(fold(c)) ? Kind::Word : Kind::Separator;
}

// The code point at text[i] and its length in bytes; an invalid sequence reads as one
// byte of U+FFFD.
int decode(std::string_view text, size_t i, char32_t *c)
{
    const auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned b0 = byte(i);
    int length = 0;
    char32_t value = 0;
    // Bytes 0x80 to 0xC1 and 0xF5 and above match no branch below, so length stays 0 and they read
    // as U+FFFD. Starting at 0xC2 excludes overlong two-byte forms.
    if (b0 < 0x80) {
        *c = b0;
        return 1;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        value = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        value = b0 & 0x07;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned b = byte(i + size_t(k));
        // A missing continuation byte, including one past the end (byte() gives 0), rejects the
        // whole sequence. Only one byte is consumed, so the next byte is decoded afresh.
        if ((b & 0xC0) != 0x80) {
            length = 0;
            break;
        }
        value = value << 6 | (b & 0x3F);
    }
    const bool overlong =
        (length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF));
    // U+FFFD classifies as a separator, so an invalid byte splits terms instead of joining them.
    if (length == 0 || overlong || (value >= 0xD800 && value <= 0xDFFF)) {
        *c = 0xFFFD;
        return 1;
    }
    *c = value;
    return length;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool endsSentence(const QString &text, qsizetype i)
{
    static const QString marks = QStringLiteral("。！？!?；;…\n\r");
    const QChar c = text.at(i);
    if (marks.contains(c)) return true;
    // A full stop ends a sentence only at the end of the text or before a blank, so "3.5" and
    // "a.b" stay whole.
    return c == u'.' && (i + 1 == text.size() || text.at(i + 1).isSpace());
}

// Where a typed word first occurs as typed, or else one of its letter-and-digit pieces
// (a word such as "a-b" is found by its pieces, as the index finds it).
qsizetype firstPlace(const QString &text, const QString &word, qsizetype *length)
{
    static const QRegularExpression nonWord(QStringLiteral("[^\\p{L}\\p{N}]+"));
    QStringList candidates{word};
    // The pieces are tried in the order they were typed, and the first piece found wins, not the
    // earliest one in the text. For "a-b", the search tries "a-b", then "a", then "b".
    candidates += word.split(nonWord, Qt::SkipEmptyParts);
    for (const QString &candidate : candidates) {
        const qsizetype at = text.indexOf(candidate, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            *length = candidate.size();
            return at;
        }
    }
    return -1;
}

} // namespace

int tokenizeNoteText(std::string_view text, NoteTokenMode mode, const NoteTokenSink &sink)
{
    std::vector<Unit> units;
    units.reserve(text.size() / 2);
    // lastTerm is the index of the last letter, digit or CJK unit, so query mode can tell which
    // run ends the text's terms.
    int lastTerm = -1;
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        const int length = decode(text, i, &c);
        const Kind kind = kindOf(c);
        if (kind != Kind::Separator) lastTerm = int(units.size());
        units.push_back({c, int(i), int(i) + length, kind});
        i += size_t(length);
    }
    std::string word;
    const int count = int(units.size());
    for (int i = 0; i < count;) {
        const Kind kind = units[size_t(i)].kind;
        int j = i;
        // A run is a maximal stretch of units of one kind. Separator runs produce no term.
        while (j < count && units[size_t(j)].kind == kind)
            ++j;
        if (kind == Kind::Word) {
            word.clear();
            for (int k = i; k < j; ++k)
                appendUtf8(word, fold(units[size_t(k)].c));
            if (int rc = sink(word, units[size_t(i)].start, units[size_t(j - 1)].end, false)) return rc;
        } else if (kind == Kind::Cjk) {
            // In query mode, only the run that holds the text's last term ends in a prefix; a CJK
            // run followed by a word keeps its final single character.
            const bool last = mode == NoteTokenMode::Query && j - 1 == lastTerm;
            for (int k = i; k < j; ++k) {
                const int start = units[size_t(k)].start;
                // A pair runs from this character through the next one; the last character of a
                // run gets only its own bytes. For two three-byte characters at byte 0, the pair
                // is bytes 0–6 and the single is bytes 3–6.
                const int end = units[size_t(k + 1 < j ? k + 1 : k)].end;
                // In a query of two characters, only the pair is searched, since the trailing
                // single would be found by the pair anyway. A query of one character keeps it,
                // flagged as a prefix.
                if (k + 1 == j && last && j - i >= 2) break; // the pair before covers it
                const bool prefix = k + 1 == j && last;
                // CJK terms are the raw input bytes and are not folded.
                if (int rc = sink(text.substr(size_t(start), size_t(end - start)), start, end, prefix))
                    return rc;
            }
        }
        i = j;
    }
    return 0;
}

QString noteTextMatchExpression(const QString &typed)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList phrases;
    for (const QString &word : typed.split(blanks, Qt::SkipEmptyParts)) {
        const QByteArray utf8 = word.toUtf8();
        int terms = 0;
        bool prefix = false;
        tokenizeNoteText(std::string_view(utf8.constData(), size_t(utf8.size())), NoteTokenMode::Query,
                         [&](std::string_view, int, int, bool isPrefix) {
                             ++terms;
                             prefix = isPrefix;
                             return 0;
                         });
        // A word with no term (punctuation only) is dropped, so input that is all punctuation
        // gives an empty expression.
        if (terms == 0) continue;
        QString phrase = word;
        // Doubling the quotes keeps them inside the FTS5 string, so the phrase is always a quoted
        // literal. For example, a"b and one CJK character give "a""b" AND "<c>" *.
        phrase.replace(u'"', QStringLiteral("\"\""));
        // The phrase holds the word as typed, and FTS5 cuts it again with the same tokenizer in
        // query mode. The " *" is added when that cut ended in a prefix term.
        phrases << u'"' + phrase + u'"' + (prefix ? QStringLiteral(" *") : QString());
    }
    return phrases.join(QStringLiteral(" AND "));
}

QString matchingSentence(const QString &text, const QString &typed, int width)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    qsizetype at = -1, length = 0;
    for (const QString &word : typed.split(blanks, Qt::SkipEmptyParts)) {
        qsizetype wordLength = 0;
        const qsizetype place = firstPlace(text, word, &wordLength);
        if (place >= 0 && (at < 0 || place < at)) {
            at = place;
            length = wordLength;
        }
    }
    // When no word is found, the text's first sentence is shown, with length 0.
    if (at < 0) at = 0;
    qsizetype begin = at;
    while (begin > 0 && !endsSentence(text, begin - 1))
        --begin;
    qsizetype end = at + length;
    while (end < text.size() && !endsSentence(text, end))
        ++end;
    // The end mark is included; the start stays just after the previous sentence's mark.
    if (end < text.size()) ++end; // with its full stop
    qsizetype from = begin, to = end;
    if (to - from > width) {
        // The cut keeps the match about a third of the way in. With width 60, a sentence from 0 to
        // 200 and a match at 100, from is 80 and to is 140, and "…" goes on both sides.
        from = std::max(begin, at - width / 3);
        to = std::min(end, from + width);
        // When the sentence end caps `to`, this pulls `from` back so the window still spans up to
        // `width` characters.
        from = std::max(begin, to - width);
    }
    // simplified() collapses newlines and runs of blanks, so the result is one line.
    QString sentence = text.mid(from, to - from).simplified();
    if (from > begin) sentence.prepend(u'…');
    if (to < end) sentence.append(u'…');
    return sentence;
}

} // namespace tessarin
