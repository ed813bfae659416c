#include "notebook/RtfWriter.h"

#include "notebook/RtfFormat.h"
#include "platform/Gbk.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <cmath>
#include <variant>

namespace tessarin
{

namespace
{

// Width given to a table whose columns have no fixed widths: the text width of an A4 page.
constexpr int kTableTwips = 9000;

// Rounds to the nearest whole twip. A result of 0 is how writeBlock's measure decides to leave a
// control word out.
int twips(qreal pixels)
{
    return int(std::lround(pixels * RtfFormat::TwipsPerPixel));
}

// \levelnfc of a list style.
int levelNfc(QTextListFormat::Style style)
{
    // These are RTF's \levelnfc codes. 23 is the bullet code, and both writeListItem and
    // writeListTables test for it to choose a bullet over a number.
    switch (style) {
    case QTextListFormat::ListDecimal:
        return 0;
    case QTextListFormat::ListUpperRoman:
        return 1;
    case QTextListFormat::ListLowerRoman:
        return 2;
    case QTextListFormat::ListUpperAlpha:
        return 3;
    case QTextListFormat::ListLowerAlpha:
        return 4;
    default:
        return 23; // a bullet
    }
}

// Recognises PNG and JPEG by their first bytes. An empty result tells writePicture that the bytes
// must be re-encoded as PNG.
QByteArray pictureKind(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG")) return "\\pngblip";
    if (bytes.startsWith("\xFF\xD8")) return "\\jpegblip";
    return {};
}

class RtfWriter
{
public:
    explicit RtfWriter(const QTextDocument &doc) : m_doc(doc)
    {
        // A font with only a pixel size gets 0.75 points per pixel, so 16 px gives 12 pt; with
        // neither size, 12 pt is used. Fragments without their own family or size fall back to
        // these values.
        const QFont font = doc.defaultFont();
        m_defaultFamily = font.families().value(0, font.family());
        m_defaultPoints = font.pointSizeF() > 0  ? font.pointSizeF()
                          : font.pixelSize() > 0 ? font.pixelSize() * 0.75
                                                 : 12;
    }

    QByteArray write()
    {
        // The body is written first because writing it fills m_fonts, m_colors and m_lists, and
        // the header tables below are built from them.
        writeItems(flatten(m_doc.rootFrame()));
        QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\uc1\\deff0\\deflang1033\\deflangfe2052\n{\\fonttbl";
        for (qsizetype i = 0; i < m_fonts.size(); ++i) {
            // Every font is declared with charset 134 to go with code page 936 in the header, so
            // readers decode the fallback bytes as GBK.
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset134 ";
            appendText(out, m_fonts[i]);
            out += ";}";
        }
        // The leading ";" is the empty entry 0, the automatic colour, which is why colorIndex adds
        // 1.
        out += "}\n{\\colortbl;";
        for (const QColor &c : std::as_const(m_colors))
            out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
                   "\\blue" + QByteArray::number(c.blue()) + ';';
        out += "}\n";
        writeListTables(out);
        out += "\\viewkind4\n";
        out += m_body;
        out += "}\n";
        return out;
    }

private:
    using Item = std::variant<QTextBlock, QTextTable *>;

    // The blocks and tables of a frame in order; frames that are not tables give their content.
    static QList<Item> flatten(QTextFrame *frame)
    {
        QList<Item> items;
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame()) {
                if (auto *table = qobject_cast<QTextTable *>(child))
                    items.append(table);
                else
                    items.append(flatten(child));
            } else if (it.currentBlock().isValid()) {
                items.append(it.currentBlock());
            }
        }
        return items;
    }

    void writeItems(const QList<Item> &items)
    {
        // Each block ends with its own \par. A table closes its rows itself and gets no \par.
        for (const Item &item : items) {
            if (const auto *table = std::get_if<QTextTable *>(&item)) {
                writeTable(*table);
                continue;
            }
            writeBlock(std::get<QTextBlock>(item), false);
            m_body += "\\par\n";
        }
    }

