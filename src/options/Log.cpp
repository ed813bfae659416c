/*
 * Defines the options library's logging category that options/Log.h declares.
 */
#include "options/Log.h"

namespace tessarin
{

Q_LOGGING_CATEGORY(logOptions, "tessarin.options")

} // namespace tessarin
