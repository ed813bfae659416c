// The logging category of the options library ("tessarin.options"); failures nobody asked
// for are logged with logIfFailed (storage/Log.h).
#pragma once

#include "storage/Log.h"

namespace tessarin
{

Q_DECLARE_LOGGING_CATEGORY(logOptions)

} // namespace tessarin
