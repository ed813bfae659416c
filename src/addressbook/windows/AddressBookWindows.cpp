/*
 * Registers a factory for each of the three address book windows under its class name, so the form
 * registry can build a new window when asked for that name.
 */
#include "addressbook/windows/AddressBookWindows.h"

#include "addressbook/windows/AddrBook.h"
#include "addressbook/windows/ComTel.h"
#include "addressbook/windows/ZipCode.h"
#include "ui/FormRegistry.h"

namespace tessarin
{

void RegisterAddressBookWindows()
{
    RegisterForm(QStringLiteral("TAddrBookFrm"), [] { return new TAddrBookFrm; });
    RegisterForm(QStringLiteral("TZipCodeFrm"), [] { return new TZipCodeFrm; });
    RegisterForm(QStringLiteral("TComTelFrm"), [] { return new TComTelFrm; });
}

} // namespace tessarin
