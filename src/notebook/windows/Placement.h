// The window-placement file Tessarin.ini of the program folder, where the notebook keeps
// its panel sizes and the search window its title history.
#pragma once

#include "platform/ProgramFolder.h"

#include <QSettings>

namespace tessarin
{

inline QSettings placementFile()
{
    return QSettings(appPath() + QStringLiteral("Tessarin.ini"), QSettings::IniFormat);
}

} // namespace tessarin
