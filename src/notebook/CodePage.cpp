/*
 * Maps RTF font charsets to Windows code pages and decodes bytes in a code page. GBK goes through
 * the platform's fromGbk, and the other code pages through a Qt decoder chosen by name.
 */
#include "notebook/CodePage.h"

#include "platform/Gbk.h"

#include <QStringDecoder>

namespace tessarin::CodePage
{

// Charsets 0 and 2 both give 1252. Any charset not listed, 1 among them, falls back to the
// document's code page; for example, ofCharset(1, 1251) gives 1251.
int ofCharset(int charset, int documentCodePage)
{
    switch (charset) {
    case 0:
        return WesternEuropean;
    case 2:
        return WesternEuropean; // Symbol: no code page; its bytes at least stay visible
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return Gbk;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return documentCodePage;
    }
}

QString decode(const QByteArray &bytes, int codePage)
{
    if (codePage == Gbk) return fromGbk(bytes);
    // Code pages not listed below keep this name, so they decode as Windows-1252.
    const char *name = "windows-1252";
    switch (codePage) {
    case 874:
        name = "windows-874";
        break;
    case 932:
        name = "Shift_JIS";
        break;
    case 949:
        name = "windows-949";
        break;
    case 950:
        name = "Big5";
        break;
    case 10000:
        name = "macintosh";
        break;
    case 1250:
        name = "windows-1250";
        break;
    case 1251:
        name = "windows-1251";
        break;
    case 1253:
        name = "windows-1253";
        break;
    case 1254:
        name = "windows-1254";
        break;
    case 1255:
        name = "windows-1255";
        break;
    case 1256:
        name = "windows-1256";
        break;
    case 1257:
        name = "windows-1257";
        break;
    case 1258:
        name = "windows-1258";
        break;
    default:
        break;
    }
    QStringDecoder decoder(name);
    // When Qt has no converter for the name, each byte becomes the Latin-1 character of the same
    // value.
    if (!decoder.isValid()) return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

} // namespace tessarin::CodePage
