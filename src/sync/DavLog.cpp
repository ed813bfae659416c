#include "sync/DavLog.h"

namespace tessarin
{

Q_LOGGING_CATEGORY(logDav, "tessarin.sync.dav")

} // namespace tessarin
