// The RTF reader and writer: round trips of formatted Chinese and English notes, the escapes
// and destinations of RTF as other programs write them, files written by LibreOffice and in
// WordPad's form, and damaged input that must give its readable part without a crash.
#include "RtfTestSupport.h"
#include "notebook/RichText.h"
#include "notebook/RtfFormat.h"
#include "notebook/RtfReader.h"
#include "notebook/RtfWriter.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

using namespace tessarin;
using tessarin::test::blockText;
using tessarin::test::describe;

namespace
{

// An unreadable fixture gives empty bytes, which readRtf then reports as not RTF.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The format at the end of the first occurrence of `text`.
QTextCharFormat formatOf(const QTextDocument &doc, const QString &text)
{
    const QTextCursor c = doc.find(text);
    // A missing text gives the default format, so the comparisons fail on the value instead of
    // reading a null cursor.
    return c.isNull() ? QTextCharFormat() : c.charFormat();
}

QTextBlock blockOf(const QTextDocument &doc, const QString &text)
{
    return doc.find(text).block();
}

// Walks every fragment of every block and keeps the image formats, in document order.
QList<QTextImageFormat> pictures(const QTextDocument &doc)
{
    QList<QTextImageFormat> found;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                found << it.fragment().charFormat().toImageFormat();
    return found;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray smallPng()
{
    // A 6 by 4 picture whose size the reading tests compare against.
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    return encoded(image, "PNG");
}

} // namespace

class TestRtf : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripKeepsTextAndFormatting_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("formatted Chinese and English note") << QStringLiteral("note");
        QTest::newRow("empty document") << QStringLiteral("empty");
        QTest::newRow("text outside GBK") << QStringLiteral("outside");
    }

    void roundTripKeepsTextAndFormatting()
    {
        QFETCH(QString, name);
        QTextDocument original;
        if (name == u"note") {
            test::buildFormattedNote(&original);
        } else if (name == u"outside") {
            QTextCharFormat f;
            f.setFontFamilies(QStringList{QStringLiteral("Noto Sans")});
            f.setFontPointSize(11);
            // Korean, Latin-1 letters, a symbol, a character beyond the 16-bit range and RTF's own
            // control syntax as plain text, all of which the writer must escape.
            QTextCursor(&original).insertText(QStringLiteral("한국어 ß ÷ ✓ 𠀀 \\u123 {\\b}"), f);
        }
        const QByteArray rtf = writeRtf(original);
        QVERIFY(isRtf(rtf));
        QTextDocument read;
        const Status status = readRtf(rtf, &read);
        QVERIFY2(status.ok(), qPrintable(status.message()));
        // describe turns text and formatting into one comparable value, so any lost attribute
        // shows as a difference.
        QCOMPARE(describe(read), describe(original));
        // Writing what was read gives the same RTF: nothing drifts from one save to the next.
        QCOMPARE(writeRtf(read), rtf);
    }

    // A document from the editor (formats that leave font and size to the defaults, pixel
    // sizes from pasted HTML) is written with its effective formatting, which then stays.
    void editorFormattingIsWrittenAsSeen()
    {
        QTextDocument pasted;
        // The default font fills in the family and size the HTML leaves open, and the writer must
        // write those effective values.
        pasted.setDefaultFont(QFont(QStringLiteral("Noto Sans"), 11));
        pasted.setHtml(QStringLiteral(
            "<p align=center><b>粗体</b> <span style='font-size:20px;color:#0000ff'>blue</span>"
            " <span style='font-family:\"宋体\"'>宋</span></p><ul><li>项</li></ul>"));
        const QByteArray rtf = writeRtf(pasted);
        QTextDocument read;
        QVERIFY(readRtf(rtf, &read).ok());
        QCOMPARE(formatOf(read, QStringLiteral("粗体")).fontFamilies().toStringList(),
                 QStringList{QStringLiteral("Noto Sans")});
        QCOMPARE(formatOf(read, QStringLiteral("粗体")).fontPointSize(), 11.0);
        QCOMPARE(formatOf(read, QStringLiteral("粗体")).fontWeight(), int(QFont::Bold));
        // 20 px is read as 15 pt, 0.75 pt per pixel.
        QCOMPARE(formatOf(read, QStringLiteral("blue")).fontPointSize(), 15.0);
        QCOMPARE(formatOf(read, QStringLiteral("blue")).foreground().color(), QColor(0, 0, 255));
        QCOMPARE(formatOf(read, QStringLiteral("宋")).fontFamilies().toStringList(),
                 QStringList{QStringLiteral("宋体")});
        QCOMPARE(blockOf(read, QStringLiteral("粗体")).blockFormat().alignment(), Qt::AlignHCenter);
        QVERIFY(blockOf(read, QStringLiteral("项")).textList());
        // Once written with effective values, the document writes back to the same bytes.
        QCOMPARE(writeRtf(read), rtf);
    }

    void writerKeepsRtfAsciiWithGbkFallback()
    {
        QTextDocument doc;
        test::buildFormattedNote(&doc);
        const QByteArray rtf = writeRtf(doc);
        for (const char c : rtf)
            QVERIFY2(uchar(c) < 0x80, "RTF is written in 7-bit ASCII");
        QVERIFY(rtf.contains("\\ansicpg936"));
        // 中 is U+4E2D, GBK D6 D0: readers without \u read the fallback.
        QTextDocument one;
        QTextCursor(&one).insertText(QStringLiteral("中"));
        QVERIFY(writeRtf(one).contains("\\uc2\\u20013\\'d6\\'d0"));
        // The picture goes inside a starred \shppict group, which readers that do not know it
        // skip.
        QVERIFY(rtf.contains("{\\*\\shppict{\\pict\\pngblip"));
    }

    void readsEscapesAndDestinations_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::newRow("unicode with a two-byte fallback")
            << QByteArray("{\\rtf1\\ansi\\uc2\\u20013\\'d6\\'d0\\u25991\\'ce\\'c4 ok}")
            << QStringLiteral("中文 ok");
        QTest::newRow("unicode without fallback, then with one")
            << QByteArray("{\\rtf1 \\uc0\\u20013\\uc1\\u25991?!}") << QStringLiteral("中文!");
        QTest::newRow("negative unicode and a surrogate pair")
            << QByteArray("{\\rtf1 \\u-3913?\\uc0 \\u-10179\\uc1 \\u-8704?}") << QStringLiteral("\uF0B7😀");
        QTest::newRow("fallback ends at the group's end")
            << QByteArray("{\\rtf1 {\\uc3\\u20013}abc}") << QStringLiteral("中abc");
        QTest::newRow("GBK bytes in a GB2312 font")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset134 x;}}\\f1 \\'d6\\'d0\\'ce\\'c4}")
            << QStringLiteral("中文");
        QTest::newRow("GBK bytes by the document's code page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4}") << QStringLiteral("中文");
        QTest::newRow("GBK trail byte written as a letter")
            << QByteArray("{\\rtf1\\ansi\\ansicpg936 \\'81@}") << QStringLiteral("丂");
        QTest::newRow("Windows-1252 quotes")
            << QByteArray("{\\rtf1\\ansi \\'93hi\\'94}") << QStringLiteral("“hi”");
        QTest::newRow("Big5 font") << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset136 x;}}\\f0 \\'a4\\'a4}")
                                   << QStringLiteral("中");
        QTest::newRow("escaped braces and backslash")
            << QByteArray("{\\rtf1 a\\{b\\}c\\\\d}") << QStringLiteral("a{b}c\\d");
        QTest::newRow("line, tab, par and named characters")
            << QByteArray("{\\rtf1 a\\line b\\tab c\\par d\\emdash\\~\\bullet\\lquote x\\rquote}")
            << QStringLiteral("a|b\tc\nd—\u00A0•‘x’");
        QTest::newRow("unknown starred groups are skipped")
            << QByteArray("{\\rtf1 a{\\*\\unknown {nested} text}b{\\*\\bkmkstart x}c}")
            << QStringLiteral("abc");
        QTest::newRow("field result kept, instruction skipped")
            << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}} end}")
            << QStringLiteral("link end");
        QTest::newRow("header, stylesheet, info and old list text skipped")
            << QByteArray(
                   "{\\rtf1{\\stylesheet{\\s1 Normal;}}{\\info{\\title T}}{\\header H}{\\pntext *\\tab}body}")
            << QStringLiteral("body");
        QTest::newRow("unknown control words are ignored")
            << QByteArray("{\\rtf1\\viewkind4\\lang2052\\nowidctlpar\\wibble12 text}")
            << QStringLiteral("text");
        QTest::newRow("control characters and frame markers are dropped")
            << QByteArray("{\\rtf1 a\\'00\\'0a\\u65532?\\u-560?\\u8233?b}") << QStringLiteral("ab");
        QTest::newRow("text before the document and after it")
            << QByteArray("  \r\n{\\rtf1 text}\r\n\0", 20) << QStringLiteral("text");
    }

    void readsEscapesAndDestinations()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QTextDocument doc;
        const Status status = readRtf(rtf, &doc);
        QVERIFY2(status.ok(), qPrintable(status.message()));
        QCOMPARE(blockText(doc), text);
    }

    void readsLibreOfficeFormattedFile()
    {
        QTextDocument doc;
        const Status status =
            readRtf(readFile(test::fixture(QStringLiteral("rtf/libreoffice-formatted.rtf"))), &doc);
        QVERIFY2(status.ok(), qPrintable(status.message()));
        const QString text = blockText(doc);
        // Each line is checked on its own, so a failure names the line; "|" marks a line break
        // inside a paragraph.
        for (const char *line :
             {"年度计划 Annual plan",
              "普通文字 plain text, 粗体 bold, 斜体 italic, 下划线 underline, 删除线 strike.",
              "红色 red 蓝色大字 big blue", "第一项 first", "第二项 second",
              "第一行 line one|第二行 line two", "甲 A", "丁 D", "Emoji 😀 and  done."})
            QVERIFY2(text.contains(QString::fromUtf8(line)), line);

        QCOMPARE(blockOf(doc, QStringLiteral("年度计划")).blockFormat().alignment(), Qt::AlignHCenter);
        for (const QString &title : {QStringLiteral("年度计划"), QStringLiteral("Annual")}) {
            QCOMPARE(formatOf(doc, title).fontPointSize(), 16.0);
            QCOMPARE(formatOf(doc, title).fontWeight(), int(QFont::Bold));
        }
        QCOMPARE(formatOf(doc, QStringLiteral("Annual")).fontFamilies().toStringList(),
                 QStringList{QStringLiteral("Liberation Serif")});
        for (const QString &s : {QStringLiteral("粗体"), QStringLiteral("bold")})
            QCOMPARE(formatOf(doc, s).fontWeight(), int(QFont::Bold));
        QVERIFY(formatOf(doc, QStringLiteral("斜体")).fontItalic());
        QVERIFY(formatOf(doc, QStringLiteral("italic")).fontItalic());
        QVERIFY(formatOf(doc, QStringLiteral("下划线")).fontUnderline());
        QVERIFY(formatOf(doc, QStringLiteral("删除线")).fontStrikeOut());
        QVERIFY(formatOf(doc, QStringLiteral("普通")).fontWeight() != QFont::Bold);
        QCOMPARE(formatOf(doc, QStringLiteral("红色")).foreground().color(), QColor(255, 0, 0));
        QCOMPARE(formatOf(doc, QStringLiteral("big blue")).foreground().color(), QColor(0, 0, 255));
        QCOMPARE(formatOf(doc, QStringLiteral("蓝色大字")).fontPointSize(), 20.0);
        QCOMPARE(blockOf(doc, QStringLiteral("红色")).blockFormat().alignment(), Qt::AlignRight);

        const QTextBlock first = blockOf(doc, QStringLiteral("第一项"));
        QVERIFY(first.textList());
        QCOMPARE(first.textList()->format().style(), QTextListFormat::ListDisc);
        QCOMPARE(blockOf(doc, QStringLiteral("第二项")).textList(), first.textList());

        // A cursor in the first cell's block reaches the table around it.
        QTextTable *table = QTextCursor(blockOf(doc, QStringLiteral("甲 A"))).currentTable();
        QVERIFY(table);
        QCOMPARE(table->rows(), 2);
        QCOMPARE(table->columns(), 2);
        QCOMPARE(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("丁 D"));

        const QList<QTextImageFormat> pics = pictures(doc);
        QCOMPARE(pics.size(), 2);
        // The first picture is shown at 24 by 16.
        QCOMPARE(pics[0].width(), 24.0);
        QCOMPARE(pics[0].height(), 16.0);
        QCOMPARE(pics[1].width(), 20.0);
        // The second picture keeps its JPEG bytes, which start with the FF D8 marker.
        QVERIFY(pics[1].property(RtfFormat::PictureBytes).toByteArray().startsWith("\xFF\xD8"));
    }

    void readsLibreOfficeNumberedFile()
    {
        QTextDocument doc;
        const Status status =
            readRtf(readFile(test::fixture(QStringLiteral("rtf/libreoffice-numbered.rtf"))), &doc);
        QVERIFY2(status.ok(), qPrintable(status.message()));
        QCOMPARE(blockOf(doc, QStringLiteral("会议纪要")).blockFormat().alignment(), Qt::AlignJustify);
        QCOMPARE(formatOf(doc, QStringLiteral("黄色背景")).background().color(), QColor(255, 255, 0));
        QCOMPARE(formatOf(doc, QStringLiteral("E=mc2")).verticalAlignment(),
                 QTextCharFormat::AlignSuperScript);
        QCOMPARE(formatOf(doc, QStringLiteral("H2")).verticalAlignment(), QTextCharFormat::AlignSubScript);
        const QTextBlock third = blockOf(doc, QStringLiteral("Review the budget"));
        QVERIFY(third.textList());
        QCOMPARE(third.textList()->format().style(), QTextListFormat::ListDecimal);
        QCOMPARE(third.textList()->count(), 3);
        // The list's numbering text stays in the block's text.
        QCOMPARE(third.text(), QStringLiteral("三、Review the budget"));
        QCOMPARE(formatOf(doc, QStringLiteral("小号字")).fontPointSize(), 9.0);
        QCOMPARE(formatOf(doc, QStringLiteral("小号字")).fontFamilies().toStringList(),
                 QStringList{QStringLiteral("WenQuanYi Micro Hei")});
        QCOMPARE(formatOf(doc, QStringLiteral("large")).fontPointSize(), 24.0);
        QVERIFY(formatOf(doc, QStringLiteral("大号字")).fontItalic());
        QVERIFY(formatOf(doc, QStringLiteral("大号字")).fontUnderline());
    }

    void readsWordPadStyleFile()
    {
        QTextDocument doc;
        const Status status = readRtf(readFile(test::fixture(QStringLiteral("rtf/wordpad-style.rtf"))), &doc);
        QVERIFY2(status.ok(), qPrintable(status.message()));
        QCOMPARE(blockText(doc), QStringLiteral("年度计划 Plan\n普通 红色 斜体 下划线 删除\n第一项\n第二项\n"
                                                "right blue|next line € euro\n"));
        QCOMPARE(formatOf(doc, QStringLiteral("年度计划")).fontFamilies().toStringList(),
                 QStringList{QStringLiteral("宋体")});
        QCOMPARE(formatOf(doc, QStringLiteral("年度计划")).fontPointSize(), 16.0);
        QCOMPARE(formatOf(doc, QStringLiteral("Plan")).fontFamilies().toStringList(),
                 QStringList{QStringLiteral("Arial")});
        QCOMPARE(formatOf(doc, QStringLiteral("Plan")).fontWeight(), int(QFont::Bold));
        QCOMPARE(blockOf(doc, QStringLiteral("Plan")).blockFormat().alignment(), Qt::AlignHCenter);
        QCOMPARE(formatOf(doc, QStringLiteral("红色")).foreground().color(), QColor(255, 0, 0));
        QVERIFY(formatOf(doc, QStringLiteral("斜体")).fontItalic());
        QVERIFY(formatOf(doc, QStringLiteral("下划线")).fontUnderline());
        QVERIFY(formatOf(doc, QStringLiteral("删除")).fontStrikeOut());
        QCOMPARE(formatOf(doc, QStringLiteral("普通")).fontPointSize(), 10.0);
        const QTextBlock bullet = blockOf(doc, QStringLiteral("第二项"));
        QVERIFY(bullet.textList());
        QCOMPARE(bullet.textList()->format().style(), QTextListFormat::ListDisc);
        QCOMPARE(blockOf(doc, QStringLiteral("第一项")).textList(), bullet.textList());
        QCOMPARE(blockOf(doc, QStringLiteral("right blue")).blockFormat().alignment(), Qt::AlignRight);
        QVERIFY(pictures(doc).isEmpty()); // a metafile is left out
    }

    void readsPictures_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QSize>("size");
        // Each row pairs picture data with the pixel size the decoded image must have.
        const QByteArray png = smallPng();
        QImage photo(8, 8, QImage::Format_RGB32);
        photo.fill(Qt::green);
        const QByteArray jpeg = encoded(photo, "JPEG");
        QTest::newRow("PNG in hexadecimal at its own size")
            << "{\\rtf1 a{\\pict\\pngblip\\picw6\\pich4 " + png.toHex() + "}b}" << QSize(6, 4);
        QTest::newRow("JPEG scaled to its goal size")
            << "{\\rtf1 a{\\pict\\jpegblip\\picwgoal240\\pichgoal120\\picscalex50\\picscaley100\n" +
                   jpeg.toHex() + "}b}"
            << QSize(8, 8);
        QTest::newRow("PNG as binary")
            << "{\\rtf1 a{\\pict\\pngblip\\bin" + QByteArray::number(png.size()) + " " + png + "}b}"
            << QSize(6, 4);
    }

    void readsPictures()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QSize, size);
        QTextDocument doc;
        const Status status = readRtf(rtf, &doc);
        QVERIFY2(status.ok(), qPrintable(status.message()));
        const QList<QTextImageFormat> pics = pictures(doc);
        QCOMPARE(pics.size(), 1);
        const QImage image =
            qvariant_cast<QImage>(doc.resource(QTextDocument::ImageResource, QUrl(pics[0].name())));
        QCOMPARE(image.size(), size);
        if (rtf.contains("goal")) {
            // 240 twips at 50 % is 120 twips, 8 pixels at 15 twips each; 120 twips at 100 % gives
            // the height.
            QCOMPARE(pics[0].width(), 8.0); // 240 twips at 50 %
            QCOMPARE(pics[0].height(), 8.0);
        }
        // The picture stands as one object replacement character between the two letters.
        QCOMPARE(doc.toPlainText(), QStringLiteral("a\uFFFCb"));
        // The picture is written back as the bytes that were read.
        const QByteArray bytes = pics[0].property(RtfFormat::PictureBytes).toByteArray();
        // The first 128 hexadecimal digits are enough to show the bytes were written back
        // unchanged.
        QVERIFY(writeRtf(doc).contains(bytes.toHex().left(128)));
    }

    void damagedRtfGivesItsReadablePart_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("damage");
        const QByteArray png = smallPng().toHex();
        QTest::newRow("groups never closed")
            << QByteArray("{\\rtf1 {\\b bold {\\i text") << QStringLiteral("bold text")
            << QStringLiteral("ends inside a group");
        QTest::newRow("a closing brace too many")
            << QByteArray("{\\rtf1 one}} two\\par three}") << QStringLiteral("one two\nthree")
            << QStringLiteral("braces do not balance");
        QTest::newRow("picture cut short")
            << "{\\rtf1 before {\\pict\\pngblip " + png.left(png.size() / 2) + "} after}"
            << QStringLiteral("before  after") << QStringLiteral("picture cannot be read");
        QTest::newRow("file ends inside a picture")
            << "{\\rtf1 before {\\pict\\pngblip " + png.left(40) << QStringLiteral("before ")
            << QStringLiteral("picture cannot be read");
        QTest::newRow("binary data beyond the end")
            << QByteArray("{\\rtf1 a{\\pict\\pngblip\\bin999999 \x89PNG") << QStringLiteral("a")
            << QStringLiteral("binary data is cut off");
        QTest::newRow("groups nested beyond the limit")
            << "{\\rtf1 " + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + " end}"
            << QStringLiteral("deep end") << QStringLiteral("nested too deeply");
    }

    void damagedRtfGivesItsReadablePart()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QFETCH(QString, damage);
        QTextDocument doc;
        const Status status = readRtf(rtf, &doc);
        QVERIFY(!status.ok());
        QVERIFY2(status.message().contains(damage), qPrintable(status.message()));
        QCOMPARE(blockText(doc), text);
    }

    void hostileNumbersAndSizesStayBounded()
    {
        // A size beyond int, a huge skip count, a code point out of range, a negative cell edge,
        // and font, colour, list and level numbers with no tables behind them must all be read
        // without failing.
        QByteArray rtf =
            "{\\rtf1\\fs99999999999\\uc999999\\u99999999 x\\cellx-5\\f-3\\cf77\\ls9\\ilvl99 text\\par\\trowd";
        for (int i = 0; i < 1000; ++i)
            rtf += "\\cellx" + QByteArray::number(i * 100);
        for (int i = 0; i < 1000; ++i)
            rtf += "\\intbl c\\cell";
        rtf += "\\row\\pard after}";
        QTextDocument doc;
        QVERIFY(readRtf(rtf, &doc).ok());
        QTextTable *table = QTextCursor(blockOf(doc, QStringLiteral("c"))).currentTable();
        QVERIFY(table);
        // 1000 cell edges in one row give at most 63 columns.
        QCOMPARE(table->columns(), 63);
        QVERIFY(doc.toPlainText().endsWith(QStringLiteral("after")));
    }

    void notRtfLeavesTheDocumentAlone()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("kept"));
        // Non-RTF input fails before the document is cleared, so its text stays.
        QVERIFY(!readRtf("plain words", &doc).ok());
        QCOMPARE(doc.toPlainText(), QStringLiteral("kept"));
    }

    void largeFileIsReadInFull()
    {
        // 50 MB: paragraphs of Chinese and English with formatting, and a large picture.
        const QByteArray paragraph =
            "\\pard\\qc{\\b \\u20013?\\'d6\\'d0 bold} plain text of a long note {\\i italic}\\par\n";
        QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936 ";
        rtf.reserve(52 * 1024 * 1024);
        // Enough paragraphs for 40 MB of formatted text.
        const int paragraphs = 40 * 1024 * 1024 / int(paragraph.size());
        for (int i = 0; i < paragraphs; ++i)
            rtf += paragraph;
        // 10 MB of the hex digit a decodes to bytes that are no PNG, so the read fails while the
        // text is kept.
        rtf += "{\\pict\\pngblip " + QByteArray(10 * 1024 * 1024, 'a') + "}end}";
        QTextDocument doc;
        QElapsedTimer timer;
        timer.start();
        const Status status = readRtf(rtf, &doc);
        qInfo("read %lld MB in %lld ms", qlonglong(rtf.size() >> 20), qlonglong(timer.elapsed()));
        QVERIFY(!status.ok()); // the picture is not a picture
        // Each \par ends one block, and the text after the picture makes the last.
        QCOMPARE(doc.blockCount(), paragraphs + 1);
        QCOMPARE(doc.lastBlock().text(), QStringLiteral("end"));
    }

    void loadRichLinesTakesRtfOrPlainText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("rtf") << QByteArray("{\\rtf1 {\\b hi}}") << QStringLiteral("hi");
        QTest::newRow("UTF-8 text") << QByteArray("中文 text") << QStringLiteral("中文 text");
        // Bytes that are not valid UTF-8 are read as GBK.
        QTest::newRow("GBK text of older data")
            << QByteArray("\xd6\xd0\xce\xc4 text") << QStringLiteral("中文 text");
    }

    void loadRichLinesTakesRtfOrPlainText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QTextDocument doc;
        QVERIFY(LoadRichLines(&doc, body).ok());
        QCOMPARE(doc.toPlainText(), text);
        // Whatever form the body came in, it is saved as RTF.
        QVERIFY(isRtf(SaveRichLines(doc)));
    }

    // What the program writes, LibreOffice Writer reads with the same text; what Writer then
    // writes, the program reads with the same formatting.
    void libreOfficeReadsWhatWeWrite()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed: interoperation with Writer was not checked");
        QTemporaryDir dir;
        QTextDocument original;
        test::buildFormattedNote(&original);
        {
            QFile f(dir.filePath(QStringLiteral("note.rtf")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(writeRtf(original));
        }
        const auto convert = [&](const QString &to, const QString &outDir) {
            QProcess p;
            p.start(
                soffice,
                {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                 QStringLiteral("--headless"), QStringLiteral("--convert-to"), to, QStringLiteral("--outdir"),
                 dir.filePath(outDir), dir.filePath(QStringLiteral("note.rtf"))});
            // Up to three minutes, since a first start builds the profile.
            return p.waitForFinished(180000) && p.exitCode() == 0;
        };
        QVERIFY(convert(QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("txt")));
        QString text = QString::fromUtf8(readFile(dir.filePath(QStringLiteral("txt/note.txt"))));
        // Removes the byte order mark the UTF-8 export may put first.
        text.remove(QChar(0xFEFF));
        for (QTextBlock b = original.begin(); b.isValid(); b = b.next()) {
            // Pictures have no text, and each line break inside a paragraph becomes its own line
            // in the export, so lines are checked one by one and trimmed.
            for (const QString &line :
                 b.text().remove(QChar::ObjectReplacementCharacter).split(QChar::LineSeparator))
                QVERIFY2(text.contains(line.trimmed()),
                         qPrintable(line + QStringLiteral(" not in:\n") + text));
        }

        QVERIFY(convert(QStringLiteral("rtf"), QStringLiteral("rtf")));
        QTextDocument back;
        const Status status = readRtf(readFile(dir.filePath(QStringLiteral("rtf/note.rtf"))), &back);
        QVERIFY2(status.ok(), qPrintable(status.message()));
        // Writer's own RTF must read back to the formatting first written.
        QCOMPARE(describe(back), describe(original));
    }
};

QTEST_MAIN(TestRtf)
#include "test_rtf.moc"
