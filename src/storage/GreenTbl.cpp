#include "storage/GreenTbl.h"

#include "platform/ArchiveLock.h"
#include "storage/MemberCodec.h"
#include "storage/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <functional>

namespace tessarin
{

namespace
{

// Pause between attempts: long enough for another program to let go of the archive, short
// enough that the lock is not held long when the archive stays unusable.
constexpr unsigned long kPauseMs = 50;

// Runs `attempt` until it succeeds or TGnTbl::maxAttempts have failed; returns the last outcome.
Status withAttempts(const std::function<Status()> &attempt)
{
    Status status;
    for (int i = 1; i <= TGnTbl::maxAttempts; ++i) {
        status = attempt();
        if (status || i == TGnTbl::maxAttempts) break;
        QThread::msleep(kPauseMs);
    }
    return status;
}

bool isBlank(const QString &name)
{
    return name.trimmed().isEmpty();
}

} // namespace

TGnDb::TGnDb(QObject *parent) : QObject(parent) {}

TGnTbl::TGnTbl(MemoryDatabase &mdb, const QString &name, QObject *parent) : TDataSet(mdb, name, parent) {}

Status TGnTbl::OpenTable()
{
    // An open table whose member could not be read is read again: it must keep saying so,
    // never pass for an empty table.
    if (Active()) return m_loadFailed ? LoadTable() : Status();
    if (Status s = CreateDataSet(); !s) return s;
    return LoadTable();
}

Status TGnTbl::LoadTable()
{
    if (isBlank(FileName)) return {};
    if (!Database) return Status::error(QStringLiteral("table %1 has no database").arg(name()));
    const QString archive = Database->archivePath();
    if (!QFileInfo::exists(archive)) {
        m_loadFailed = false;
        return {};
    }

    const ArchiveLocker lock;
    const QString password = Database->password;
    const Status status = withAttempts([&]() -> Status {
        QByteArray bytes;
        if (Status s = ZipArchive::readMember(archive, FileName, password, &bytes); !s) return s;
        return bytes.isEmpty() ? Status() : MemberCodec::decode(bytes, *this);
    });
    m_loadFailed = !status;
    if (!status)
        return Status::error(QStringLiteral("Cannot load table %1 from member %2 of %3 after %4 attempts: %5")
                                 .arg(name(), FileName, QDir::toNativeSeparators(archive),
                                      QString::number(maxAttempts), status.message()));
    return {};
}

Status TGnTbl::SaveTable()
{
    if (ReadOnly) return {};
    if (!Database) return Status::error(QStringLiteral("table %1 has no database").arg(name()));
    const QString archive = Database->archivePath();
    if (m_loadFailed)
        return Status::error(QStringLiteral("Table %1 is not saved: its member %2 of %3 could not be read, "
                                            "and saving would replace it")
                                 .arg(name(), FileName, QDir::toNativeSeparators(archive)));

    const ArchiveLocker lock;
    if (Status s = FinishEdit(); !s) return s;
    if (isBlank(FileName)) return {};
    // The encoding does not change between attempts; only the writing is tried again.
    QByteArray bytes;
    if (Status s = MemberCodec::encode(*this, &bytes); !s) return s;
    const QString password = Database->password;
    const Status status =
        withAttempts([&] { return ZipArchive::writeMember(archive, FileName, bytes, password); });
    if (!status)
        return Status::error(QStringLiteral("Cannot save table %1 as member %2 of %3 after %4 attempts: %5")
                                 .arg(name(), FileName, QDir::toNativeSeparators(archive),
                                      QString::number(maxAttempts), status.message()));
    return {};
}

Status TGnTbl::CloseTable()
{
    Status status;
    if (Active()) {
        status = SaveTable();
        Close();
    }
    m_loadFailed = false;
    return status;
}

} // namespace tessarin
