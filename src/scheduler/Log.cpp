/*
 * Defines the scheduler's logging category declared in Log.h.
 */
#include "scheduler/Log.h"

namespace tessarin
{

Q_LOGGING_CATEGORY(logScheduler, "tessarin.scheduler")

} // namespace tessarin
