/*
 * Defines the DAV logging category and reads texts of section DavSync from the language file.
 */
#include "sync/DavLog.h"

#include "platform/LangFile.h"

namespace tessarin
{

Q_LOGGING_CATEGORY(logDav, "tessarin.sync.dav")

QString DavText(const char *key)
{
    static const QString section = QStringLiteral("DavSync");
    return GetLangStr(section, QLatin1String(key));
}

} // namespace tessarin
