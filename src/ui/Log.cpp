/*
 * Defines both ui categories; the windows one starts at warnings.
 */
#include "ui/Log.h"

namespace tessarin
{

Q_LOGGING_CATEGORY(logUi, "tessarin.ui")
Q_LOGGING_CATEGORY(logWindows, "tessarin.ui.windows", QtWarningMsg)

} // namespace tessarin
