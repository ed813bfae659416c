// The logging category of the ui library ("tessarin.ui"); failures are logged with
// logIfFailed (storage/Log.h).
#pragma once

#include "storage/Log.h"

namespace tessarin
{

Q_DECLARE_LOGGING_CATEGORY(logUi)
// The dialogs shown, at info level; off unless QT_LOGGING_RULES="tessarin.ui.windows.info=true".
Q_DECLARE_LOGGING_CATEGORY(logWindows)

} // namespace tessarin
