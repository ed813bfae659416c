/*
 * Exports the user's selected tables, note bodies and mail bodies into a password-protected zip
 * package, and merges a package left by another installation. Export first calls Import, so a
 * waiting package is merged before it is overwritten. It then gathers members through
 * collectMembers and writes the package under the archive lock. A companion file records the
 * package's digest and the installation that wrote it. Import copies the package from the shared
 * folder when one is set. It merges only a package whose companion names another installation and
 * whose digest matches. m_busy, held by a FlagGuard, keeps a second export or import out while one
 * runs.
 */
#include "sync/DataSync.h"

#include "notebook/MemberStore.h"
#include "platform/ArchiveLock.h"
#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "platform/FileOps.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/FieldValue.h"
#include "storage/MemberCodec.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"
#include "storage/Settings.h"
#include "storage/ZipArchive.h"
#include "storage/datamod.h"
#include "sync/Log.h"
#include "sync/SyncMerge.h"
#include "sync/SyncPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace tessarin
{

namespace
{

// Holds a flag for one scope.
class FlagGuard
{
public:
    // The destructor sets the flag to false rather than to its earlier value, so two guards must
    // never hold the same flag at once.
    explicit FlagGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &m_flag;
};

enum class Bodies { None, Notes, Mail };

// One table of a content group; `dated` names the field the date limit applies to.
struct ExportTable {
    const char *table;
    const char *dated = "";
    Bodies bodies = Bodies::None;
};

struct ExportGroup {
    // Points at the TSyncPara switch that turns the group on. A group whose switch is off is
    // skipped whole.
    bool TSyncPara::*on;
    QList<ExportTable> tables;
};

const QList<ExportGroup> &exportGroups()
{
    // The order of tables matters. The note bodies are gathered at the NoteGrp entry from rows
    // kept at NoteBook, so NoteBook must come first.
    static const QList<ExportGroup> groups{
        {&TSyncPara::sAddr, {{"AddrBook"}}},
        {&TSyncPara::sTask, {{"Task"}}},
        {&TSyncPara::sIoBook, {{"Prof"}, {"FixSave"}, {"ArtList"}}},
        {&TSyncPara::sStock,
         {{"StkTrans"}, {"StkCash"}, {"StkFocus"}, {"FeeLists"}, {"StkAct"}, {"StkGrp"}, {"YearRec"}}},
        // The note bodies follow both note tables, so that they come after the groups.
        {&TSyncPara::sNote, {{"NoteBook", "WorkDate"}, {"NoteGrp", "", Bodies::Notes}}},
        {&TSyncPara::sMail, {{"MailList", "recvtime", Bodies::Mail}, {"MailDocs", "recvtime", Bodies::Mail}}},
    };
    return groups;
}

QString label(const QString &table)
{
    // Section "DataSync", keys "OutAddrBook" ...
    const QString section = QStringLiteral("DataSync");
    // The key is "Out" plus the table name, read from the "DataSync" section.
    return GetLangStr(section, QStringLiteral("Out") + table);
}

} // namespace

TDataSync::TDataSync(const QString &userName, QObject *parent) : QObject(parent), m_user(userName)
{
    Para.Read();
    Para.FileName = TSyncPara::packageName(userName);
}

QString TDataSync::packagePath() const
{
    // Only a file name: the setting never points the package out of the data folder.
    QString name = QFileInfo(Para.FileName).fileName();
    // A setting that reduces to an empty name or ".." falls back to the default package name.
    if (name.isEmpty() || name == QLatin1String("..")) name = TSyncPara::packageName(m_user);
    return session().UserDataPath + name;
}

QString TDataSync::companionPath() const
{
    return packagePath() + QStringLiteral(".ID");
}

void TDataSync::progress(const QString &text, int position) const
{
    if (hooks.progress) hooks.progress(text, position);
}

void TDataSync::message(const QString &text) const
{
    if (hooks.message) hooks.message(text);
}

Status TDataSync::Export()
{
    if (m_busy) {
        message(GetLangStr(QStringLiteral("SyncBusy")));
        return {};
    }
    m_cancel = false;
    // A package waiting from the other installation is merged before it is overwritten.
    if (Status imported = Import(); !imported) return imported;
    if (m_cancel) return {};
    // The guard is taken only after Import, because merge sets and clears the same flag.
    FlagGuard busy(m_busy);

    const QString package = packagePath();
    if (QFileInfo::exists(package) && !QFile::remove(package))
        return Status::error(QStringLiteral("%1 cannot be replaced").arg(package));

    QList<QPair<QString, QByteArray>> members;
    bool complete = true;
    if (Status collected = collectMembers(&members, &complete); !collected) return collected;
    // An incomplete collection means the user cancelled. No package is written, and ok is
    // returned.
    if (!complete) return {};
    // When nothing was collected, no package is written. The old one was removed above, so the
    // companion step below is skipped too.
    if (!members.isEmpty()) {
        ArchiveLocker lock;
        if (!lock.ok()) return Status::error(ArchiveLock::error());
        if (Status written = ZipArchive::writeMembers(package, members, SyncPackage::password(m_user));
            !written)
            return written;
    }
    if (QFileInfo::exists(package)) {
        QString digest;
        if (Status companion = SyncPackage::writeCompanion(companionPath(), package, &digest); !companion)
            return companion;
        // The identity and digest stored here describe the package this installation last wrote.
        SetUserStr(QStringLiteral("SyncDbDir"), SyncPackage::installationIdentity());
        SetUserStr(QStringLiteral("SyncDbMD5"), digest);
        if (Para.ByDir) {
            const QString shared = QDir(Para.ExpPath).filePath(QFileInfo(package).fileName());
            // A missing shared folder is reported to the user, but the local package still counts
            // as done.
            if (!QFileInfo(Para.ExpPath).isDir()) {
                message(GetLangStr(QStringLiteral("SyncFolderMissing")));
            } else if (!copyFileReplacing(package, shared) ||
                       !copyFileReplacing(companionPath(), shared + QStringLiteral(".id"))) {
                return Status::error(QStringLiteral("%1 cannot be written").arg(shared));
            }
        }
    }
    progress(GetLangStr(QStringLiteral("SyncDone")), 100);
    return {};
}

Status TDataSync::collectMembers(QList<QPair<QString, QByteArray>> *members, bool *complete)
{
    Tdm &d = dm();
    // The limit day itself is left out.
    const QString limit = Para.SyncAll ? QString() : shortDateText(Clock::today().addDays(-Para.syncDays()));
    MemoryDatabase scratchDb;
    QByteArray noteRows;
    for (const ExportGroup &group : exportGroups()) {
        if (!(Para.*group.on)) continue;
        for (const ExportTable &entry : group.tables) {
            TGnTbl *table = d.table(QLatin1String(entry.table));
            if (!table) continue;
            progress(GetLangStr(QStringLiteral("SyncMaking")).arg(label(table->name())), 0);
            const bool wasOpen = table->Active();
            if (Status opened = table->OpenTable(); !opened) return opened;
            progress({}, 5);
            QByteArray packet;
            // The table is encoded, then decoded into a scratch dataset. This lets rows outside
            // the date range be deleted without touching the real table.
            if (Status encoded = MemberCodec::encode(*table, &packet); !encoded) return encoded;
            progress({}, 10);
            TDataSet rows(scratchDb, QStringLiteral("tmptbl"));
            if (Status decoded = MemberCodec::decode(packet, rows); !decoded) return decoded;
            const QString field = QLatin1String(entry.dated);
            if (!limit.isEmpty() && !field.isEmpty() && !rows.IsEmpty()) {
                TQuery query(scratchDb, QStringLiteral("tmpqry"), {QStringLiteral("tmptbl")});
                const QString condition = QStringLiteral("(%1 is Null) or (%1 > '%2')").arg(field, limit);
                if (Status deleted =
                        query.ExecSql(QStringLiteral("delete from tmptbl where not (") + condition + u')');
                    !deleted)
                    return deleted;
                rows.Refresh();
                // The packet is re-encoded only after rows were deleted. Otherwise the first
                // encoding is exported as it is.
                if (Status encoded = MemberCodec::encode(rows, &packet); !encoded) return encoded;
            }
            progress({}, 75);
            if (!rows.IsEmpty()) members->append({table->FileName, packet});
            // The NoteBook rows are remembered for the NoteGrp entry. An empty result clears them,
            // so no bodies are gathered.
            if (table == &d.NoteBook) noteRows = rows.IsEmpty() ? QByteArray() : packet;
            if (!wasOpen)
                if (Status closed = table->CloseTable(); !closed) return closed;
            progress({}, 100);

            if (entry.bodies == Bodies::Notes && !noteRows.isEmpty()) {
                progress(GetLangStr(QStringLiteral("SyncMakingNotes")), 0);
                TDataSet notes(scratchDb, QStringLiteral("notes"));
                if (Status decoded = MemberCodec::decode(noteRows, notes); !decoded) return decoded;
                const int id = notes.FieldIndex(QStringLiteral("Id"));
                const int body = notes.FieldIndex(QStringLiteral("body"));
                const int count = notes.RecordCount();
                for (int r = 0; r < count; ++r) {
                    // count is positive inside the loop, so the division is defined. The value
                    // runs from 0 up to just below 100.
                    progress({}, r * 100 / count);
                    // Cancelling is only checked while note bodies are gathered; it marks the
                    // collection incomplete.
                    if (m_cancel) {
                        *complete = false;
                        return {};
                    }
                    const QString reference = fieldValueText(notes.valueAt(r, body));
                    // Only bodies stored in a note archive are fetched. Other references are
                    // already carried in the NoteBook rows.
                    if (!MemberStore::isArchivedBody(reference)) continue;
                    const qint64 noteId = notes.valueAt(r, id).toLongLong();
                    QByteArray bytes;
                    if (MemberStore::LoadFromZip(
                            MemberStore::noteArchiveName(MemberStore::noteArchiveNumber(reference)),
                            MemberStore::noteMemberName(noteId), &bytes))
                        members->append({QStringLiteral("Note%1.txt").arg(noteId), bytes});
                }
            }
            if (entry.bodies == Bodies::Mail && !rows.IsEmpty()) {
                progress(GetLangStr(QStringLiteral("SyncMakingMail")), 0);
                const int sendTime = rows.FieldIndex(QStringLiteral("SendTime"));
                const int title = rows.FieldIndex(QStringLiteral("Title"));
                const int size = rows.FieldIndex(QStringLiteral("MailSize"));
                const int blocked = rows.FieldIndex(QStringLiteral("Blocked"));
                const int deleted = rows.FieldIndex(QStringLiteral("Deleted"));
                QSet<QString> handled;
                const int count = rows.RecordCount();
                for (int r = 0; r < count; ++r) {
                    progress({}, r * 100 / count);
                    // Blocked and deleted mails are not exported with a body, though their rows
                    // stay in the table's member.
                    if (rows.valueAt(r, blocked).toBool() || rows.valueAt(r, deleted).toBool()) continue;
                    const QDateTime sent = fieldValueDateTime(rows.valueAt(r, sendTime));
                    const QString mailTitle = fieldValueText(rows.valueAt(r, title));
                    const qint64 mailSize = rows.valueAt(r, size).toLongLong();
                    const MemberStore::MailNames names = MemberStore::MailZipNames(sent, mailTitle, mailSize);
                    const QString member = QStringLiteral("mail") + names.archive + names.member;
                    // Member names are deduplicated case-insensitively. Two rows that map to the
                    // same archive member give only one body.
                    if (handled.contains(member.toLower())) continue;
                    handled.insert(member.toLower());
                    QByteArray bytes;
                    if (MemberStore::LoadMailBody(&bytes, mailSize, mailTitle, sent))
                        members->append({member, bytes});
                }
            }
        }
    }
    return {};
}

Status TDataSync::Import()
{
    if (m_busy) {
        message(GetLangStr(QStringLiteral("SyncBusy")));
        return {};
    }
    const QString package = packagePath();
    const QString companion = companionPath();
    // The shared folder's package is taken only when both it and its companion exist there.
    if (Para.ByDir) {
        if (QFileInfo(Para.ExpPath).isDir()) {
            const QString shared = QDir(Para.ExpPath).filePath(QFileInfo(package).fileName());
            const QString sharedCompanion = shared + QStringLiteral(".id");
            if (QFileInfo::exists(shared) && QFileInfo::exists(sharedCompanion) &&
                (!copyFileReplacing(shared, package) || !copyFileReplacing(sharedCompanion, companion)))
                return Status::error(QStringLiteral("%1 cannot be copied").arg(shared));
        } else {
            message(GetLangStr(QStringLiteral("SyncFolderMissing")));
        }
    }
    if (!QFileInfo::exists(companion) || !QFileInfo::exists(package)) return {};
    SyncPackage::Companion written;
    Status merged;
    // A companion that cannot be read, or that this installation wrote itself, leads to no merge.
    if (SyncPackage::readCompanion(companion, &written) &&
        written.identity != SyncPackage::installationIdentity().trimmed())
        merged = merge(written.digest);
    // Removed whatever the merge did: the next import waits for a new package.
    if (!QFile::remove(companion)) logIfFailed(logSync, Status::error(companion), QStringLiteral("removing"));
    // Even when the merge fails, the companion is already removed, so the failed package is not
    // offered again.
    return merged;
}

Status TDataSync::merge(const QString &digest)
{
    FlagGuard busy(m_busy);
    const QString package = packagePath();
    // A digest mismatch is told to the user, not returned as an error, so Export still goes on.
    if (digest.isEmpty() || SyncPackage::fileDigest(package) != digest) {
        message(GetLangStr(QStringLiteral("SyncDigestMismatch")));
        return {};
    }
    // A package that was merged already (the shared folder still offers it) is not asked
    // about a second time.
    if (GetUserStr(QStringLiteral("SyncInMD5"), {}) == digest) return {};
    PackageMembers members;
    if (Status read = ReadPackageMembers(package, SyncPackage::password(m_user), &members); !read) {
        logIfFailed(logSync, read, package);
        message(GetLangStr(QStringLiteral("SyncPackageDamaged")));
        return {};
    }
    bool refused = false;
    const Status merged = MergePackage(dm(), members, hooks, &refused);
    // A package that MergePackage refused is logged and reported as damaged, but it does not fail
    // the call.
    if (refused) {
        logIfFailed(logSync, merged, package);
        message(GetLangStr(QStringLiteral("SyncPackageDamaged")) + u'\n' + merged.message());
        return {};
    }
    if (!merged) return merged;
    SetUserStr(QStringLiteral("SyncInMD5"), digest);
    progress(GetLangStr(QStringLiteral("SyncDone")), 100);
    return {};
}

TDataSync *CurrentDataSync()
{
    if (!hasDm() || session().CurUserName.isEmpty()) return nullptr;
    Tdm &d = dm();
    auto *engine = qobject_cast<TDataSync *>(d.DataSync.get());
    // A missing engine, or one made for another user, is replaced with a fresh one for the current
    // user. Without a data module or a logged-in user there is no engine at all.
    if (!engine || engine->userName() != session().CurUserName) {
        d.DataSync = std::make_unique<TDataSync>(session().CurUserName);
        engine = static_cast<TDataSync *>(d.DataSync.get());
    }
    return engine;
}

} // namespace tessarin
