// The logging category of the sync library ("tessarin.sync"); failures are logged with
// logIfFailed (storage/Log.h).
#pragma once

#include "storage/Log.h"

namespace tessarin
{

Q_DECLARE_LOGGING_CATEGORY(logSync)

} // namespace tessarin
