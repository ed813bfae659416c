// The logging category of the ui library ("tessarin.ui"); failures are logged with
// logIfFailed (storage/Log.h).
#pragma once

#include "storage/Log.h"

namespace tessarin
{

Q_DECLARE_LOGGING_CATEGORY(logUi)

} // namespace tessarin
