/*
 * Defines the mail library's logging category, declared in mail/Log.h.
 */
#include "mail/Log.h"

namespace tessarin
{

Q_LOGGING_CATEGORY(logMail, "tessarin.mail")

} // namespace tessarin
