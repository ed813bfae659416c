// Logging of the storage library: its category ("tessarin.storage"), and the one way every
// library logs a failed Status where nobody acted (a user who acted sees a message box).
// Messages name tables, members and files, never a password or key.
#pragma once

#include "storage/Status.h"

#include <QLoggingCategory>

namespace tessarin
{

Q_DECLARE_LOGGING_CATEGORY(logStorage)

// Logs a failed status as a warning of `category` ("<what>: <message>"); an ok one logs nothing.
void logIfFailed(const QLoggingCategory &(*category)(), const Status &status, const QString &what);

} // namespace tessarin
