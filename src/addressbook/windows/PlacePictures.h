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
// The picture of region n of the region list (华北, 华中, 华东, 华南, 东北, 西北, 西南): an
// arrow pointing its way from the middle, the same in every language.
QIcon RegionPicture(int index);
// The picture of district n: its colour with the first character of its name.
QIcon DistrictPicture(int index, const QString &name);

} // namespace tessarin
