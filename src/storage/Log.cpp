/*
 * Defines the storage logging category and writes each failed Status as one warning of the
 * caller's category.
 */
#include "storage/Log.h"

namespace tessarin
{

Q_LOGGING_CATEGORY(logStorage, "tessarin.storage")

void logIfFailed(const QLoggingCategory &(*category)(), const Status &status, const QString &what)
{
    // noquote stops the joined text from being printed inside quotation marks.
    if (!status.ok()) qCWarning(category).noquote() << what + QStringLiteral(": ") + status.message();
}

} // namespace tessarin
