/*
 * Restores a user's archives from a backup folder, and first keeps the current files in a fresh
 * folder so the restore can be undone. run plans one Copy per archive, then keepCurrentFiles saves
 * the current files. Each copy then goes through CopyIfSizeDiffers, and every copy that replaced
 * or added a file is logged in m_replaced. On a failure, abandon calls rollBack, which walks
 * m_replaced backwards. It puts each kept file back, or removes a file the restore added. The
 * whole sequence runs under one archive lock.
 */
#include "sync/DataRestore.h"

#include "platform/ArchiveLock.h"
#include "platform/Clock.h"
#include "platform/FileOps.h"
#include "platform/LangFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessarin
{

namespace
{

QString text(const char *key, const QString &file)
{
    return GetLangStr(QString::fromLatin1(key)) + QDir::toNativeSeparators(file);
}

// A backup written on a system that ignores letter case may call its mail folder "Msg".
QString backupMailFolder(const QString &backup)
{
    // The three spellings are tried in this order, and the first existing folder wins.
    for (const QString &name : {QStringLiteral("msg"), QStringLiteral("Msg"), QStringLiteral("MSG")})
        if (QFileInfo(backup + name).isDir()) return backup + name + u'/';
    return {};
}

QString newKeptFolder(const QString &dataFolder)
{
    // If a folder of that second already exists, "-2", "-3" and so on are appended until the name
    // is free.
    const QString base = dataFolder + QStringLiteral("BeforeRestore-") +
                         Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString folder = base;
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = base + QStringLiteral("-%1").arg(n);
    return folder + u'/';
}

} // namespace

DataRestore::DataRestore(const QString &backupFolder, const QString &userName, const QString &dataFolder,
                         const QString &mailFolder)
    : m_backup(backupFolder), m_user(userName), m_data(dataFolder), m_mail(mailFolder)
{
}

bool DataRestore::holdsUser(const QString &folder, const QString &userName)
{
    return QFileInfo(folder + userName + QStringLiteral(".gdb")).isFile();
}

Status DataRestore::run(const CopyProgress &progress)
{
    m_replaced.clear();
    // The kept folder's name is fixed before the backup is checked. If the check fails, nothing is
    // created on the disk.
    m_kept = newKeptFolder(m_data);
    if (!holdsUser(m_backup, m_user)) return Status::error(GetLangStr(QStringLiteral("DBFolderErr")));

    QList<Copy> copies;
    const auto add = [&](const QString &from, const QString &to, const QString &kept, int percent) {
        copies.append({from, to, kept, percent});
    };
    for (const QString &name : userArchiveNames(m_backup, m_user)) {
        // The progress value is fixed per kind of archive: the user archive reports 5, the photo
        // archive 10 and every note archive 15.
        const int percent = name == m_user + QStringLiteral(".gdb")        ? 5
                            : name == m_user + QStringLiteral("Photo.gdb") ? 10
                                                                           : 15;
        add(m_backup + name, m_data + name, m_kept + name, percent);
    }
    const QString mailSource = backupMailFolder(m_backup);
    if (!m_mail.isEmpty() && !mailSource.isEmpty())
        for (const QString &name : mailArchiveNames(mailSource))
            add(mailSource + name, m_mail + name, m_kept + QStringLiteral("msg/") + name, 50);

    ArchiveLocker lock(ArchiveLock::MemberStoreWaitMs);
    if (!lock.ok()) return Status::error(ArchiveLock::error());
    // If keeping the current files fails, nothing has been replaced yet, so only the partly filled
    // kept folder is removed.
    if (Status kept = keepCurrentFiles(copies); !kept) {
        QDir(m_kept).removeRecursively();
        return kept;
    }
    for (const Copy &copy : copies) {
        if (progress) progress(QFileInfo(copy.from).fileName(), copy.percent);
        if (!makePrivateFolder(QFileInfo(copy.to).absolutePath()))
            return abandon(Status::error(text("CopyFileFailed", copy.to)));
        // Whether the target existed must be read before the copy. An empty kept path later tells
        // rollBack to delete the file rather than copy it back.
        const bool existed = QFileInfo::exists(copy.to);
        switch (CopyIfSizeDiffers(copy.from, copy.to)) {
        case CopyOutcome::Copied:
            m_replaced.append({copy.to, existed ? copy.kept : QString()});
            break;
        case CopyOutcome::Unchanged:
            break;
        case CopyOutcome::NoSource:
        case CopyOutcome::Failed:
            return abandon(Status::error(text("CopyFileFailed", copy.from)));
        }
    }
    if (progress) progress(QString(), 100);
    return {};
}

Status DataRestore::keepCurrentFiles(const QList<Copy> &copies)
{
    if (!makePrivateFolder(m_kept)) return Status::error(text("CopyFileFailed", m_kept));
    // Every archive of the user goes, also those the backup lacks, so that the kept folder
    // is a whole backup of before.
    for (const QString &name : userArchiveNames(m_data, m_user))
        if (!copyFileReplacing(m_data + name, m_kept + name))
            return Status::error(text("CopyFileFailed", m_data + name));
    for (const Copy &copy : copies) {
        // User archives were already kept above, and targets that do not exist yet have nothing to
        // keep. In practice this mostly saves the mail archives.
        if (QFileInfo::exists(copy.kept) || !QFileInfo::exists(copy.to)) continue;
        if (!makePrivateFolder(QFileInfo(copy.kept).absolutePath()) || !copyFileReplacing(copy.to, copy.kept))
            return Status::error(text("CopyFileFailed", copy.to));
    }
    return {};
}

Status DataRestore::abandon(const Status &failure)
{
    const Status putBack = rollBack();
    // When putting files back fails, the original failure and the rollback message are joined, one
    // per line.
    return putBack ? failure : Status::error(failure.message() + u'\n' + putBack.message());
}

Status DataRestore::rollBack()
{
    QStringList failed;
    // Files are restored in reverse order of replacement.
    for (auto it = m_replaced.crbegin(); it != m_replaced.crend(); ++it) {
        const bool back =
            it->kept.isEmpty() ? QFile::remove(it->target) : copyFileReplacing(it->kept, it->target);
        if (!back) failed << it->target;
    }
    // On any failure, m_replaced and the kept folder stay, so putBackPending stays true and the
    // old files are not lost.
    if (!failed.isEmpty()) return Status::error(text("RestoreNotUndone", m_kept));
    m_replaced.clear();
    QDir(m_kept).removeRecursively();
    return {};
}

} // namespace tessarin
