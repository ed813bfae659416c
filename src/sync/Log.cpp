/*
 * Defines the sync library's logging category, declared in sync/Log.h.
 */
#include "sync/Log.h"

namespace tessarin
{

Q_LOGGING_CATEGORY(logSync, "tessarin.sync")

} // namespace tessarin
