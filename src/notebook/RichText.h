// Note bodies between the member store and the editor's document.
#pragma once

#include "storage/Status.h"

#include <QByteArray>

class QTextDocument;

namespace tessarin
{

// Loads a stored body into the document: rich text when it is RTF, else plain text (UTF-8
// when it is valid UTF-8, else GBK as older installations wrote it). Damaged RTF loads its
// readable part and returns the error.
Status LoadRichLines(QTextDocument *document, const QByteArray &body);

// The document as a body to store: RTF.
QByteArray SaveRichLines(const QTextDocument &document);

} // namespace tessarin
