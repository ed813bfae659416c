/*
 * Reads and writes one key, InputUserName in section TAboutBox of Tessarin.ini in the program
 * folder, and opens the file afresh for each call.
 */
#include "app/LastUser.h"

#include "platform/ProgramFolder.h"

#include <QSettings>

namespace tessarin
{

namespace
{
QString placementFile()
{
    return appPath() + QStringLiteral("Tessarin.ini");
}
const QString kKey = QStringLiteral("TAboutBox/InputUserName");
} // namespace

QString lastUserName()
{
    return QSettings(placementFile(), QSettings::IniFormat).value(kKey).toString();
}

void rememberUserName(const QString &name)
{
    QSettings(placementFile(), QSettings::IniFormat).setValue(kKey, name);
}

} // namespace tessarin
