// The log of what each sync with the DAV server did, kept in the signed-in user's data
// folder as "DavSync.log" (UTF-8 text, one line per entry). Each sync appends its lines;
// the file keeps only its newest kDavLogLines lines, so it never grows without bound. The
// lines name items and addresses, never a password.
#pragma once

#include "storage/Status.h"

#include <QString>
#include <QStringList>

namespace tessarin
{

inline constexpr int kDavLogLines = 2000;

// The log file of the signed-in user.
QString DavLogPath();

// Appends `lines` to the log at `path` (taken when the sync began, so a change of user
// meanwhile does not move its lines) and cuts the file to its newest kDavLogLines lines. The file is replaced
// whole, so a failed write leaves the log as it was; the error names the file.
Status AppendDavLog(const QString &path, const QStringList &lines);

// The whole log at `path`; "" when none was written yet or it cannot be read.
QString ReadDavLog(const QString &path);

} // namespace tessarin
