#include "storage/GreenTbl.h"

#include "platform/ArchiveLock.h"
#include "storage/MemberCodec.h"
#include "storage/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <functional>
#include <new>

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
    const quint64 created = changeCount();
    const Status loaded = LoadTable();
    // Nothing was loaded: the member is absent, which is what an empty table stores.
    if (loaded && changeCount() == created && !isBlank(FileName) && Database) {
        m_absent = member();
        m_absentAt = created;
    }
    return loaded;
}

TGnTbl::Member TGnTbl::member() const
{
    return {Database ? Database->archivePath() : QString(), FileName.toLower(),
            Database ? Database->password : QString()};
}

void TGnTbl::inStepWith(const Member &m)
{
    if (m_inStepAt != changeCount()) {
        m_inStep.clear();
        m_inStepAt = changeCount();
    }
    if (!m_inStep.contains(m)) m_inStep.append(m);
}

bool TGnTbl::isInStepWith(const Member &m) const
{
    return m_inStepAt == changeCount() && m_inStep.contains(m);
}

bool TGnTbl::needsSave() const
{
    if (!Active() || ReadOnly || !Database || isBlank(FileName)) return false;
    const Member m = member();
    if (isInStepWith(m)) return false;
    return !(m_absent == m && m_absentAt == changeCount());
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
    if (!lock.ok()) {
        m_loadFailed = true; // the member was not read: a save must not replace it
        return Status::error(ArchiveLock::error());
    }
    const QString password = Database->password;
    bool decoded = false;
    const Status status = withAttempts([&]() -> Status {
        // A member that fits its size limit may still not fit the memory left: an error
        // like any other, never an abort.
        try {
            QByteArray bytes;
            if (Status s = ZipArchive::readMember(archive, FileName, password, &bytes); !s) return s;
            decoded = !bytes.isEmpty();
            return bytes.isEmpty() ? Status() : MemberCodec::decode(bytes, *this);
        } catch (const std::bad_alloc &) {
            return Status::error(QStringLiteral("not enough memory to load it"));
        }
    });
    m_loadFailed = !status;
    if (!status)
        return Status::error(QStringLiteral("Cannot load table %1 from member %2 of %3 after %4 attempts: %5")
                                 .arg(name(), FileName, QDir::toNativeSeparators(archive),
                                      QString::number(maxAttempts), status.message()));
    if (decoded) inStepWith(member());
    return {};
}

Status TGnTbl::saveError(const Status &status) const
{
    return Status::error(QStringLiteral("Cannot save table %1 as member %2 of %3 after %4 attempts: %5")
                             .arg(name(), FileName, QDir::toNativeSeparators(Database->archivePath()),
                                  QString::number(maxAttempts), status.message()));
}

Status TGnTbl::prepareSave(bool onlyChanged, QByteArray *bytes, bool *skip)
{
    *skip = true;
    if (ReadOnly) return {};
    if (!Database) return Status::error(QStringLiteral("table %1 has no database").arg(name()));
    if (m_loadFailed)
        return Status::error(QStringLiteral("Table %1 is not saved: its member %2 of %3 could not be read, "
                                            "and saving would replace it")
                                 .arg(name(), FileName, QDir::toNativeSeparators(Database->archivePath())));
    if (Status s = FinishEdit(); !s) return s;
    if (isBlank(FileName)) return {};
    if (onlyChanged ? !needsSave() : isInStepWith(member())) return {};
    *skip = false;
    return MemberCodec::encode(*this, bytes);
}

Status TGnTbl::save(bool onlyChanged)
{
    const ArchiveLocker lock;
    if (!lock.ok()) return Status::error(ArchiveLock::error());
    // The encoding does not change between attempts; only the writing is tried again.
    QByteArray bytes;
    bool skip = true;
    if (Status s = prepareSave(onlyChanged, &bytes, &skip); !s || skip) return s;
    const Member m = member();
    const Status status =
        withAttempts([&] { return ZipArchive::writeMember(m.archive, FileName, bytes, m.password); });
    if (!status) return saveError(status);
    inStepWith(m);
    return {};
}

Status TGnTbl::SaveTable()
{
    return save(false);
}

Status TGnTbl::SaveChangedTables(const QList<TGnTbl *> &tables)
{
    struct Pending {
        TGnTbl *table;
        Member member;
        QByteArray bytes;
        bool superseded = false; // a later table names the same member
    };
    Status first;
    const auto keep = [&first](const Status &s) {
        if (first.ok() && !s.ok()) first = s;
    };
    const auto sameArchive = [](const Member &a, const Member &b) {
        return a.archive == b.archive && a.password == b.password;
    };
    const ArchiveLocker lock;
    if (!lock.ok()) return Status::error(ArchiveLock::error());
    QList<Pending> pending;
    for (TGnTbl *t : tables) {
        if (!t->Active()) continue;
        QByteArray bytes;
        bool skip = true;
        if (Status s = t->prepareSave(true, &bytes, &skip); !s || skip) {
            keep(s);
            continue;
        }
        const Member m = t->member();
        for (Pending &p : pending) {
            if (p.member.archive == m.archive && p.member.name == m.name) p.superseded = true;
        }
        pending.append({t, m, std::move(bytes)});
    }
    while (!pending.isEmpty()) {
        const Member archive = pending.first().member;
        QList<QPair<QString, QByteArray>> members;
        QList<TGnTbl *> written;
        for (const Pending &p : std::as_const(pending)) {
            if (!sameArchive(p.member, archive)) continue;
            if (!p.superseded) members.append({p.table->FileName, p.bytes});
            written.append(p.table);
        }
        pending.removeIf([&](const Pending &p) { return sameArchive(p.member, archive); });
        const Status status = withAttempts(
            [&] { return ZipArchive::writeMembers(archive.archive, members, archive.password); });
        if (!status) {
            keep(written.first()->saveError(status));
            continue;
        }
        // A superseded table counts as saved and then overwritten, as closing the tables one
        // by one would have left it.
        for (TGnTbl *t : std::as_const(written))
            t->inStepWith(t->member());
    }
    return first;
}

Status TGnTbl::CloseTable()
{
    Status status;
    if (Active()) {
        status = save(true);
        Close();
    }
    m_loadFailed = false;
    return status;
}

} // namespace tessarin
