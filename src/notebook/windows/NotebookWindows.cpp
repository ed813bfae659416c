/*
 * Adds the notebook window to the form registry as TNoteFrm, building a new one for each request.
 */
#include "notebook/windows/NotebookWindows.h"

#include "notebook/windows/NoteFrm.h"
#include "ui/FormRegistry.h"

namespace tessarin
{

void RegisterNotebookWindows()
{
    RegisterForm(QStringLiteral("TNoteFrm"), [] { return new TNoteFrm; });
}

} // namespace tessarin
