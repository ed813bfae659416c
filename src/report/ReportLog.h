// The logging category of the report engine, for what nobody is there to be told.
#pragma once

#include <QLoggingCategory>

namespace tessarin::report
{
Q_DECLARE_LOGGING_CATEGORY(lcReport)
} // namespace tessarin::report
