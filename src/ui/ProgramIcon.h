// Icons of windows, menus and buttons: the desktop's icon theme by its standard name, with
// the program's own drawing (res/<name>.svg in the program folder) where the theme has none.
#pragma once

#include <QIcon>
#include <QString>

namespace tessarin
{

// `themeName` may be empty for an icon only the program has (its own mark).
QIcon ProgramIcon(const QString &themeName, const QString &bundledName);

// The program's own drawing alone, as a file path ("" when the file is missing).
QString BundledIconFile(const QString &bundledName);

} // namespace tessarin
