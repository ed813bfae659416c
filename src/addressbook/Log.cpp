/*
 * Defines the logging category under which address book code logs its failures.
 */
#include "addressbook/Log.h"

namespace tessarin
{

Q_LOGGING_CATEGORY(logAddressBook, "tessarin.addressbook")

} // namespace tessarin
