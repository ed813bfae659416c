/*
 * Makes the manual backup by plain file copies, skipping any file whose backup already holds the
 * same bytes. BackUpUserData builds a list of jobs from userArchiveNames and mailArchiveNames,
 * then runs each one through CopyIfSizeDiffers. Each copy is made under its own archive lock. A
 * failed job is recorded in the report and the loop moves on. The status keeps only the first
 * failure.
 */
#include "sync/BackupCopy.h"

#include "platform/ArchiveLock.h"
#include "platform/FileOps.h"
#include "platform/LangFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessarin
{

namespace
{

// Reports false when either file cannot be opened, so an unreadable pair counts as different and
// gets copied.
bool sameContent(const QString &a, const QString &b)
{
    QFile first(a), second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)) return false;
    if (first.size() != second.size()) return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!first.atEnd()) {
        const QByteArray left = first.read(kChunk);
        // An empty read before atEnd means the read failed; returning false here also stops the
        // loop from spinning without progress.
        if (left.isEmpty() || left != second.read(kChunk)) return false;
    }
    return true;
}

QString copyFailedText(const QString &file)
{
    return GetLangStr(QStringLiteral("CopyFileFailed")) + QDir::toNativeSeparators(file);
}

} // namespace

CopyOutcome CopyIfSizeDiffers(const QString &source, const QString &destination)
{
    if (!QFileInfo::exists(source)) return CopyOutcome::NoSource;
    // The content is compared only when the destination exists; a missing destination goes
    // straight to the copy.
    if (QFileInfo::exists(destination) && sameContent(source, destination)) return CopyOutcome::Unchanged;
    return copyFileReplacing(source, destination) ? CopyOutcome::Copied : CopyOutcome::Failed;
}

// Note archives are probed from 1 upward and stop at the first gap: with Note1, Note2 and Note4
// present, only Note1 and Note2 are listed.
QStringList userArchiveNames(const QString &folder, const QString &userName)
{
    QStringList names;
    for (const QString &name : {userName + QStringLiteral(".gdb"), userName + QStringLiteral("Photo.gdb")})
        if (QFileInfo::exists(folder + name)) names << name;
    for (int n = 1;; ++n) {
        const QString note = userName + QStringLiteral("Note%1.gdb").arg(n);
        if (!QFileInfo::exists(folder + note)) break;
        names << note;
    }
    return names;
}

QStringList mailArchiveNames(const QString &folder)
{
    // An empty folder would make QDir list the current directory, so it yields no names instead.
    if (folder.isEmpty()) return {};
    return QDir(folder).entryList({QStringLiteral("*.ezm")}, QDir::Files, QDir::Name);
}

BackupReport BackUpUserData(const BackupRequest &request, const CopyProgress &progress)
{
    BackupReport report;
    // absolutePath drops any trailing separator, so one is added back before file names are
    // appended.
    const QString target = QDir(request.backupFolder).absolutePath() + u'/';
    // The status is replaced only while it is still ok, so the report keeps the first failure.
    const auto fail = [&report](const QString &text) {
        if (report.status) report.status = Status::error(text);
    };
    if (!makePrivateFolder(target)) {
        fail(copyFailedText(target));
        return report;
    }

    struct Job {
        QString from, to, name;
    };
    QList<Job> jobs;
    for (const QString &name : userArchiveNames(request.dataFolder, request.userName))
        jobs.append({request.dataFolder + name, target + name, name});
    const QStringList mail = mailArchiveNames(request.mailFolder);
    // When no mail folder is given, no "msg" subfolder is made. When making it fails, no mail jobs
    // are queued.
    if (!request.mailFolder.isEmpty() && !makePrivateFolder(target + QStringLiteral("msg")))
        fail(copyFailedText(target + QStringLiteral("msg")));
    else
        for (const QString &name : mail)
            jobs.append({request.mailFolder + name, target + QStringLiteral("msg/") + name, name});

    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const Job &job = jobs.at(i);
        // The percent is the share of jobs started: with 4 jobs, the third (i = 2) reports 50.
        if (progress) progress(job.name, int(i * 100 / jobs.size()));
        // A save of another running copy of the program must not change the file mid-copy.
        ArchiveLocker lock(ArchiveLock::MemberStoreWaitMs);
        if (!lock.ok()) {
            report.failed << job.from;
            fail(ArchiveLock::error());
            continue;
        }
        switch (CopyIfSizeDiffers(job.from, job.to)) {
        case CopyOutcome::Copied:
            ++report.copied;
            break;
        case CopyOutcome::Unchanged:
            break;
        case CopyOutcome::NoSource:
        case CopyOutcome::Failed:
            report.failed << job.from;
            fail(copyFailedText(job.from));
            break;
        }
    }
    if (progress) progress(QString(), 100);
    // Without the user archive in the backup, the backup fails even when every job succeeded. The
    // message names the source archive.
    if (!QFileInfo::exists(target + request.userName + QStringLiteral(".gdb")))
        fail(copyFailedText(request.dataFolder + request.userName + QStringLiteral(".gdb")));
    return report;
}

} // namespace tessarin
