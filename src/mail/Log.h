// The logging category of the mail library ("tessarin.mail"); failures are logged with
// logIfFailed (storage/Log.h).
#pragma once

#include "storage/Log.h"

namespace tessarin
{

Q_DECLARE_LOGGING_CATEGORY(logMail)

} // namespace tessarin