    // The row definition is built once and repeated before every row, because RTF needs \trowd in
    // front of each row. Column edges add up: three columns without fixed widths add 9000 / 3 =
    // 3000 each, giving \cellx3000, \cellx6000 and \cellx9000. A fixed width is at least 1 twip,
    // so the edges always increase.
    void writeTable(QTextTable *table)
    {
        const int columns = table->columns();
        const QList<QTextLength> widths = table->format().columnWidthConstraints();
        QByteArray row = "\\trowd\\trgaph60\\trleft0";
        int right = 0;
        for (int c = 0; c < columns; ++c) {
            const QTextLength width = widths.value(c);
            right += width.type() == QTextLength::FixedLength ? std::max(1, twips(width.rawValue()))
                                                              : kTableTwips / columns;
            for (const char *side : {"t", "l", "b", "r"})
                row += QByteArray("\\clbrdr") + side + "\\brdrs\\brdrw10";
            row += "\\cellx" + QByteArray::number(right);
        }
        for (int r = 0; r < table->rows(); ++r) {
            m_body += row + '\n';
            for (int c = 0; c < columns; ++c) {
                // For a covered position, cellAt returns the spanning cell, whose row or column
                // then differs from (r, c). Writing an empty cell there keeps every row at exactly
                // `columns` \cell marks, which matches the number of \cellx edges.
                const QTextTableCell cell = table->cellAt(r, c);
                // A cell covered by a span of another is written empty.
                if (cell.row() == r && cell.column() == c)
                    writeCell(cell);
                else
                    m_body += "\\pard\\intbl";
                m_body += "\\cell\n";
            }
            m_body += "\\row\n";
        }
        // Ends the table, so the next paragraph does not inherit \intbl.
        m_body += "\\pard\n";
    }

