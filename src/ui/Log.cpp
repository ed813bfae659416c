#include "ui/Log.h"

namespace tessarin
{

Q_LOGGING_CATEGORY(logUi, "tessarin.ui")

} // namespace tessarin
