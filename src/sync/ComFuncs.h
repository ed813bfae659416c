// File helpers of the weekday copies made at every start-up. Plain file copies: nothing is
// opened or re-packed. None of them reports anything; a copy that fails is skipped, and a
// copy that replaces a file never leaves the old file damaged.
#pragma once

#include <QString>

namespace tessarin
{

// Whether today's file (`current` bytes) is below three quarters of the week-old copy
// (`previous` bytes), worked out in unsigned 32 bits: previous * 3 wraps and the division
// truncates, exactly as the guard copies of existing installations were decided.
bool dayCopyNeedsGuard(quint32 current, quint32 previous);

// The folder of a weekday's copies in `folder` (ending with "/"): folder + "Day<w>/". A
// folder of the older spelling "day<w>" is renamed to it first; when that fails, its path is
// given, so the copies already there are still read and replaced.
QString DayCopyFolder(const QString &folder, int weekday);

// The weekday copy of `fileName` from the data folder into its subfolder "Day<w>/", w the
// weekday of Clock::today() (1 = Monday ... 7 = Sunday). Folders end with "/".
// When the data folder lacks the file and differs from `defaultFolder`, the default
// folder's file is copied in first. When today's file is smaller than three quarters of
// the week-old copy (sizes and arithmetic in unsigned 32 bits), that copy is kept as
// "<fileName>.1" before it is replaced.
void KeepDayCopy(const QString &fileName, const QString &dataFolder, const QString &defaultFolder);

// Copies the mail archives "*.ezm" of `source` into `destination` (both ending with "/"),
// in name order, up to the first one that `destination` already has. Nothing happens when
// the two folders are one text apart from letter case.
void CopyMissingEzm(const QString &destination, const QString &source);

} // namespace tessarin
