// libFuzzer target: the RTF reader over arbitrary bytes. Damaged input may give an error and
// a partial document, but never a crash, a hang or a read out of bounds; and what the writer
// makes of the document read must read back without damage.
#include "notebook/RtfReader.h"
#include "notebook/RtfWriter.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray rtf = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument doc;
    (void)tessarin::readRtf(rtf, &doc); // damage is expected here; only a crash is a finding
    QTextDocument again;
    if (!tessarin::readRtf(tessarin::writeRtf(doc), &again).ok()) std::abort();
    return 0;
}
