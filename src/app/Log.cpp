#include "app/Log.h"

namespace tessarin
{

Q_LOGGING_CATEGORY(logApp, "tessarin.app")

} // namespace tessarin
