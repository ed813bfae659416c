/*
 * Builds one fixed rich-text note through a single QTextCursor and turns any QTextDocument into
 * text that two documents can be compared by. buildFormattedNote writes, in order, a title,
 * formatted runs, a line break, a bullet list, a numbered list, a table and a picture held as a
 * document resource. describe walks every block and merges neighbouring fragments whose formatting
 * key is equal, so documents that split the same text into fragments differently still give equal
 * lines. blockText gives only the plain text of each block.
 */
#include "RtfTestSupport.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

namespace tessarin::test
{

namespace
{

// Always sets family, size, weight and italic, so each run states them itself instead of taking
// them from the fragment before it.
QTextCharFormat run(const QString &family, qreal points, bool bold = false, bool italic = false)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{family});
    f.setFontPointSize(points);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(italic);
    return f;
}

// Gives "-" when the property is not set or the brush has no style, so unset colours compare equal
// whatever their default colour is; otherwise a name such as "#c80000".
QString colorName(const QBrush &brush, bool set)
{
    return set && brush.style() != Qt::NoBrush ? brush.color().name() : QStringLiteral("-");
}

} // namespace

void buildFormattedNote(QTextDocument *doc)
{
    // Clearing first makes the result the same whatever the document held before.
    doc->clear();
    QTextCursor c(doc);
    const QString song = QStringLiteral("宋体");
    const QString serif = QStringLiteral("DejaVu Serif");

    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // An empty document already has one block, so its format is set rather than a block being
    // inserted.
    c.setBlockFormat(centred);
    c.insertText(QStringLiteral("年度计划 Annual plan"), run(song, 16, true));

    // A default block format drops the centring for the next paragraph.
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("普通 plain, "), run(serif, 12));
    c.insertText(QStringLiteral("斜体 italic"), run(serif, 12, false, true));
    QTextCharFormat f = run(song, 10.5);
    f.setFontUnderline(true);
    c.insertText(QStringLiteral(" 下划线 underline"), f);
    f = run(serif, 12);
    f.setFontStrikeOut(true);
    c.insertText(QStringLiteral(" 删除 strike"), f);
    f = run(serif, 12);
    f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    // The superscript "2" follows directly and is a run of its own, because its vertical alignment
    // differs.
    c.insertText(QStringLiteral("2"), f);

    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right);
    f = run(serif, 20);
    f.setForeground(QColor(200, 0, 0));
    f.setBackground(QColor(255, 255, 0));
    c.insertText(QStringLiteral("红色大字 big red"), f);
    // U+2028 breaks the line inside the block without starting a new one, and blockText shows it
    // as "|". Braces, backslash, tab and the euro sign are characters RTF writes with escapes or
    // control words.
    c.insertText(QStringLiteral("\u2028第二行 {line} two\\ \t€"), run(serif, 12));

    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    c.insertBlock(justified);
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    // createList makes the current block the first item; insertBlock() with no format keeps the
    // next block in the same list.
    c.createList(bullets);
    c.insertText(QStringLiteral("第一项 first"), run(serif, 12));
    c.insertBlock();
    c.insertText(QStringLiteral("第二项 second"), run(serif, 12));

    // A default block format carries no list, so this block leaves the bullet list before the
    // numbered list is made.
    c.insertBlock(QTextBlockFormat());
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    c.createList(numbers);
    c.insertText(QStringLiteral("一、准备 prepare"), run(serif, 12));
    c.insertBlock();
    c.insertText(QStringLiteral("二、发送 send"), run(serif, 12));

    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("表格 table:"), run(serif, 12));
    c.insertBlock(QTextBlockFormat());
    QTextTableFormat tf;
    tf.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, 80), QTextLength(QTextLength::FixedLength, 120)});
    QTextTable *table = c.insertTable(2, 2, tf);
    const QStringList cells = {QStringLiteral("甲 A"), QStringLiteral("乙 B"), QStringLiteral("丙 C"),
                               QStringLiteral("丁 D")};
    for (int i = 0; i < 4; ++i) {
        // The cells are filled row by row: i = 3 gives row 1, column 1. Only cell (0,0) is bold.
        QTextCursor cell = table->cellAt(i / 2, i % 2).firstCursorPosition();
        cell.insertText(cells[i], run(serif, 12, i == 0));
    }
    // The block after the table's last cursor position is the first one after the table, where the
    // picture line goes.
    c = table->lastCursorPosition();
    c.movePosition(QTextCursor::NextBlock);

    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The image is registered under the name the image format uses. It is shown at 48x32, twice
    // its 24x16 pixels.
    doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("test:blue")), image);
    c.insertText(QStringLiteral("图片 picture: "), run(serif, 12));
    QTextImageFormat img;
    img.setName(QStringLiteral("test:blue"));
    img.setWidth(48);
    img.setHeight(32);
    c.insertImage(img);
    // The emoji lies outside the Basic Multilingual Plane and takes a surrogate pair in QString.
    c.insertText(QStringLiteral(" 😀 end"), run(serif, 12));
}

QStringList describe(const QTextDocument &doc)
{
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString line;
        // A block inside the table is labelled with its cell, looked up by the block's position.
        if (QTextTable *table = QTextCursor(block).currentTable()) {
            const QTextTableCell cell = table->cellAt(block.position());
            line += QStringLiteral("cell(%1,%2) ").arg(cell.row()).arg(cell.column());
        }
        line +=
            QStringLiteral("[align %1").arg(int(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask));
        if (QTextList *list = block.textList())
            line += QStringLiteral(" list %1").arg(int(list->format().style()));
        line += u']';
        // Runs of equal formatting are one run, however the document splits them.
        QString text;
        QString format;
        // Writes out the gathered text with the key of its run; with no text it adds nothing, so a
        // picture at the start of a block leaves no empty run.
        const auto endRun = [&] {
            if (!text.isEmpty()) line += QStringLiteral(" «%1»%2").arg(text, format);
            text.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            if (f.isImageFormat()) {
                endRun();
                const QTextImageFormat img = f.toImageFormat();
                // A picture ends the text run and is listed by its displayed size, rounded: "
                // <picture 48x32>" for the note's image.
                line += QStringLiteral(" <picture %1x%2>").arg(qRound(img.width())).arg(qRound(img.height()));
                continue;
            }
            // Key of a run: first family, point size, a bold flag (DemiBold or heavier), italic,
            // underline, strike-out, the vertical alignment number, and both colours.
            const QString next =
                QStringLiteral("{%1 %2pt%3%4%5%6 v%7 fg %8 bg %9}")
                    .arg(f.fontFamilies().toStringList().value(0))
                    .arg(f.fontPointSize())
                    .arg(f.fontWeight() >= QFont::DemiBold ? QStringLiteral(" b") : QString())
                    .arg(f.fontItalic() ? QStringLiteral(" i") : QString())
                    .arg(f.fontUnderline() ? QStringLiteral(" u") : QString())
                    .arg(f.fontStrikeOut() ? QStringLiteral(" s") : QString())
                    .arg(int(f.verticalAlignment()))
                    .arg(colorName(f.foreground(), f.hasProperty(QTextFormat::ForegroundBrush)),
                         colorName(f.background(), f.hasProperty(QTextFormat::BackgroundBrush)));
            // A new key closes the run before it; on the first fragment the text is still empty,
            // so nothing is written.
            if (next != format) endRun();
            format = next;
            text += fragment.text();
        }
        endRun();
        lines << line;
    }
    return lines;
}

QString blockText(const QTextDocument &doc)
{
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        lines << block.text().replace(QChar::LineSeparator, u'|');
    return lines.join(u'\n');
}

} // namespace tessarin::test
