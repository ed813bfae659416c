// Writes a QTextDocument as RTF that LibreOffice Writer, Word and WordPad read: text as \uN
// with GBK fallback bytes (\ansicpg936) for readers without Unicode, fonts and colours,
// bold, italic, underline, strike-out, super- and subscript, sizes, alignment and indents,
// bullets and numbering as Word lists, line breaks, tables, and pictures as PNG or JPEG.
#pragma once

#include <QByteArray>

class QTextDocument;

namespace tessarin
{

QByteArray writeRtf(const QTextDocument &document);

} // namespace tessarin
