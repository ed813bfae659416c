// The restore of a user's data from a backup folder (the layout of BackupCopy.h) into the
// user's data folder and mail folder. Before anything is replaced, the user's current files
// are kept in a dated folder beside them ("BeforeRestore-<yyyyMMdd-HHmmss>/", in the backup
// layout), so that restoring from that folder undoes an accidental restore. A copy that fails
// half-way puts every file back as it was, and removes the files the restore had added.
//
// The caller closes the user's tables before run() and holds no archive open while it runs;
// the archive lock is held from the first kept file to the last copy.
#pragma once

#include "storage/Status.h"
#include "sync/BackupCopy.h"

#include <QList>
#include <QString>

namespace tessarin
{

class DataRestore
{
public:
    // Folders end with "/"; an empty mail folder leaves the mail archives alone.
    DataRestore(const QString &backupFolder, const QString &userName, const QString &dataFolder,
                const QString &mailFolder);

    // Whether `folder` holds a backup of `userName` (its user archive).
    static bool holdsUser(const QString &folder, const QString &userName);

    // Keeps the current files, then copies the user archive (progress 5), the photo archive
    // (10), the note archives the backup has (15) and the mail archives (50). Note archives
    // the backup lacks stay as they are. On failure every file is as before and the kept
    // folder is gone unless putting a file back failed too (the message then names it).
    Status run(const CopyProgress &progress = {});

    // Puts back the files of before run(): a restored archive that turns out unreadable.
    Status rollBack();

    // Whether files replaced by run() could not all be put back (after a failed run() or
    // rollBack()); the kept folder then holds them.
    bool putBackPending() const { return !m_replaced.isEmpty(); }

    // The folder that keeps the files of before the restore (after run()).
    QString keptFolder() const { return m_kept; }

private:
    struct Copy {
        QString from, to;
        QString kept; // where the current file goes before it is replaced
        int percent;
    };
    struct Replaced {
        QString target;
        QString kept; // empty: the restore added the file
    };
    Status keepCurrentFiles(const QList<Copy> &copies);
    Status abandon(const Status &failure);

    QString m_backup, m_user, m_data, m_mail, m_kept;
    QList<Replaced> m_replaced;
};

} // namespace tessarin