    // The blocks of a cell; a table inside a cell gives its blocks as paragraphs.
    void writeCell(const QTextTableCell &cell)
    {
        QList<QTextBlock> blocks;
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame()) {
                // A nested frame's blocks are taken in position order up to its last position. A
                // nested table's cells therefore come out one after another as plain paragraphs of
                // this cell.
                for (QTextBlock b = child->firstCursorPosition().block();
                     b.isValid() && b.position() < child->lastPosition(); b = b.next())
                    blocks.append(b);
            } else {
                blocks.append(it.currentBlock());
            }
        }
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            // Paragraphs inside a cell are separated by \par. The last one is closed by
            // writeTable's \cell instead.
            if (i > 0) m_body += "\\par\n";
            writeBlock(blocks[i], true);
        }
        // An empty cell still gets \pard\intbl, so its \cell stays inside the table.
        if (blocks.isEmpty()) m_body += "\\pard\\intbl";
    }

    void writeBlock(const QTextBlock &block, bool inTable)
    {
        const QTextBlockFormat format = block.blockFormat();
        // \pard resets the paragraph properties before this block sets its own, so nothing carries
        // over from the previous block.
        m_body += "\\pard";
        if (inTable) m_body += "\\intbl";
        // Left and any other alignment write nothing, which leaves RTF's default left alignment.
        switch (format.alignment() & Qt::AlignHorizontal_Mask) {
        case Qt::AlignHCenter:
            m_body += "\\qc";
            break;
        case Qt::AlignRight:
            m_body += "\\qr";
            break;
        case Qt::AlignJustify:
            m_body += "\\qj";
            break;
        default:
            break;
        }
        const auto measure = [this](const char *word, qreal pixels) {
            if (const int t = twips(pixels); t != 0) m_body += word + QByteArray::number(t);
        };
        measure("\\ri", format.rightMargin());
        measure("\\sb", format.topMargin());
        measure("\\sa", format.bottomMargin());
        // A list item takes its left and first-line indents from its list level instead of the
        // block's margins.
        if (QTextList *list = block.textList()) {
            writeListItem(list, block);
        } else {
            measure("\\li", format.leftMargin());
            measure("\\fi", format.textIndent());
        }
        // The space ends the last control word before the text begins.
        m_body += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextFragment fragment = it.fragment(); fragment.isValid()) writeFragment(fragment);
    }

    void writeListItem(QTextList *list, const QTextBlock &block)
    {
        // Lists are numbered from 1 in the order they are first met: the first QTextList becomes
        // \ls1, and writeListTables writes them in the same order.
        qsizetype n = m_lists.indexOf(list);
        if (n < 0) {
            m_lists.append(list);
            n = m_lists.size() - 1;
        }
        // Qt indents start at 1 and RTF levels at 0. For example, indent 3 gives \ilvl2 and
        // \li1440 (360 × 4), with a hanging \fi-360 for the marker.
        const int level = std::clamp(list->format().indent() - 1, 0, 8);
        // The marker as text for readers without lists; readers with lists skip it.
        const bool bullet = levelNfc(list->format().style()) == 23;
        m_body += "{\\listtext\\pard\\plain ";
        appendText(m_body, bullet ? QStringLiteral("\u2022") : list->itemText(block));
        m_body += "\\tab}\\ls" + QByteArray::number(n + 1) + "\\ilvl" + QByteArray::number(level) + "\\li" +
                  QByteArray::number(360 * (level + 2)) + "\\fi-360";
    }

    // Each list gets one \list with nine identical levels in its own style. The indent of level N
    // (360 × (N + 2)) matches what writeListItem writes for that level.
    void writeListTables(QByteArray &out) const
    {
        if (m_lists.isEmpty()) return;
        out += "{\\*\\listtable\n";
        for (qsizetype n = 0; n < m_lists.size(); ++n) {
            const int nfc = levelNfc(m_lists[n]->format().style());
            out += "{\\list\\listtemplateid" + QByteArray::number(n + 1) + "\\listhybrid\n";
            for (int level = 0; level < 9; ++level) {
                out += "{\\listlevel\\levelnfc" + QByteArray::number(nfc) + "\\levelnfcn" +
                       QByteArray::number(nfc) + "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1";
                if (nfc == 23)
                    out += "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}";
                else
                    out += "{\\leveltext\\'02\\'0" + QByteArray::number(level) + ".;}{\\levelnumbers\\'01;}";
                out += "\\fi-360\\li" + QByteArray::number(360 * (level + 2)) + "}\n";
            }
            out += "\\listid" + QByteArray::number(n + 1) + "}\n";
        }
        // Each override \lsN points to \listidN, so the \ls numbers in the body resolve to the
        // lists above.
        out += "}\n{\\*\\listoverridetable";
        for (qsizetype n = 1; n <= m_lists.size(); ++n)
            out += "{\\listoverride\\listid" + QByteArray::number(n) + "\\listoverridecount0\\ls" +
                   QByteArray::number(n) + '}';
        out += "}\n";
    }

    void writeFragment(const QTextFragment &fragment)
    {
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            // An image fragment holds one object character per picture, so the picture is written
            // once for each character.
            for (int i = 0; i < fragment.length(); ++i)
                writePicture(format.toImageFormat());
            return;
        }
        QString family;
        // A family list wins over a single family. With neither, or with an empty name, the
        // document's default family is used.
        if (format.hasProperty(QTextFormat::FontFamilies))
            family = format.fontFamilies().toStringList().value(0);
        else if (format.hasProperty(QTextFormat::FontFamily))
            family = format.stringProperty(QTextFormat::FontFamily);
        if (family.isEmpty()) family = m_defaultFamily;
        qreal points = m_defaultPoints;
        if (format.hasProperty(QTextFormat::FontPointSize))
            points = format.fontPointSize();
        else if (format.hasProperty(QTextFormat::FontPixelSize))
            points = format.intProperty(QTextFormat::FontPixelSize) * 0.75;

        const QByteArray font = QByteArray::number(fontIndex(family));
        // \f gives the font to western text, \dbch\af to Chinese text.
        m_body +=
            "{\\f" + font + "\\dbch\\af" + font + "\\loch\\fs" + QByteArray::number(std::lround(points * 2));
        // DemiBold and any heavier weight are written as bold.
        if (format.fontWeight() >= QFont::DemiBold) m_body += "\\b";
        if (format.fontItalic()) m_body += "\\i";
        if (format.fontUnderline()) m_body += "\\ul";
        if (format.fontStrikeOut()) m_body += "\\strike";
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript) m_body += "\\super";
        if (format.verticalAlignment() == QTextCharFormat::AlignSubScript) m_body += "\\sub";
        // A colour is written only when a brush is set and it is not NoBrush, so default text
        // keeps the automatic colour.
        if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
            m_body += "\\cf" + QByteArray::number(colorIndex(format.foreground().color()));
        if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
            m_body += "\\chcbpat" + QByteArray::number(colorIndex(format.background().color()));
        m_body += ' ';
        appendText(m_body, fragment.text());
        m_body += '}';
    }

    void writePicture(const QTextImageFormat &format)
    {
        // The picture's own stored bytes come first, then the document's resource if it holds PNG
        // or JPEG bytes. Failing both, the resource is read as an image and re-encoded as PNG, and
        // a picture that cannot be had either way is left out.
        QByteArray bytes = format.property(RtfFormat::PictureBytes).toByteArray();
        const QVariant resource = m_doc.resource(QTextDocument::ImageResource, QUrl(format.name()));
        if (pictureKind(bytes).isEmpty() && resource.userType() == QMetaType::QByteArray)
            bytes = resource.toByteArray();
        QImage image;
        if (pictureKind(bytes).isEmpty()) {
            image = qvariant_cast<QImage>(resource);
            if (image.isNull()) return;
            bytes.clear();
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!image.save(&buffer, "PNG")) return;
        } else if (!image.loadFromData(bytes)) {
            return;
        }
        // The shown size is the format's width and height when they are set, otherwise the image's
        // pixel size. \picw and \pich always carry the pixel size.
        const qreal width = format.width() > 0 ? format.width() : image.width();
        const qreal height = format.height() > 0 ? format.height() : image.height();
        m_body += "{\\*\\shppict{\\pict" + pictureKind(bytes) + "\\picw" + QByteArray::number(image.width()) +
                  "\\pich" + QByteArray::number(image.height()) + "\\picwgoal" +
                  QByteArray::number(twips(width)) + "\\pichgoal" + QByteArray::number(twips(height)) + '\n';
        const QByteArray hex = bytes.toHex();
        // The hex is split into lines of 128 characters (64 bytes), so no line grows without
        // limit.
        for (qsizetype i = 0; i < hex.size(); i += 128)
            m_body += hex.mid(i, 128) + '\n';
        m_body += "}}";
    }

    int fontIndex(const QString &family)
    {
        // Families are matched exactly. Index 0 is the first family written, which \deff0 makes
        // the default.
        qsizetype i = m_fonts.indexOf(family);
        if (i < 0) {
            m_fonts.append(family);
            i = m_fonts.size() - 1;
        }
        return int(i);
    }

    int colorIndex(const QColor &color)
    {
        // Colours are compared after conversion to RGB, so the same colour given in another colour
        // spec shares one table entry.
        const QColor rgb = color.toRgb();
        qsizetype i = m_colors.indexOf(rgb);
        if (i < 0) {
            m_colors.append(rgb);
            i = m_colors.size() - 1;
        }
        return int(i) + 1; // entry 0 is the automatic colour
    }

    // Text with RTF's escapes: every character beyond ASCII as \uN followed by its GBK bytes
    // (or "?") for readers that do not know \u, with \uc saying how many bytes follow.
    static void appendText(QByteArray &out, const QString &text)
    {
        const QByteArray gbk = toGbk(text);
        // p walks the GBK bytes in step with the characters. Each ASCII character is one byte, so
        // p moves by one even for a character that is dropped.
        qsizetype p = 0; // position in gbk of the current character's bytes
        int uc = 1;
        const auto setUc = [&out, &uc](int n) {
            if (uc == n) return;
            out += "\\uc" + QByteArray::number(n);
            uc = n;
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c < 0x80) {
                ++p;
                // Backslash and braces are RTF syntax and get a backslash. Other control
                // characters below 0x20 are dropped.
                if (c == '\\' || c == '{' || c == '}')
                    out += QByteArray(1, '\\') + char(c);
                else if (c == '\t')
                    out += "\\tab ";
                else if (c >= 0x20)
                    out += char(c);
                continue;
            }
            // CP936 gives one byte for "?" and for the euro sign, two for everything else.
            const uchar lead = p < gbk.size() ? uchar(gbk[p]) : '?';
            const qsizetype n = lead >= 0x81 && lead <= 0xFE ? 2 : 1;
            const QByteArray fallback = p + n <= gbk.size() ? gbk.mid(p, n) : QByteArray("?");
            p += n;
            // U+2028, the line separator used for a line break inside a block, becomes \line.
            // U+00A0 becomes RTF's non-breaking space \~.
            if (c == 0x2028) {
                out += "\\line ";
                continue;
            }
            if (c == 0xA0) {
                out += "\\~";
                continue;
            }
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                setUc(0);
                out += "\\u" + QByteArray::number(int(c) - 65536);
                ++i;
                setUc(1);
                out += "\\u" + QByteArray::number(int(text[i].unicode()) - 65536) + '?';
                continue;
            }
            setUc(int(fallback.size()));
            out += "\\u" + QByteArray::number(c > 32767 ? int(c) - 65536 : int(c));
            for (const char b : fallback) {
                if (b == '?') {
                    out += '?';
                } else {
                    out += "\\'";
                    out += QByteArray(1, b).toHex();
                }
            }
        }
        setUc(1);
    }

    // Held by reference: the document must outlive the writer, which writeRtf ensures by using the
    // writer for one call only.
    const QTextDocument &m_doc;
    QString m_defaultFamily;
    qreal m_defaultPoints = 12;
    QStringList m_fonts;
    QList<QColor> m_colors;
    // Lists are told apart by pointer, so blocks of the same QTextList share one \ls number.
    QList<QTextList *> m_lists;
    QByteArray m_body;
};

} // namespace

QByteArray writeRtf(const QTextDocument &document)
{
    return RtfWriter(document).write();
}

} // namespace tessarin
