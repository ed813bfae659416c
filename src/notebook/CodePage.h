// Windows code pages as RTF names them (\ansicpgN, \fcharsetN), for the bytes of \'hh
// escapes. GBK (936) goes through the platform's codec; the others through Qt's converters.
#pragma once

#include <QByteArray>
#include <QString>

namespace tessarin::CodePage
{

inline constexpr int Gbk = 936;
inline constexpr int WesternEuropean = 1252;

// The code page of a font charset (\fcharsetN); `documentCodePage` for the default charset
// (1) and for charsets without a code page of their own.
int ofCharset(int charset, int documentCodePage);

// Decodes bytes of the code page; bytes it cannot hold become U+FFFD. An unknown code page
// decodes as Windows-1252.
QString decode(const QByteArray &bytes, int codePage);

} // namespace tessarin::CodePage
