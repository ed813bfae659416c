/*
 * Moves stored note bodies into and out of the editor's document. RTF bodies go through the RTF
 * reader; other bodies load as plain text; saving always writes RTF.
 */
#include "notebook/RichText.h"

#include "notebook/RtfReader.h"
#include "notebook/RtfWriter.h"
#include "platform/Gbk.h"

#include <QStringDecoder>
#include <QTextDocument>

namespace tessarin
{

Status LoadRichLines(QTextDocument *document, const QByteArray &body)
{
    if (isRtf(body)) return readRtf(body, document);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(body);
    // Stateless decoding reports any invalid byte through hasError, so a single bad sequence sends
    // the whole body to the GBK decoder.
    if (utf8.hasError()) text = fromGbk(body);
    document->setPlainText(text);
    return {};
}

QByteArray SaveRichLines(const QTextDocument &document)
{
    return writeRtf(document);
}

} // namespace tessarin
