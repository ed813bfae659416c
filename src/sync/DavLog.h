// The logging category of the DAV client and its sync ("tessarin.sync.dav"). Lines name
// addresses and items, never a password.
#pragma once

#include <QLoggingCategory>

namespace tessarin
{

Q_DECLARE_LOGGING_CATEGORY(logDav)

} // namespace tessarin
