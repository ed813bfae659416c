// The logging category of the DAV client and its sync ("tessarin.sync.dav"), whose lines
// name addresses and items, never a password; and the texts of section "DavSync" of the
// language file.
#pragma once

#include <QLoggingCategory>
#include <QString>

namespace tessarin
{

Q_DECLARE_LOGGING_CATEGORY(logDav)

// The text of `key` in section "DavSync" of the active language file.
QString DavText(const char *key);

} // namespace tessarin
