/*
 * Defines the notebook's logging category "tessarin.notebook".
 */
#include "notebook/NoteLog.h"

namespace tessarin
{

Q_LOGGING_CATEGORY(logNotebook, "tessarin.notebook")

} // namespace tessarin
