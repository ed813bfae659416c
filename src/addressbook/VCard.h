// vCard files (RFC 6350 version 4.0, read also in versions 3.0 and 2.1): the cards of a
// file as lists of properties, and the pieces a writer needs (escaping, folding).
//
// Reading undoes line folding (a line starting with a blank continues the one before),
// quoted-printable soft line breaks and values, BASE64 and ENCODING=b blocks (also 2.1
// blocks whose lines are not indented), and decodes text in the CHARSET a property names
// (UTF-8 when none; a file that is not UTF-8 as a whole is read as GBK, as phones sold in
// China write it). Bare 2.1 parameters ("TEL;CELL;VOICE") read as TYPE values.
//
// A malformed file (a line that is no property, a card that does not end, text outside a
// card) is refused as a whole with an error naming the line; nothing of it is returned.
#pragma once

#include "storage/Status.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessarin
{

struct VCardProperty {
    QString name;       // upper case, without a group prefix ("TEL")
    QStringList types;  // TYPE values in lower case ("cell", "home")
    QStringList params; // every other parameter as "NAME=value", name upper case
    QString value;      // the text as written (escapes kept), decoded to Unicode
    QByteArray data;    // the bytes of an inline binary value (PHOTO), else empty
    int line = 0;       // line of the file where the property starts

    bool hasType(const QString &type) const { return types.contains(type); }
    QString param(const QString &name) const;
    // The value with its escapes undone.
    QString text() const;
    // The components of a structured value (N, ADR, ORG), split at unescaped ";" and
    // unescaped; `count` pads or keeps the list at least that long.
    QStringList components(int count = 0) const;
    // The items of a list value (CATEGORIES, NICKNAME), split at unescaped ",".
    QStringList items() const;
};

struct VCard {
    int line = 0; // line of its BEGIN
    QString version;
    QList<VCardProperty> properties;

    // The first property of that name, or null.
    const VCardProperty *first(const QString &name) const;
};

// Reads every card of a file.
Status ReadVCards(const QByteArray &bytes, QList<VCard> *cards);

// A text value escaped for a vCard (backslash, comma, semicolon, line breaks).
QString VCardEscape(const QString &text);

// One content line, folded at 75 octets (never inside a UTF-8 sequence) and ended by CR LF.
QByteArray VCardLine(const QString &line);

} // namespace tessarin
