// The logging category of the addressbook library ("tessarin.addressbook"); failures are logged with
// logIfFailed (storage/Log.h).
#pragma once

#include "storage/Log.h"

namespace tessarin
{

Q_DECLARE_LOGGING_CATEGORY(logAddressBook)

} // namespace tessarin
