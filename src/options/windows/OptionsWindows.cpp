/*
 * Adds the options window to the form registry as TSetOptionFrm, building a new one for each
 * request.
 */
#include "options/windows/OptionsWindows.h"

#include "options/windows/SetOption.h"
#include "ui/FormRegistry.h"

namespace tessarin
{

void RegisterOptionsWindows()
{
    RegisterForm(QStringLiteral("TSetOptionFrm"), [] { return new TSetOptionFrm; });
}

} // namespace tessarin
