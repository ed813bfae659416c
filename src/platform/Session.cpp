/*
 * Holds the single process-wide Session, created on the first session() call.
 */
#include "platform/Session.h"

namespace tessarin
{

Session &session()
{
    static Session s;
    return s;
}

} // namespace tessarin
