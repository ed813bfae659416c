// The manual backup: a user's archives copied, as they lie on the disk, into a folder the user
// names (a USB stick, another disk). Plain file copies, nothing opened or re-packed:
//
//   backup folder file            copied from the user data folder (or the mail folder)
//   <user>.gdb                    <user>.gdb
//   <user>Photo.gdb               <user>Photo.gdb
//   <user>Note<N>.gdb, N = 1, 2…  <user>Note<N>.gdb, as long as the numbers run on
//   msg/<name>.ezm                mail folder <name>.ezm (when the mail archives go too)
//
// A file is copied when the backup lacks it or holds other bytes, so a second backup of
// unchanged data writes nothing. Every copy goes through a temporary file renamed over the
// old one, so a failed copy leaves the backup's earlier file whole.
#pragma once

#include "storage/Status.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tessarin
{

// What a copy did.
enum class CopyOutcome { Copied, Unchanged, NoSource, Failed };

// Copies `source` over `destination` unless the destination already holds the same bytes:
// files of equal size are compared byte for byte, since an archive can change without
// changing its size. NoSource when `source` does not exist.
CopyOutcome CopyIfSizeDiffers(const QString &source, const QString &destination);

// The archive names of a user that exist in `folder` (ending with "/"): the user archive,
// the photo archive and the note archives from 1 up to the first missing number.
QStringList userArchiveNames(const QString &folder, const QString &userName);

// The mail archives ("*.ezm") of `folder`, by name.
QStringList mailArchiveNames(const QString &folder);

// Called before each file with its name and the share of the work done (0 to 100).
using CopyProgress = std::function<void(const QString &fileName, int percent)>;

struct BackupRequest {
    QString userName;
    QString dataFolder;   // the user's data folder, ending with "/"
    QString mailFolder;   // ending with "/"; empty: the mail archives stay out
    QString backupFolder; // created when missing
};

struct BackupReport {
    int copied = 0;
    QStringList failed; // files that could not be copied
    Status status;      // the first failure, or ok
};

// Copies the user's archives into the backup folder (layout above) under the archive lock,
// one file at a time; a file that fails does not stop the others. The status fails when
// any file failed or the backup folder has no user archive afterwards.
BackupReport BackUpUserData(const BackupRequest &request, const CopyProgress &progress = {});

} // namespace tessarin
