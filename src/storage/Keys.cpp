#include "storage/Keys.h"

#include "platform/ProgramFolder.h"

#include <QSettings>

namespace tessarin::Keys
{

namespace
{
// Read on every call: the program folder may be set after start-up (and by tests).
QString value(const char *key, const char *fallback)
{
    const QSettings keys(appPath() + QStringLiteral("keys.ini"), QSettings::IniFormat);
    return keys.value(QLatin1String(key), QLatin1String(fallback)).toString();
}
} // namespace

QString configPassword()
{
    return value("ConfigPassword", "kwortulbex");
}

QString userPrefix()
{
    return value("UserPrefix", "tessarinu");
}

QString packagePrefix()
{
    return value("PackagePrefix", "vexmarlictuon");
}

QString attachmentPassword()
{
    return value("AttachmentPassword", "vexmarlictuon");
}

} // namespace tessarin::Keys
