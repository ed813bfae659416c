/*
 * Reads an RTF byte stream into a QTextDocument in a single pass, keeping a stack of group states.
 * parse splits the bytes into control words, control symbols and text bytes, and the current
 * destination routes each one to the body, the font, colour or list tables, a picture, or the old
 * numbering group. Body bytes collect in m_bytes and are decoded into m_text with the code page of
 * the current font. flushText inserts that text with the group's character format whenever the
 * format, the group or the structure is about to change. Paragraph formats are applied when a
 * paragraph ends, and tables and lists are built only as content arrives. Problems are gathered in
 * m_damage and reported once at the end, while whatever was read stays in the document.
 */
#include "notebook/RtfReader.h"

#include "notebook/CodePage.h"
#include "notebook/RtfFormat.h"
#include "notebook/RtfKeywords.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace tessarin
{

namespace
{

// Limits that keep hostile input from costing more than its size: groups nested beyond
// kMaxDepth are read as part of the group at that depth, and table cells beyond kMaxTableCells (or columns
// beyond kMaxColumns) continue as plain rows of tab-separated text.
constexpr int kMaxDepth = 256;
// Further \cellx values are dropped, and further cells of a row land in its last column.
constexpr int kMaxColumns = 63;
constexpr int kMaxTableCells = 50000;
constexpr int kMaxUnicodeSkip = 64;
// Control words are copied only up to one letter past this length.
constexpr int kMaxWordLength = 32;

// Where the text and control words of the current group go; Skip drops everything until the group
// that chose it closes.
enum class Dest { Text, Skip, FontTable, ColorTable, ListTable, ListOverrideTable, Picture, Pn };

// Which script the associated properties (\af, \afs, \ab ...) and \f go to: \dbch routes
// fonts to East Asian text, \hich and right-to-left runs to complex scripts (not kept).
enum class RunType { Loch, Hich, Dbch };

// Character properties of a group, copied on an opening brace and restored on the closing one;
// halfPoints 24 is 12 point.
struct CharState {
    int font = -1;
    int eastAsianFont = -1;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int foreground = 0; // colour table index; 0 is automatic
    int background = 0;
    QTextCharFormat::VerticalAlignment valign = QTextCharFormat::AlignNormal;
    RunType run = RunType::Loch;
    bool rightToLeft = false;
};

// Paragraph properties; lengths stay in twips until blockFormat converts them.
struct ParState {
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0, right = 0, first = 0, before = 0, after = 0; // twips
    bool inTable = false;
    int listOverride = 0; // \ls
    int level = 0;        // \ilvl
    // Style set inside a \pn group; closeGroup passes it outward when that group closes.
    QTextListFormat::Style pnStyle = QTextListFormat::ListStyleUndefined;
};

// One entry of the group stack: the destination, its ownership, and the character and paragraph
// properties in force.
struct State {
    Dest dest = Dest::Text;
    bool ownsDest = false; // the group that named the destination
    CharState chr;
    ParState par;
    int unicodeSkip = 1;
};

// A font table entry: its decoded name and the code page used for text bytes in that font.
struct Font {
    QString name;
    int codePage = CodePage::WesternEuropean;
};

// A picture being read; its bytes come as hex digits or, through \bin, as raw bytes, and the raw
// bytes win when both are present.
struct Picture {
    enum Kind { Unsupported, Png, Jpeg } kind = Unsupported;
    QByteArray hex;
    QByteArray binary;
    int goalWidth = 0, goalHeight = 0; // twips
    // Scales are in percent.
    int scaleX = 100, scaleY = 100;
};

using Kw = RtfKeyword;

// Maps a \levelnfc value from the list table to a list style; values not listed here, 0 among
// them, number decimally, and 255 makes no list.
QTextListFormat::Style listStyleOfNfc(int nfc)
{
    switch (nfc) {
    case 23:
        return QTextListFormat::ListDisc;
    case 1:
        return QTextListFormat::ListUpperRoman;
    case 2:
        return QTextListFormat::ListLowerRoman;
    case 3:
        return QTextListFormat::ListUpperAlpha;
    case 4:
        return QTextListFormat::ListLowerAlpha;
    case 255:
        return QTextListFormat::ListStyleUndefined; // no number
    default:
        return QTextListFormat::ListDecimal;
    }
}

// Characters that would change the document's structure if inserted as text.
bool isStructural(char16_t c)
{
    // flushText drops these: control characters other than tab, the paragraph separator, the byte
    // order mark and the other listed code points. Breaks therefore come only from \par, \line and
    // the table words.
    return (c < 0x20 && c != u'\t') || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC ||
           c == 0xFEFF;
}

// East Asian text takes the font named for double-byte runs.
bool isEastAsian(char16_t c)
{
    // Everything from U+2E80 upward counts as East Asian except the private use area below U+F900;
    // this chooses the font per character when a group names a separate East Asian font.
    return c >= 0x2E80 && !(c >= 0xE000 && c < 0xF900);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Parses one input into one document; readRtf constructs it and runs it once. It holds a reference
// to the input, which must outlive it.
class RtfParser
{
public:
    RtfParser(const QByteArray &in, QTextDocument *doc) : m_in(in), m_doc(doc), m_cursor(doc) {}

    // Trailing blanks are located first so that closeGroup can tell the final closing brace from a
    // stray one. Parsing starts at the first brace, and the whole insertion is a single edit
    // block.
    Status run()
    {
        m_lastNonBlank = m_in.size() - 1;
        while (m_lastNonBlank >= 0 && (uchar(m_in[m_lastNonBlank]) <= ' '))
            --m_lastNonBlank;
        m_pos = m_in.indexOf('{');
        m_cursor.beginEditBlock();
        parse();
        finish();
        m_cursor.endEditBlock();
        if (m_damage.isEmpty()) return {};
        // A problem that occurs repeatedly, such as several unreadable pictures, is reported only
        // once.
        m_damage.removeDuplicates();
        return Status::error(QStringLiteral("The rich text is damaged (%1); the readable part is kept.")
                                 .arg(m_damage.join(QStringLiteral("; "))));
    }

private:
    // ---- tokens ----

    void parse()
    {
        // Bare line breaks are not text in RTF and are dropped. Parsing stops early only when
        // closeGroup reports the end of the outermost group.
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos++];
            switch (c) {
            case '{':
                openGroup();
                break;
            case '}':
                if (!closeGroup()) return;
                break;
            case '\\':
                controlSequence();
                break;
            case '\r':
            case '\n':
                break;
            default:
                textByte(c);
                break;
            }
        }
    }

    void controlSequence()
    {
        // A backslash at the very end of the input is ignored. A backslash followed by a
        // non-letter is a one-character control symbol.
        if (m_pos >= m_in.size()) return;
        const char c = m_in[m_pos];
        if (!isLetter(c)) {
            ++m_pos;
            controlSymbol(c);
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_in.size() && isLetter(m_in[m_pos]))
            ++m_pos;
        // The copy stays bounded however long the run of letters is.
        const QByteArray word = m_in.mid(start, std::min<qsizetype>(m_pos - start, kMaxWordLength + 1));
        bool hasParam = false;
        bool negative = false;
        qint64 param = 0;
        if (m_pos < m_in.size() && m_in[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_in.size() && m_in[m_pos] >= '0' && m_in[m_pos] <= '9') {
            hasParam = true;
            // The parameter saturates at 1000000000 so that long digit runs cannot overflow;
            // \fs99999999999 reads as 1000000000 and is then clamped by its handler.
            param = std::min<qint64>(param * 10 + (m_in[m_pos] - '0'), 1000000000);
            ++m_pos;
        }
        // A single space after a control word is its delimiter and belongs to no text.
        if (m_pos < m_in.size() && m_in[m_pos] == ' ') ++m_pos;
        // A lone minus with no digits gives the value 0 and no parameter.
        const int value = int(negative ? -param : param);
        const Kw kw = rtfKeyword(word);
        // \bin is handled before the Unicode fallback check, so its raw bytes are always consumed
        // and never parsed as RTF.
        if (kw == Kw::Bin) {
            binary(hasParam ? value : 0);
            return;
        }
        if (skipUnicodeFallback()) return;
        // \* applies only to the control word right after it; any other word clears it.
        const bool starred = m_starred;
        m_starred = false;
        controlWord(kw, hasParam, value, starred);
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    void controlSymbol(char c)
    {
        switch (c) {
        case '*':
            m_starred = true;
            return;
        // \'hh passes one byte to the text path, which decodes it later with the code page of the
        // current font. Without two hex digits, the symbol and up to two bytes after it are
        // dropped.
        case '\'': {
            if (m_pos + 1 < m_in.size() && isHexDigit(m_in[m_pos]) && isHexDigit(m_in[m_pos + 1])) {
                const char byte = char(QByteArray::fromHex(m_in.mid(m_pos, 2)).at(0));
                m_pos += 2;
                textByte(byte);
            } else {
                m_pos = std::min(m_pos + 2, m_in.size());
            }
            return;
        }
        // Escaped backslashes and braces are literal text bytes.
        case '\\':
        case '{':
        case '}':
            textByte(c);
            return;
        case '\r':
        case '\n':
            if (!skipUnicodeFallback() && m_state.dest == Dest::Text) paragraphEnd();
            return;
        case '~':
            character(u'\u00A0');
            return;
        case '_':
            character(u'\u2011');
            return;
        default:
            (void)skipUnicodeFallback(); // nothing to emit: a missing fallback is no fault here
            return;                      // \- optional hyphen, \| \: index marks
        }
    }

    // \binN: N raw bytes that belong to a picture, or are skipped.
    void binary(int count)
    {
        // A zero or negative count reads nothing. A count larger than what is left takes only the
        // remaining bytes and records the damage.
        if (count <= 0) return;
        const qsizetype available = std::min<qsizetype>(count, m_in.size() - m_pos);
        if (available < count) m_damage << QStringLiteral("binary data is cut off");
        // Outside a picture the bytes are skipped, so binary data never reaches the text path.
        if (m_state.dest == Dest::Picture) m_picture.binary.append(m_in.constData() + m_pos, available);
        m_pos += available;
    }

    // A character of the fallback that follows \uN: counted and dropped.
    bool skipUnicodeFallback()
    {
        if (m_skip <= 0) return false;
        --m_skip;
        return true;
    }

    // ---- groups ----

    void openGroup()
    {
        m_skip = 0;
        // Past kMaxDepth only a counter tracks the extra braces and no state is pushed, so the
        // deepest real group keeps receiving the content; the damage is noted once.
        if (m_excessDepth > 0 || int(m_stack.size()) >= kMaxDepth) {
            if (m_excessDepth++ == 0) m_damage << QStringLiteral("groups are nested too deeply");
            return;
        }
        // Text gathered so far is inserted with the outer group's format before the new group can
        // change it.
        flushText();
        m_stack.push_back(m_state);
        // The child inherits the destination but not its ownership, so only the group that named a
        // table or picture finishes it on close.
        m_state.ownsDest = false;
    }

    // False when the outermost group has closed and nothing but blanks follows it.
    bool closeGroup()
    {
        m_skip = 0;
        // Closing braces first cancel the uncounted groups opened past kMaxDepth.
        if (m_excessDepth > 0) {
            --m_excessDepth;
            return true;
        }
        if (m_stack.empty()) {
            // With an empty stack this brace closes the outermost group. m_pos is already past the
            // brace, so m_pos > m_lastNonBlank means only blanks follow and parsing ends;
            // otherwise the brace is stray, is noted and is ignored.
            if (m_pos > m_lastNonBlank) return false;
            m_damage << QStringLiteral("the braces do not balance");
            return true;
        }
        // Order matters here: the text is flushed and the destination finished while the closing
        // group's state is still current, and only then is the parent's state restored.
        flushText();
        endDestination();
        const State closed = m_state;
        m_state = m_stack.back();
        m_stack.pop_back();
        // A \pn group's style is the only property that leaves its group, because it numbers the
        // paragraph the group sits in.
        if (closed.ownsDest && closed.dest == Dest::Pn) m_state.par.pnStyle = closed.par.pnStyle;
        return true;
    }

    void endDestination()
    {
        // Only the group that named the destination finishes it; a group nested inside a font
        // entry or a picture does not.
        if (!m_state.ownsDest) return;
        if (m_state.dest == Dest::FontTable) finishFont();
        if (m_state.dest == Dest::Picture) finishPicture();
    }

    void setDest(Dest dest)
    {
        m_state.dest = dest;
        m_state.ownsDest = true;
    }

    // ---- control words ----

    void controlWord(Kw kw, bool hasParam, int value, bool starred)
    {
        // Inside a skipped destination every word is ignored, destination words included, until
        // the group that chose Skip closes.
        if (m_state.dest == Dest::Skip) return;
        // Toggle words without a parameter mean on: \b sets bold and \b0 clears it.
        const int flag = hasParam ? value : 1;
        const bool inBody = m_state.dest == Dest::Text;
        switch (kw) {
        // A destination opens only in the body; anywhere else it is skipped whole.
        case Kw::FontTable:
            setDest(inBody ? Dest::FontTable : Dest::Skip);
            // A font entry starts only at \f, so bytes before the first one are not part of a
            // name.
            m_fontNumber = -1;
            return;
        case Kw::ColorTable:
            setDest(inBody ? Dest::ColorTable : Dest::Skip);
            return;
        case Kw::ListTable:
            setDest(inBody ? Dest::ListTable : Dest::Skip);
            return;
        case Kw::ListOverrideTable:
            setDest(inBody ? Dest::ListOverrideTable : Dest::Skip);
            return;
        case Kw::Pict:
            setDest(inBody ? Dest::Picture : Dest::Skip);
            // Each \pict starts from a fresh Picture; finishPicture clears it again.
            m_picture = Picture();
            return;
        case Kw::Pn:
            setDest(inBody ? Dest::Pn : Dest::Skip);
            // A \pn group numbers decimally until a level or style word inside it says otherwise.
            m_state.par.pnStyle = QTextListFormat::ListDecimal;
            return;
        case Kw::ShpPict:
            // \shppict is neither skipped nor a destination, so a \pict inside it is read even
            // when the word is starred.
            return;
        case Kw::SkipDest:
            setDest(Dest::Skip);
            return;
        case Kw::Ansicpg:
            // The document code page decodes text in fonts without a table entry and, through
            // fontCodePage, font names.
            m_docCodePage = value;
            return;
        case Kw::Deff:
            m_defaultFont = value;
            // \deff also sets the font of a group that has none yet.
            if (m_state.chr.font < 0) m_state.chr.font = value;
            return;
        case Kw::Uc:
            m_state.unicodeSkip = std::clamp(value, 0, kMaxUnicodeSkip);
            return;
        case Kw::U:
            if (inBody) character(char16_t(value < 0 ? value + 65536 : value));
            if (m_state.dest == Dest::FontTable && m_fontNumber >= 0) {
                m_fontText += CodePage::decode(std::exchange(m_fontName, {}), fontCodePage());
                m_fontText += QChar(char16_t(value < 0 ? value + 65536 : value));
            }
            // The next unicodeSkip characters are fallback and are dropped; text bytes, control
            // words and control symbols all count.
            m_skip = m_state.unicodeSkip;
            return;
        default:
            break;
        }
        if (starred) {
            // An ignorable destination this reader does not know.
            setDest(Dest::Skip);
            return;
        }
        switch (m_state.dest) {
        case Dest::Text:
            textControl(kw, hasParam, value, flag);
            return;
        case Dest::FontTable:
            fontTableControl(kw, value);
            return;
        case Dest::ColorTable:
            colorTableControl(kw, value);
            return;
        case Dest::ListTable:
            listTableControl(kw, value);
            return;
        case Dest::ListOverrideTable:
            // \listid names the list, and each \ls after it maps that override number to it;
            // listStyle follows this map.
            if (kw == Kw::ListId) m_overrideList = value;
            if (kw == Kw::Ls) m_overrides.insert(value, m_overrideList);
            return;
        case Dest::Picture:
            pictureControl(kw, value);
            return;
        case Dest::Pn:
            pnControl(kw);
            return;
        case Dest::Skip:
            return;
        }
    }

    void textControl(Kw kw, bool hasParam, int value, int flag)
    {
        CharState &chr = m_state.chr;
        ParState &par = m_state.par;
        // Right-to-left and \hich runs are complex scripts: font, size, bold and italic set in
        // them are dropped, so the values for other runs stay as they were.
        const bool complex = chr.rightToLeft || chr.run == RunType::Hich;
        switch (kw) {
        // Words that only add a character are handled before the flush, because they do not change
        // the format of the text gathered so far.
        case Kw::Par:
            paragraphEnd();
            return;
        case Kw::Line:
            character(u'\u2028');
            return;
        case Kw::Tab:
            character(u'\t');
            return;
        case Kw::Cell:
            cellEnd();
            return;
        case Kw::Row:
            rowEnd();
            return;
        // Nested table cells and rows do not become tables; they turn into tabs and line breaks in
        // the outer cell.
        case Kw::NestCell:
            character(u'\t');
            return;
        case Kw::NestRow:
            character(u'\u2028');
            return;
        case Kw::EmDash:
            character(u'\u2014');
            return;
        case Kw::EnDash:
            character(u'\u2013');
            return;
        case Kw::Bullet:
            character(u'\u2022');
            return;
        case Kw::LQuote:
            character(u'\u2018');
            return;
        case Kw::RQuote:
            character(u'\u2019');
            return;
        case Kw::LDblQuote:
            character(u'\u201C');
            return;
        case Kw::RDblQuote:
            character(u'\u201D');
            return;
        case Kw::EmSpace:
            character(u'\u2003');
            return;
        case Kw::EnSpace:
            character(u'\u2002');
            return;
        default:
            break;
        }
        // Every other word may change the format, so the gathered text is inserted first with the
        // format it was written in.
        flushText();
        switch (kw) {
        case Kw::Plain: {
            // \plain resets to the defaults but keeps the run type and direction, which are not
            // character formatting; the font becomes the \deff font.
            const CharState old = chr;
            chr = CharState();
            chr.font = m_defaultFont;
            chr.run = old.run;
            chr.rightToLeft = old.rightToLeft;
            return;
        }
        case Kw::F:
        case Kw::Af:
            // In a \dbch run, \f and \af set the East Asian font; in other runs that are not
            // complex they set the main font.
            if (chr.run == RunType::Dbch)
                chr.eastAsianFont = value;
            else if (!complex)
                chr.font = value;
            return;
        case Kw::Fs:
        case Kw::Afs:
            // The size is in half points, clamped to 2..3276, which is 1 to 1638 points; \fs
            // without a parameter keeps the current size.
            if (!complex && hasParam) chr.halfPoints = std::clamp(value, 2, 3276);
            return;
        case Kw::B:
        case Kw::Ab:
            if (!complex) chr.bold = flag != 0;
            return;
        case Kw::I:
        case Kw::Ai:
            if (!complex) chr.italic = flag != 0;
            return;
        case Kw::Ul:
            chr.underline = flag != 0;
            return;
        case Kw::UlNone:
            chr.underline = false;
            return;
        case Kw::Strike:
            chr.strike = flag != 0;
            return;
        case Kw::Cf:
            // Colour indices are looked up only in charFormat, so an index past the end of the
            // table simply gives no colour.
            chr.foreground = value;
            return;
        case Kw::Cb:
            chr.background = value;
            return;
        case Kw::Super:
            chr.valign = QTextCharFormat::AlignSuperScript;
            return;
        case Kw::Sub:
            chr.valign = QTextCharFormat::AlignSubScript;
            return;
        case Kw::NoSuperSub:
            chr.valign = QTextCharFormat::AlignNormal;
            return;
        case Kw::Up:
        case Kw::Dn:
            if (!hasParam || value != 0)
                chr.valign =
                    kw == Kw::Up ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript;
            else
                chr.valign = QTextCharFormat::AlignNormal;
            return;
        case Kw::Loch:
            chr.run = RunType::Loch;
            return;
        case Kw::Hich:
            chr.run = RunType::Hich;
            return;
        case Kw::Dbch:
            chr.run = RunType::Dbch;
            return;
        case Kw::Rtlch:
            chr.rightToLeft = true;
            return;
        case Kw::Ltrch:
            chr.rightToLeft = false;
            return;
        case Kw::Pard:
            // \pard resets every paragraph property, including table membership and list, so each
            // table paragraph must repeat \intbl.
            par = ParState();
            return;
        case Kw::Ql:
            par.align = Qt::AlignLeft;
            return;
        case Kw::Qc:
            par.align = Qt::AlignHCenter;
            return;
        case Kw::Qr:
            par.align = Qt::AlignRight;
            return;
        case Kw::Qj:
            par.align = Qt::AlignJustify;
            return;
        case Kw::Li:
            par.left = value;
            return;
        case Kw::Ri:
            par.right = value;
            return;
        case Kw::Fi:
            par.first = value;
            return;
        case Kw::Sb:
            par.before = value;
            return;
        case Kw::Sa:
            par.after = value;
            return;
        case Kw::Intbl:
            par.inTable = true;
            return;
        case Kw::Itap:
            // Any \itap depth above 0 counts as inside a table, and 0 leaves it.
            par.inTable = value > 0;
            return;
        case Kw::Ls:
            par.listOverride = value;
            return;
        case Kw::Ilvl:
            // Levels are clamped to 0..8, so the list indent set by formatBlock runs from 1 to 9.
            par.level = std::clamp(value, 0, 8);
            return;
        case Kw::Trowd:
            // The \cellx right edges that follow \trowd give the column count and widths of the
            // next table created.
            m_cellx.clear();
            return;
        case Kw::Cellx:
            if (m_cellx.size() < kMaxColumns) m_cellx.append(value);
            return;
        default:
            return;
        }
    }

    void fontTableControl(Kw kw, int value)
    {
        // A new \f ends the previous entry even without its semicolon, and the charset goes back
        // to 1 until \fcharset sets another.
        if (kw == Kw::F) {
            finishFont();
            m_fontText.clear();
            m_fontName.clear();
            m_fontNumber = value;
            m_fontCharset = 1;
        } else if (kw == Kw::Fcharset) {
            m_fontCharset = value;
        }
    }

    int fontCodePage() const { return CodePage::ofCharset(m_fontCharset, m_docCodePage); }

    void finishFont()
    {
        if (m_fontNumber < 0) return;
        m_fontText += CodePage::decode(m_fontName, fontCodePage());
        m_fonts.insert(m_fontNumber, {m_fontText.trimmed(), fontCodePage()});
        m_fontNumber = -1;
        m_fontName.clear();
        m_fontText.clear();
    }

    void colorTableControl(Kw kw, int value)
    {
        // Components are clamped to 0..255. An entry with none of them is stored as an invalid
        // colour, which charFormat does not apply.
        const int v = std::clamp(value, 0, 255);
        if (kw == Kw::Red) m_color.setRed(v);
        if (kw == Kw::Green) m_color.setGreen(v);
        if (kw == Kw::Blue) m_color.setBlue(v);
        if (kw == Kw::Red || kw == Kw::Green || kw == Kw::Blue) m_colorSet = true;
    }

    void listTableControl(Kw kw, int value)
    {
        // \list starts a list, and each \listlevel adds a level with format 0 until \levelnfc sets
        // it. \listid stores the levels gathered so far under that id.
        switch (kw) {
        case Kw::List:
            m_listLevels.clear();
            return;
        case Kw::ListLevel:
            m_listLevels.append(0);
            return;
        case Kw::LevelNfc:
            if (!m_listLevels.isEmpty()) m_listLevels.last() = value;
            return;
        case Kw::ListId:
            m_lists.insert(value, m_listLevels);
            return;
        default:
            return;
        }
    }

    void pictureControl(Kw kw, int value)
    {
        switch (kw) {
        // Only PNG and JPEG are kept; a picture with neither word stays Unsupported and is dropped
        // when its group closes.
        case Kw::PngBlip:
            m_picture.kind = Picture::Png;
            return;
        case Kw::JpegBlip:
            m_picture.kind = Picture::Jpeg;
            return;
        case Kw::PicWGoal:
            m_picture.goalWidth = value;
            return;
        case Kw::PicHGoal:
            m_picture.goalHeight = value;
            return;
        case Kw::PicScaleX:
            m_picture.scaleX = value;
            return;
        case Kw::PicScaleY:
            m_picture.scaleY = value;
            return;
        default:
            return;
        }
    }

    void pnControl(Kw kw)
    {
        // The style lives in the \pn group's paragraph state, and closeGroup hands it to the
        // enclosing group.
        QTextListFormat::Style &style = m_state.par.pnStyle;
        switch (kw) {
        case Kw::PnLvlBlt:
            style = QTextListFormat::ListDisc;
            return;
        // \pnlvlcont continues a list without a number, so it makes no list item.
        case Kw::PnLvlCont:
            style = QTextListFormat::ListStyleUndefined;
            return;
        case Kw::PnLvlBody:
        case Kw::PnDec:
            style = QTextListFormat::ListDecimal;
            return;
        case Kw::PnUcLtr:
            style = QTextListFormat::ListUpperAlpha;
            return;
        case Kw::PnLcLtr:
            style = QTextListFormat::ListLowerAlpha;
            return;
        case Kw::PnUcRm:
            style = QTextListFormat::ListUpperRoman;
            return;
        case Kw::PnLcRm:
            style = QTextListFormat::ListLowerRoman;
            return;
        default:
            return;
        }
    }

    // ---- text ----

    void textByte(char c)
    {
        if (skipUnicodeFallback()) return;
        switch (m_state.dest) {
        case Dest::Text: {
            // When the code page changes, bytes already gathered are decoded with the old page, so
            // runs in different fonts are each decoded with their own.
            const int codePage = currentCodePage();
            if (codePage != m_bytesCodePage) decodeBytes();
            m_bytesCodePage = codePage;
            m_bytes.append(c);
            return;
        }
        case Dest::FontTable:
            // In the font table, ';' ends an entry, and name bytes are kept only after \f has
            // opened one.
            if (c == ';')
                finishFont();
            else if (m_fontNumber >= 0)
                m_fontName.append(c);
            return;
        case Dest::ColorTable:
            // Each ';' closes a colour entry, so an entry's index in m_colors is its position in
            // the table, counting from 0.
            if (c == ';') {
                m_colors.append(m_colorSet ? m_color : QColor());
                m_color = QColor(0, 0, 0);
                m_colorSet = false;
            }
            return;
        case Dest::Picture:
            // Hex picture data may contain line breaks and spaces; only the hex digits are kept.
            if (isHexDigit(c)) m_picture.hex.append(c);
            return;
        default:
            return;
        }
    }

    void character(char16_t c)
    {
        // Characters outside the body are dropped. Pending bytes are decoded first so that the
        // character follows them.
        if (m_state.dest != Dest::Text) return;
        decodeBytes();
        m_text.append(QChar(c));
    }

    int currentCodePage() const
    {
        const CharState &chr = m_state.chr;
        // Text in a \dbch run is decoded with the East Asian font when one is set. A font with no
        // table entry falls back to the document code page.
        const int font = chr.run == RunType::Dbch && chr.eastAsianFont >= 0 ? chr.eastAsianFont : chr.font;
        const auto it = m_fonts.constFind(font);
        return it != m_fonts.constEnd() ? it->codePage : m_docCodePage;
    }

    void decodeBytes()
    {
        if (m_bytes.isEmpty()) return;
        m_text += CodePage::decode(m_bytes, m_bytesCodePage);
        m_bytes.clear();
    }

    // An unknown font number gives an empty name, which charFormat leaves unset.
    QString fontName(int font) const { return m_fonts.value(font).name; }

    QTextCharFormat charFormat(const CharState &chr, bool eastAsian) const
    {
        QTextCharFormat format;
        const QString family = fontName(eastAsian && chr.eastAsianFont >= 0 ? chr.eastAsianFont : chr.font);
        if (!family.isEmpty()) format.setFontFamilies(QStringList{family});
        // Half points to points: the default 24 becomes 12 point.
        format.setFontPointSize(chr.halfPoints / 2.0);
        format.setFontWeight(chr.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(chr.italic);
        format.setFontUnderline(chr.underline);
        format.setFontStrikeOut(chr.strike);
        format.setVerticalAlignment(chr.valign);
        // Index 0 and invalid entries leave the colour unset, so the text takes the document's
        // default colour.
        if (const QColor c = m_colors.value(chr.foreground); chr.foreground > 0 && c.isValid())
            format.setForeground(c);
        if (const QColor c = m_colors.value(chr.background); chr.background > 0 && c.isValid())
            format.setBackground(c);
        return format;
    }

    // Inserts the text gathered since the last change of format.
    void flushText()
    {
        // Runs before any change of format, group or structure.
        decodeBytes();
        if (m_text.isEmpty()) return;
        QString text;
        text.reserve(m_text.size());
        // Structural characters are filtered out here, so decoded bytes cannot split blocks or
        // insert objects.
        for (const QChar c : std::as_const(m_text))
            if (!isStructural(c.unicode())) text.append(c);
        m_text.clear();
        if (text.isEmpty()) return;
        // A pending block or table cell is entered only now that content exists.
        startBlock();
        const CharState &chr = m_state.chr;
        // Text is split only when an East Asian font is set and names a different family from the
        // main font.
        const bool split = chr.eastAsianFont >= 0 && fontName(chr.eastAsianFont) != fontName(chr.font);
        if (!split) {
            m_cursor.insertText(text, charFormat(chr, false));
            return;
        }
        // Runs alternate by isEastAsian: for "ab中文", "ab" goes in with the main font and "中文" with
        // the East Asian font.
        qsizetype start = 0;
        while (start < text.size()) {
            const bool eastAsian = isEastAsian(text[start].unicode());
            qsizetype end = start + 1;
            while (end < text.size() && isEastAsian(text[end].unicode()) == eastAsian)
                ++end;
            m_cursor.insertText(text.mid(start, end - start), charFormat(chr, eastAsian));
            start = end;
        }
    }

    void finishPicture()
    {
        // m_picture is cleared at once, so a failed or unsupported picture leaves nothing behind.
        const Picture picture = std::exchange(m_picture, Picture());
        if (picture.kind == Picture::Unsupported) return; // metafiles and bitmaps: left out
        // Raw \bin bytes take precedence; the hex digits are converted only when no raw bytes
        // came.
        const QByteArray bytes = picture.binary.isEmpty() ? QByteArray::fromHex(picture.hex) : picture.binary;
        QImage image;
        // A picture of a supported kind that QImage cannot decode counts as damage, and nothing is
        // inserted for it.
        if (!image.loadFromData(bytes, picture.kind == Picture::Png ? "PNG" : "JPEG")) {
            m_damage << QStringLiteral("a picture cannot be read");
            return;
        }
        // The picture is inserted into the text around the \pict group.
        const State inner = m_state;
        m_state = m_stack.back();
        startBlock();
        // Each picture gets its own resource name, counted within this parse, and the decoded
        // image is added to the document under that name.
        const QString name = QStringLiteral("rtfimage:%1").arg(++m_images);
        m_doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat format;
        format.setName(name);
        // The encoded bytes travel with the format so that the writer can store the picture
        // unchanged.
        format.setProperty(RtfFormat::PictureBytes, bytes);
        // A goal size in twips, scaled by percent, becomes pixels: goal 2880 at scale 50 gives
        // 2880 * 50 / 100 / 15 = 96. Without a goal the image's own pixel size is used, and scales
        // are clamped to 1..1000.
        const auto size = [](int goal, int scale, int natural) {
            return goal > 0 ? goal * std::clamp(scale, 1, 1000) / 100.0 / RtfFormat::TwipsPerPixel : natural;
        };
        format.setWidth(size(picture.goalWidth, picture.scaleX, image.width()));
        format.setHeight(size(picture.goalHeight, picture.scaleY, image.height()));
        m_cursor.insertImage(format);
        m_state = inner;
    }

    // ---- paragraphs, lists and tables ----

    QTextBlockFormat blockFormat(const ParState &par) const
    {
        QTextBlockFormat format;
        format.setAlignment(par.align);
        const bool listed = listStyle(par) != QTextListFormat::ListStyleUndefined;
        // Lists bring their own indent.
        if (!listed) {
            // Twips become whole pixels by integer division, so \li720 gives 48. Negative margins
            // are clamped to 0, while the first-line indent may stay negative.
            format.setLeftMargin(std::max(0, par.left) / RtfFormat::TwipsPerPixel);
            format.setTextIndent(par.first / RtfFormat::TwipsPerPixel);
        }
        format.setRightMargin(std::max(0, par.right) / RtfFormat::TwipsPerPixel);
        format.setTopMargin(std::max(0, par.before) / RtfFormat::TwipsPerPixel);
        format.setBottomMargin(std::max(0, par.after) / RtfFormat::TwipsPerPixel);
        return format;
    }

    QTextListFormat::Style listStyle(const ParState &par) const
    {
        // A Word list follows \ls to its \listid and takes the format of the paragraph's level, or
        // of the last level when the list has fewer. An \ls with no known list shows as discs.
        if (par.listOverride > 0) {
            const QList<int> levels = m_lists.value(m_overrides.value(par.listOverride, -1));
            return levels.isEmpty() ? QTextListFormat::ListDisc
                                    : listStyleOfNfc(levels.value(par.level, levels.constLast()));
        }
        // Without \ls the \pn style applies, which is undefined for a paragraph outside any list.
        return par.pnStyle;
    }

    // Gives the current block the paragraph's format and its place in a list.
    void formatBlock(const ParState &par)
    {
        // Called when a paragraph ends, on the block that holds its text.
        m_cursor.setBlockFormat(blockFormat(par));
        const QTextListFormat::Style style = listStyle(par);
        if (style == QTextListFormat::ListStyleUndefined) return;
        // Word lists by their \ls number, older \pn numbering by its style (negative keys).
        const QPair<int, int> key(par.listOverride > 0 ? par.listOverride : -100 + int(style), par.level);
        // Paragraphs with the same key join one QTextList even when other paragraphs lie between
        // them, so numbering continues.
        if (QTextList *list = m_docLists.value(key)) {
            list->add(m_cursor.block());
            return;
        }
        QTextListFormat format;
        format.setStyle(style);
        // Level 0 gets indent 1, so each nested level indents further.
        format.setIndent(par.level + 1);
        m_docLists.insert(key, m_cursor.createList(format));
    }

    // \par ends the paragraph; the next one begins only when content comes, so that a
    // closing \par makes no empty paragraph and a table follows its paragraph directly.
    void paragraphEnd()
    {
        flushText();
        startBlock();
        formatBlock(m_state.par);
        m_blockPending = true;
    }

    void startBlock()
    {
        enterContent();
        if (!m_blockPending) return;
        // The new block starts with empty formats; formatBlock sets the paragraph's format when
        // the paragraph ends.
        m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        m_blockPending = false;
    }

    // Table paragraphs stop building tables once kMaxTableCells cells exist.
    bool wantsTable() const { return m_state.par.inTable && m_tableCells < kMaxTableCells; }

    // Before content lands: enter, move within or leave a table as the paragraph says.
    void enterContent()
    {
        if (!wantsTable()) {
            if (m_table) leaveTable();
            return;
        }
        // A table is created at the first content of an \intbl paragraph, with one row and one
        // column per \cellx (at least one). The table takes the place of the pending block, so no
        // empty paragraph comes before it.
        if (!m_table) {
            m_blockPending = false;
            const int columns = std::max<int>(1, int(m_cellx.size()));
            m_table = m_cursor.insertTable(1, columns, tableFormat(columns));
            m_tableCells += columns;
            m_row = m_col = m_cursorRow = m_cursorCol = 0;
            m_rowPending = false;
        }
        // A row ended by \row is appended only when content for the next row arrives, so a closing
        // \row leaves no empty row.
        if (m_rowPending) {
            m_table->appendRows(1);
            m_tableCells += m_table->columns();
            ++m_row;
            m_col = 0;
            m_rowPending = false;
        }
        // A row with more cells than columns widens the whole table, adding one cell per row, up
        // to kMaxColumns; past that, extra cells share the last column.
        if (m_col >= m_table->columns()) {
            if (m_table->columns() < kMaxColumns) {
                m_tableCells += m_table->rows();
                m_table->appendColumns(m_col + 1 - m_table->columns());
            } else {
                m_col = m_table->columns() - 1;
            }
        }
        // The cursor moves only when the target cell changes, so one cell's text continues in
        // place; a fresh cell already has its own block, so no insertBlock is pending.
        if (m_row != m_cursorRow || m_col != m_cursorCol) {
            m_blockPending = false;
            m_cursor = m_table->cellAt(m_row, m_col).lastCursorPosition();
            m_cursorRow = m_row;
            m_cursorCol = m_col;
        }
    }

    QTextTableFormat tableFormat(int columns) const
    {
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setCellPadding(2);
        format.setCellSpacing(0);
        QList<QTextLength> widths;
        int left = 0;
        // Widths come from successive right edges: \cellx1440\cellx2880 gives two columns of 96
        // pixels. An edge that does not advance still gives a width of one twip.
        for (int i = 0; i < columns && i < m_cellx.size(); ++i) {
            widths.append(QTextLength(QTextLength::FixedLength,
                                      std::max(1, m_cellx[i] - left) / double(RtfFormat::TwipsPerPixel)));
            left = m_cellx[i];
        }
        // Widths are set only when every column has an edge; otherwise the layout chooses them.
        if (widths.size() == columns) format.setColumnWidthConstraints(widths);
        return format;
    }

    void leaveTable()
    {
        // The block after the table becomes the cursor position. It is already an empty block, so
        // nothing is pending.
        m_cursor = m_table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_table = nullptr;
        m_blockPending = false;
    }

    void cellEnd()
    {
        // \cell implies a table paragraph even without \intbl.
        m_state.par.inTable = true;
        // Past the cell limit, a cell ends with a tab instead.
        if (!wantsTable()) {
            character(u'\t');
            return;
        }
        flushText();
        enterContent();
        // If \par already ended this cell's paragraph, it was formatted then.
        if (!m_blockPending) formatBlock(m_state.par); // else \par formatted it
        ++m_col;
    }

    void rowEnd()
    {
        // Rows of a table over the cell limit end as paragraphs, one line per row.
        if (m_state.par.inTable && !wantsTable()) {
            paragraphEnd();
            return;
        }
        flushText();
        // Outside a table, \row only flushes the text.
        if (m_table) {
            m_rowPending = true;
            m_col = 0;
        }
    }

    void finish()
    {
        // Groups left open are closed as if their braces were present, so open font entries and
        // pictures are still finished.
        if (!m_stack.empty()) m_damage << QStringLiteral("the file ends inside a group");
        while (!m_stack.empty())
            closeGroup();
        flushText();
        // A table still open at the end is left only if the final paragraph no longer belongs to
        // it.
        if (m_table && !wantsTable()) leaveTable();
        // The last paragraph has no \par to format it, so it is formatted here unless it is in a
        // table or was already formatted.
        if (!m_table && !m_blockPending) formatBlock(m_state.par);
    }

    // The input is held by reference and must outlive the parser.
    const QByteArray &m_in;
    QTextDocument *m_doc;
    QTextCursor m_cursor;
    qsizetype m_pos = 0;
    // Index of the last byte above a space, or -1 for an all-blank input.
    qsizetype m_lastNonBlank = -1;

    // States of the enclosing groups; m_state is the innermost one and is not on the stack.
    std::vector<State> m_stack;
    State m_state;
    // Braces opened past kMaxDepth and not yet closed.
    int m_excessDepth = 0;
    bool m_starred = false;
    int m_skip = 0;
    QStringList m_damage;

    int m_docCodePage = CodePage::WesternEuropean;
    int m_defaultFont = -1;
    // Body bytes not yet decoded, all of them in m_bytesCodePage.
    QByteArray m_bytes;
    int m_bytesCodePage = CodePage::WesternEuropean;
    // Decoded body text waiting for flushText.
    QString m_text;

    QHash<int, Font> m_fonts;
    int m_fontNumber = -1;
    // Charset of the font entry being read.
    int m_fontCharset = 1;
    QByteArray m_fontName; // bytes of the name not yet decoded
    QString m_fontText;    // the name decoded so far

    // Colour table entries by index; an entry with no components is an invalid colour.
    QList<QColor> m_colors;
    QColor m_color{0, 0, 0};
    bool m_colorSet = false;

    QList<int> m_listLevels;        // level formats of the list being read
    QHash<int, QList<int>> m_lists; // \listid -> level formats
    QHash<int, int> m_overrides;    // \ls -> \listid
    int m_overrideList = -1;
    // Lists already created in the document, by list key and level.
    QHash<QPair<int, int>, QTextList *> m_docLists;

    Picture m_picture;
    // Counter that makes each picture's resource name unique.
    int m_images = 0;

    // Right edges in twips from the latest \trowd.
    QList<int> m_cellx;
    QTextTable *m_table = nullptr;
    // Cells created across all tables of this parse, checked against kMaxTableCells.
    int m_tableCells = 0;
    // m_row and m_col are the cell the next content goes to; the cursor fields are the cell the
    // cursor is in.
    int m_row = 0, m_col = 0, m_cursorRow = 0, m_cursorCol = 0;
    // Set when \row ended a row; the next row is added when content arrives.
    bool m_rowPending = false;
    // Set when \par ended a block; the next block is inserted when content arrives.
    bool m_blockPending = false;
};

} // namespace

bool isRtf(const QByteArray &bytes)
{
    qsizetype i = 0;
    // A UTF-8 byte order mark and any leading blanks are skipped before the signature is compared.
    if (bytes.startsWith("\xEF\xBB\xBF")) i = 3;
    while (i < bytes.size() && uchar(bytes[i]) <= ' ')
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

Status readRtf(const QByteArray &rtf, QTextDocument *document)
{
    // The signature is checked first, so a body that is not RTF leaves the document untouched.
    if (!isRtf(rtf)) return Status::error(QStringLiteral("The text is not in rich text format."));
    // Undo is off while loading, so the load adds nothing to the undo stack, and the caller's
    // setting is restored afterwards. The document is cleared first, so it holds only the parsed
    // body.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    const Status status = RtfParser(rtf, document).run();
    document->setUndoRedoEnabled(undo);
    return status;
}

} // namespace tessarin
