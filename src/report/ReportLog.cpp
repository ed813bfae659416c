/*
 * Defines the report engine's logging category that its header declares.
 */
#include "report/ReportLog.h"

namespace tessarin::report
{
Q_LOGGING_CATEGORY(lcReport, "tessarin.report")
} // namespace tessarin::report
