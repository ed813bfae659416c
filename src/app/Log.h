// The logging category of the app library ("tessarin.app"); failures are logged with
// logIfFailed (storage/Log.h).
#pragma once

#include "storage/Log.h"

namespace tessarin
{

Q_DECLARE_LOGGING_CATEGORY(logApp)

} // namespace tessarin
