// Documents the RTF tests build and compare: a formatted note in Chinese and English, and a
// one-line description of every block and run, so that two documents compare as text.
#pragma once

#include <QStringList>

class QTextDocument;

namespace tessarin::test
{

// Title, formatted runs in two fonts, colours, sizes, alignments, a line break, a bullet
// list, a numbered list, a 2x2 table and a PNG picture.
void buildFormattedNote(QTextDocument *doc);

// One line per block: its table cell, alignment and list style, then each run with its
// text and effective formatting (font, points, bold, italic, underline, strike-out,
// vertical alignment, colours), or a picture with its size.
QStringList describe(const QTextDocument &doc);

// The text of the document, blocks joined by "\n" and line breaks shown as "|".
QString blockText(const QTextDocument &doc);

} // namespace tessarin::test
