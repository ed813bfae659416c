/*
 * Finds the program's own SVG drawing of an icon in the shipped res folder and offers it as the
 * fallback of the desktop theme's icon.
 */
#include "ui/ProgramIcon.h"

#include "platform/ProgramFolder.h"

#include <QFileInfo>

namespace tessarin
{

QString BundledIconFile(const QString &bundledName)
{
    const QString file = shippedPath() + QStringLiteral("res/") + bundledName + QStringLiteral(".svg");
    return QFileInfo::exists(file) ? file : QString();
}

QIcon ProgramIcon(const QString &themeName, const QString &bundledName)
{
    const QString file = BundledIconFile(bundledName);
    const QIcon bundled = file.isEmpty() ? QIcon() : QIcon(file);
    // An empty theme name skips the theme entirely; otherwise fromTheme returns the bundled icon
    // when the theme has none by that name.
    return themeName.isEmpty() ? bundled : QIcon::fromTheme(themeName, bundled);
}

} // namespace tessarin
