// The pictures of the postal-code window's lists, drawn by the program: a rounded tile in
// a colour of its own with a character on it. Picture n of the provinces (Province's
// IconIndex) carries the one-character abbreviation of the n-th province of the shipped
// table (京 for 1, 津 for 2 ...), a number beyond them carries the number.
#pragma once

#include <QIcon>
#include <QString>

namespace tessarin
{

QIcon ProvincePicture(int iconIndex);
// The picture of a region or district: its n-th colour with `name`'s first character, or
// with the whole of a name of two characters.
QIcon PlacePicture(int index, const QString &name);

} // namespace tessarin
