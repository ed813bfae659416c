// Reads RTF into a QTextDocument: text in \uN and \'hh escapes (in the code page of the
// font or of the document, GBK for Chinese), the font and colour tables, bold, italic,
// underline, strike-out, super- and subscript, sizes, colours, paragraph alignment and
// indents, bullets and numbering (Word lists and the older \pn form), line breaks, tables,
// and PNG and JPEG pictures (hexadecimal or \bin). Destinations it does not know are skipped.
//
// Input from outside is never trusted: the reader runs once over the bytes, keeps group
// nesting and table sizes bounded, and treats damage (unbalanced braces, a truncated
// picture, a cut-off file) by keeping what could be read.
#pragma once

#include "storage/Status.h"

#include <QByteArray>

class QTextDocument;

namespace tessarin
{

// True when the bytes start like an RTF file ("{\rtf", after blanks).
bool isRtf(const QByteArray &bytes);

// Replaces the content of `document` by the RTF in `rtf`. Bytes that are not RTF give an
// error and leave the document alone. Damaged RTF gives an error that says what was wrong,
// with the readable part in the document.
Status readRtf(const QByteArray &rtf, QTextDocument *document);

} // namespace tessarin
