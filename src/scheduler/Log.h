// The logging category of the scheduler library ("tessarin.scheduler"); failures are logged with
// logIfFailed (storage/Log.h).
#pragma once

#include "storage/Log.h"

namespace tessarin
{

Q_DECLARE_LOGGING_CATEGORY(logScheduler)

} // namespace tessarin
