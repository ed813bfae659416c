// GBK (code page 936) at the edges of the system: language and tip files, CSV files,
// byte counts and cuts of field values, pinyin initials. Inside, text is QString.
#pragma once

#include <QByteArray>
#include <QString>

namespace tessarin
{

// Encodes text as GBK. A character that GBK cannot hold becomes "?".
QByteArray toGbk(const QString &text);

// Decodes GBK bytes. A byte sequence that is not GBK becomes U+FFFD, never lost silently.
QString fromGbk(const QByteArray &bytes);

// Length of the text in GBK bytes.
int gbkLength(const QString &text);

// The longest prefix of GBK bytes that holds at most maxBytes bytes and ends on a
// character boundary (a two-byte character is never split).
QByteArray cutGbkBytes(const QByteArray &bytes, int maxBytes);

// The text cut so that its GBK form holds at most maxBytes bytes.
QString cutToGbkBytes(const QString &text, int maxBytes);

} // namespace tessarin
