/*
 * Merges a synchronisation package into the data module's tables and the user's note and mail
 * archives. MergePackage builds a Merger. Its prepare walks kMergeRules, decodes into a scratch
 * database each package table a rule applies to, checks its fields and collects Jobs. Its run is
 * reached only when prepare succeeded, and it hands each job to the generic, notes or mail merge.
 * Those merges append unmatched rows and pass differing matched rows to the keepLocal hook.
 * ReadPackageMembers fills the PackageMembers map that prepare and the note and mail merges read
 * from.
 */
#include "sync/SyncMerge.h"

#include "notebook/MemberStore.h"
#include "platform/ArchiveLock.h"
#include "platform/LangFile.h"
#include "storage/FieldValue.h"
#include "storage/MemberCodec.h"
#include "storage/MemoryDatabase.h"
#include "storage/ZipArchive.h"
#include "storage/datamod.h"
#include "sync/DataSync.h"

#include <QSet>

#include <memory>
#include <vector>

namespace tessarin
{

namespace
{

// Chooses the merge a rule's table gets: key matching with field copy, notes whose bodies live in
// archives, or mail matched by archive names.
enum class MergeKind { Generic, Notes, Mail };

// The merge table: a group is merged when the package holds its lead member.
struct MergeRule {
    // Package member name whose presence turns the rule on; rules sharing a lead go together, so a
    // package holding Prof merges Prof, FixSave and ArtList.
    const char *lead;
    // Local data-module table to merge into; its FileName names the package member holding the
    // incoming rows.
    const char *table;
    // Semicolon-separated fields whose joined values identify a row in both tables; empty for the
    // mail rules, which match by archive names instead.
    const char *keys;
    // Fields never compared or copied, tested by substring through neverCopied.
    const char *neverCopied;
    MergeKind kind = MergeKind::Generic;
};

// Rules are prepared and run in this order; a rule is passed over when its lead is absent, its
// table is not in the data module, or its member is empty or holds no rows.
const MergeRule kMergeRules[] = {
    {"AddrBook", "AddrBook", "name;nickname;sex", "UserId;WORKDATE;"},
    {"Task", "Task", "TaskType;TaskDesc", "TaskId;NextRmdTime"},
    {"Prof", "Prof", "ProfDate;RawIn;Sub;DNum;CNum;ProfCs;Maker;Resub", ""},
    {"Prof", "FixSave", "TranDate;BankName;OwnerName;Amount", "Id"},
    {"Prof", "ArtList", "Name;Model;Specs;Price", "Id"},
    {"StkTrans", "StkTrans", "TranType;ActNo;TranDate;Code;Price;Dvol;CVol", ""},
    {"StkTrans", "StkCash", "TranType;ActNo;TranDate;Dnum;CNum", ""},
    {"StkTrans", "StkFocus", "ActNo;Code", ""},
    {"StkTrans", "FeeLists", "StdName;ActDate;Type", ""},
    {"StkTrans", "StkAct", "GrpNo;ActNo", ""},
    {"StkTrans", "StkGrp", "GrpNo", ""},
    {"StkTrans", "YearRec", "ActNo;yyyy", ""},
    {"NoteBook", "NoteBook", "workdate;title;group", "Id", MergeKind::Notes},
    {"MailLists", "MailList", "", "MailID", MergeKind::Mail},
    {"MailLists", "MailDocs", "", "MailID", MergeKind::Mail},
};

// A never-copied field is one whose name occurs anywhere in the list, as the stored data
// of existing installations was merged ("ID" also matches inside "USERID").
bool neverCopied(const QString &field, const QString &list)
{
    // Case-insensitive substring test; an empty list matches nothing. With the Task list
    // "TaskId;NextRmdTime", fields named "Task" or "Time" are skipped too.
    return !list.isEmpty() && list.toUpper().contains(field.toUpper());
}

// A negative index, meaning a field the table lacks, reads as an empty string, so a missing field
// compares equal to an empty one.
QString cellText(TDataSet &table, int row, int field)
{
    return field < 0 ? QString() : fieldValueText(table.valueAt(row, field));
}

// Joins key cells with the unit separator 0x1f, so "Li","Bo" gives "Li\x1fBo"; missing key fields
// contribute empty parts.
QString keyText(TDataSet &table, int row, const QList<int> &fields)
{
    QStringList parts;
    for (int f : fields)
        parts << cellText(table, row, f);
    return parts.join(QChar(0x1f));
}

// One index per name, in name order; a name the table lacks gives -1.
QList<int> fieldIndexes(TDataSet &table, const QStringList &names)
{
    QList<int> indexes;
    for (const QString &name : names)
        indexes << table.FieldIndex(name);
    return indexes;
}

// Shows every row of a table while the merge runs (a window may filter it), then puts the
// filter back.
class AllRows
{
public:
    // Remembers the filter state and lifts it so RecordCount, Locate and the row loops see every
    // row.
    explicit AllRows(TDataSet &table) : m_table(table), m_filtered(table.Filtered())
    {
        if (m_filtered) m_table.setFiltered(false);
    }
    // Restores the filter when the job's scope ends, also on an early error return from run.
    ~AllRows()
    {
        if (m_filtered) m_table.setFiltered(true);
    }
    AllRows(const AllRows &) = delete;
    AllRows &operator=(const AllRows &) = delete;

private:
    TDataSet &m_table;
    bool m_filtered;
};

// One package merge; run works only through the jobs prepare collected, so prepare must succeed
// first.
class Merger
{
public:
    Merger(Tdm &d, const PackageMembers &package, const SyncHooks &hooks)
        : m_d(d), m_package(package), m_hooks(hooks)
    {
    }

    // Decodes every table member to merge and checks that it carries the local fields.
    Status prepare();
    Status run();

private:
    // One table to merge: its rule, the live local table, and the package rows decoded into
    // m_scratch.
    struct Job {
        const MergeRule *rule;
        TGnTbl *local;
        std::unique_ptr<TDataSet> rows; // the package's rows
    };

    Status mergeGeneric(Job &job);
    Status mergeNotes(Job &job);
    Status mergeMail(Job &job);
    Status copyRow(TGnTbl &local, TDataSet &rows, int row, const QString &never);
    void progress(const QString &text, int position) const
    {
        if (m_hooks.progress) m_hooks.progress(text, position);
    }
    // With no keepLocal hook the local row wins every conflict; otherwise the hook decides.
    bool keepLocal(const SyncConflict &conflict) const
    {
        return !m_hooks.keepLocal || m_hooks.keepLocal(conflict);
    }

    Tdm &m_d;
    const PackageMembers &m_package;
    const SyncHooks &m_hooks;
    // Declared before m_jobs, so it is destroyed after the TDataSets created in it.
    MemoryDatabase m_scratch; // the package's tables, apart from the data module's names
    std::vector<Job> m_jobs;
};

// Skips rules whose member is missing, empty or holds no rows without error. It returns an error,
// before any job runs, when a member fails to decode, a local table fails to open, or a generic
// table lacks a local field that is neither calculated nor never-copied.
Status Merger::prepare()
{
    for (const MergeRule &rule : kMergeRules) {
        if (!m_package.has(QLatin1String(rule.lead))) continue;
        TGnTbl *local = m_d.table(QLatin1String(rule.table));
        if (!local) continue;
        const QByteArray bytes = m_package.member(local->FileName);
        if (bytes.isEmpty()) continue;
        // Each package table gets its own TDataSet in m_scratch, named "pkg" plus the local name,
        // e.g. "pkgTask".
        auto rows = std::make_unique<TDataSet>(m_scratch, QStringLiteral("pkg") + local->name());
        if (Status decoded = MemberCodec::decode(bytes, *rows); !decoded)
            return Status::error(QStringLiteral("%1: %2").arg(local->FileName, decoded.message()));
        if (rows->IsEmpty()) continue;
        // The local table is opened here, before the field check and the merges read it.
        if (Status opened = local->OpenTable(); !opened) return opened;
        // A local field the package lacks would leave its rows half merged.
        if (rule.kind == MergeKind::Generic)
            for (const FieldDef &def : local->Fields()) {
                // Notes and mail rules skip this check; their merges copy only the fields the
                // package has.
                if (def.calculated || rows->FieldIndex(def.name) >= 0 ||
                    neverCopied(def.name, QLatin1String(rule.neverCopied)))
                    continue;
                return Status::error(
                    GetLangStr(QStringLiteral("SyncFieldMissing")).arg(local->FileName, def.name));
            }
        // The rule pointer points into the static kMergeRules, so it stays valid for the Merger's
        // life.
        m_jobs.push_back({&rule, local, std::move(rows)});
    }
    return {};
}

// Jobs run one after another, and each merge ends by saving its table. An error in a later job
// therefore leaves earlier tables saved, and only the failing table's pending Append or Edit is
// cancelled.
Status Merger::run()
{
    for (Job &job : m_jobs) {
        // Scoped to the loop body, so each table's filter is back before the next job starts.
        AllRows all(*job.local);
        Status merged;
        switch (job.rule->kind) {
        case MergeKind::Generic:
            merged = mergeGeneric(job);
            break;
        case MergeKind::Notes:
            merged = mergeNotes(job);
            break;
        case MergeKind::Mail:
            merged = mergeMail(job);
            break;
        }
        if (!merged) {
            if (job.local->State() != DataSetState::Browse) job.local->Cancel();
            return merged;
        }
        // Reports completion of each table before the next begins at 0.
        progress({}, 100);
    }
    return {};
}

// Fills the record the caller put in Append or Edit state from package row `row`, skipping
// calculated, never-copied and package-missing fields, then posts. A failed Assign returns before
// Post, leaving the record for run to cancel.
Status Merger::copyRow(TGnTbl &local, TDataSet &rows, int row, const QString &never)
{
    for (int f = 0; f < local.Fields().size(); ++f) {
        const FieldDef &def = local.Fields()[f];
        if (def.calculated || neverCopied(def.name, never)) continue;
        const int from = rows.FieldIndex(def.name);
        if (from < 0) continue;
        if (Status set = local.FieldAt(f).Assign(rows.valueAt(row, from)); !set) return set;
    }
    return local.Post();
}

// Each package row is matched to the first local row with the same key text. Unmatched rows are
// appended. Rows equal on every compared field are left alone. Differing rows become a conflict,
// and when keepLocal returns false the local row is overwritten.
Status Merger::mergeGeneric(Job &job)
{
    TGnTbl &local = *job.local;
    TDataSet &rows = *job.rows;
    const QString never = QLatin1String(job.rule->neverCopied);
    // Section "DataSync", keys "InAddrBook" ...
    const QString section = QStringLiteral("DataSync");
    // The label comes from section DataSync under "In" plus the table name, e.g. "InTask" for
    // Task.
    const QString label = GetLangStr(section, QStringLiteral("In") + local.name());
    progress(GetLangStr(QStringLiteral("SyncMerging")).arg(label), 0);

    // The snapshot: rows appended by this merge are never matched.
    MemoryDatabase snapshotDb;
    // The live table is round-tripped through MemberCodec into its own database, so two package
    // rows with the same new key are both appended.
    TDataSet snapshot(snapshotDb, QStringLiteral("snapshot"));
    QByteArray encoded;
    if (Status s = MemberCodec::encode(local, &encoded); !s) return s;
    if (Status s = MemberCodec::decode(encoded, snapshot); !s) return s;

    const QStringList keys = QString::fromLatin1(job.rule->keys).split(u';', Qt::SkipEmptyParts);
    const QList<int> snapKeys = fieldIndexes(snapshot, keys);
    const QList<int> rowKeys = fieldIndexes(rows, keys);
    QHash<QString, int> byKey;
    // Only the first snapshot row of each key is indexed; later local duplicates are never
    // compared or overwritten.
    for (int r = 0; r < snapshot.RecordCount(); ++r) {
        const QString key = keyText(snapshot, r, snapKeys);
        if (!byKey.contains(key)) byKey.insert(key, r);
    }
    // The fields compared and copied, in the local table's order.
    struct Compared {
        int local, snapshot, package;
    };
    QList<Compared> compared;
    // A field missing from the snapshot or the package gets -1 and reads as empty, so it compares
    // equal only to an empty value.
    for (int f = 0; f < local.Fields().size(); ++f) {
        const FieldDef &def = local.Fields()[f];
        if (def.calculated || neverCopied(def.name, never)) continue;
        compared.append({f, snapshot.FieldIndex(def.name), rows.FieldIndex(def.name)});
    }

    const int count = rows.RecordCount();
    for (int r = 0; r < count; ++r) {
        // Maps rows onto 5 to 94: with 50 rows, row 0 gives 5 and row 49 gives 49*90/50+5 = 93.
        // The loop body runs only when count is positive.
        progress({}, r * 90 / count + 5);
        const auto found = byKey.constFind(keyText(rows, r, rowKeys));
        if (found == byKey.constEnd()) {
            if (Status s = local.Append(); !s) return s;
            if (Status s = copyRow(local, rows, r, never); !s) return s;
            continue;
        }
        bool equal = true;
        for (const Compared &c : compared)
            if (cellText(snapshot, *found, c.snapshot) != cellText(rows, r, c.package)) {
                equal = false;
                break;
            }
        if (equal) continue;
        // Locate on the live table uses the snapshot row's key values; when it finds nothing the
        // difference is dropped with no conflict.
        QVariantList keyValues;
        for (int k : snapKeys)
            keyValues << (k < 0 ? QVariant() : snapshot.valueAt(*found, k));
        if (!local.Locate(keys, keyValues)) continue;
        SyncConflict conflict;
        conflict.label = label;
        // Space-led texts of every local field except USERID, calculated and never-copied ones
        // included; a field the package lacks shows empty in incoming.
        for (int f = 0; f < local.Fields().size(); ++f) {
            const QString name = local.Fields()[f].name;
            if (name.compare(QLatin1String("USERID"), Qt::CaseInsensitive) == 0) continue;
            conflict.current += u' ' + local.FieldAt(f).AsString();
            conflict.incoming += u' ' + cellText(rows, r, rows.FieldIndex(name));
        }
        // On false the row Locate made current is edited and overwritten from the package row.
        if (keepLocal(conflict)) continue;
        if (Status s = local.Edit(); !s) return s;
        if (Status s = copyRow(local, rows, r, never); !s) return s;
    }
    // Nothing is saved until every package row has been handled.
    progress({}, 98);
    return local.SaveTable();
}

// Notes are matched by workdate, title and group. Unmatched notes are appended, and their bodies
// are stored in a new archive under the new note's Id. A matched note whose body differs becomes a
// rich-text conflict. When overwritten, only its body changes, in the archive.
Status Merger::mergeNotes(Job &job)
{
    TGnTbl &notes = *job.local;
    TDataSet &rows = *job.rows;
    progress(GetLangStr(QStringLiteral("SyncMergingNotes")), 0);
    const QStringList keys{QStringLiteral("workdate"), QStringLiteral("title"), QStringLiteral("group")};
    struct Local {
        qint64 id;
        QString body;
    };
    QHash<QString, Local> byKey;
    {
        const QList<int> keyFields = fieldIndexes(notes, keys);
        const int id = notes.FieldIndex(QStringLiteral("Id"));
        const int body = notes.FieldIndex(QStringLiteral("body"));
        // The index is built before the loop, so notes appended below are never matched; only the
        // first note of each key is kept.
        for (int r = 0; r < notes.RecordCount(); ++r) {
            const QString key = keyText(notes, r, keyFields);
            if (!byKey.contains(key))
                byKey.insert(key, {notes.valueAt(r, id).toLongLong(), cellText(notes, r, body)});
        }
    }
    const QList<int> rowKeys = fieldIndexes(rows, keys);
    const int rowId = rows.FieldIndex(QStringLiteral("Id"));
    const int rowBody = rows.FieldIndex(QStringLiteral("body"));
    const int count = rows.RecordCount();
    for (int r = 0; r < count; ++r) {
        progress({}, r * 90 / count + 5);
        const QString body = cellText(rows, r, rowBody);
        // A body of older data travels inline in its row rather than as a member.
        const QByteArray incoming =
            MemberStore::isArchivedBody(body)
                ? m_package.member(QStringLiteral("Note%1.txt").arg(rows.valueAt(r, rowId).toLongLong()))
                : body.toUtf8();
        const auto found = byKey.constFind(keyText(rows, r, rowKeys));
        if (found == byKey.constEnd()) {
            if (Status s = notes.Append(); !s) return s;
            for (int f = 0; f < notes.Fields().size(); ++f) {
                const FieldDef &def = notes.Fields()[f];
                const int from = rows.FieldIndex(def.name);
                // Id is not copied; the Id read back after Post names the body member.
                if (def.calculated || from < 0 || neverCopied(def.name, QStringLiteral("Id"))) continue;
                if (Status s = notes.FieldAt(f).Assign(rows.valueAt(r, from)); !s) return s;
            }
            // Each appended note takes a fresh archive number, and its body field is set to
            // reference it.
            const int n = MemberStore::GetNoteFileNum();
            if (Status s =
                    notes.FieldByName(QStringLiteral("body")).Assign(MemberStore::noteBodyReference(n));
                !s)
                return s;
            if (Status s = notes.Post(); !s) return s;
            const qint64 id = notes.FieldByName(QStringLiteral("Id")).AsLargeInt();
            if (Status s = MemberStore::SaveToZip(MemberStore::noteArchiveName(n),
                                                  MemberStore::noteMemberName(id), incoming);
                !s)
                return s;
            continue;
        }
        const Local &mine = *found;
        // Only an archived local body is loaded; for an inline one current stays empty, so it
        // matches only an empty incoming body.
        const bool archived = MemberStore::isArchivedBody(mine.body);
        QByteArray current;
        if (archived)
            MemberStore::LoadFromZip(MemberStore::noteArchiveName(MemberStore::noteArchiveNumber(mine.body)),
                                     MemberStore::noteMemberName(mine.id), &current);
        if (current == incoming) continue;
        SyncConflict conflict;
        conflict.richText = true;
        conflict.currentBody = current;
        conflict.incomingBody = incoming;
        if (keepLocal(conflict)) continue;
        // Only the body changes; a note whose body is still inline gets an archive first.
        const int n = archived ? MemberStore::noteArchiveNumber(mine.body) : MemberStore::GetNoteFileNum();
        if (Status s = MemberStore::SaveToZip(MemberStore::noteArchiveName(n),
                                              MemberStore::noteMemberName(mine.id), incoming);
            !s)
            return s;
        // Only an inline body needs its row changed to the new reference; an archived one keeps
        // its reference while the archive member is replaced.
        if (!archived && notes.Locate(QStringLiteral("Id"), mine.id)) {
            if (Status s = notes.Edit(); !s) return s;
            if (Status s =
                    notes.FieldByName(QStringLiteral("body")).Assign(MemberStore::noteBodyReference(n));
                !s)
                return s;
            if (Status s = notes.Post(); !s) return s;
        }
    }
    return notes.SaveTable();
}

// Mail is identified by the archive and member names MailZipNames builds from send time, title and
// size. A package mail is skipped when those names are listed locally or already exist in the
// archive. New bodies are saved during the first pass, and rows are appended afterwards for the
// recorded row numbers.
Status Merger::mergeMail(Job &job)
{
    TGnTbl &mail = *job.local;
    TDataSet &rows = *job.rows;
    progress(GetLangStr(QStringLiteral("SyncMergingMail")), 0);
    const int sendTime = rows.FieldIndex(QStringLiteral("SendTime"));
    const int title = rows.FieldIndex(QStringLiteral("Title"));
    const int size = rows.FieldIndex(QStringLiteral("MailSize"));
    // Takes column indexes so the same lambda serves the package rows and the local table, whose
    // column positions may differ.
    const auto namesOf = [](TDataSet &table, int row, int sent, int caption, int bytes) {
        return MemberStore::MailZipNames(fieldValueDateTime(table.valueAt(row, sent)),
                                         cellText(table, row, caption),
                                         table.valueAt(row, bytes).toLongLong());
    };
    // Mail known here by its row: a mail without a body (blocked, or never fetched) would
    // otherwise be added again by every package that carries it.
    QSet<QString> listed;
    {
        const int localSent = mail.FieldIndex(QStringLiteral("SendTime"));
        const int localTitle = mail.FieldIndex(QStringLiteral("Title"));
        const int localSize = mail.FieldIndex(QStringLiteral("MailSize"));
        for (int r = 0; r < mail.RecordCount(); ++r) {
            const MemberStore::MailNames names = namesOf(mail, r, localSent, localTitle, localSize);
            listed.insert(names.archive + u'/' + names.member);
        }
    }
    QList<int> added;
    const int count = rows.RecordCount();
    for (int r = 0; r < count; ++r) {
        progress({}, r * 90 / count + 5);
        // Rows of this merge are not added to listed, so a repeated package mail is skipped only
        // when the first copy's body reached the archive.
        const MemberStore::MailNames names = namesOf(rows, r, sendTime, title, size);
        // A mail is known here when its body is, or its row.
        if (listed.contains(names.archive + u'/' + names.member) ||
            MemberStore::ExistsInZip(names.archive, names.member))
            continue;
        added << r;
        // The package keeps bodies under "mail" + archive + member with no separator; a row with
        // no body member is still appended.
        const QByteArray body = m_package.member(QStringLiteral("mail") + names.archive + names.member);
        if (body.isEmpty()) continue;
        if (Status s = MemberStore::SaveToZip(names.archive, names.member, body); !s) return s;
    }
    for (int r : added) {
        if (Status s = mail.Append(); !s) return s;
        if (Status s = copyRow(mail, rows, r, QLatin1String(job.rule->neverCopied)); !s) return s;
    }
    return mail.SaveTable();
}

} // namespace

// Holds the archive lock for the whole read. Names are stored lower-cased, so a later member
// differing only by case replaces an earlier one. The first unreadable member ends the call,
// leaving `members` partly filled.
Status ReadPackageMembers(const QString &package, const QString &password, PackageMembers *members)
{
    ArchiveLocker lock;
    if (!lock.ok()) return Status::error(ArchiveLock::error());
    QStringList names;
    if (Status listed = ZipArchive::listMembers(package, &names); !listed) return listed;
    for (const QString &name : names) {
        QByteArray bytes;
        if (Status read = ZipArchive::readMember(package, name, password, &bytes); !read)
            return Status::error(QStringLiteral("%1: %2").arg(name, read.message()));
        members->byName.insert(name.toLower(), bytes);
    }
    return {};
}

// refused is set only when prepare fails, before any merge ran; an error from run returns with
// refused false, after earlier tables may already be saved.
Status MergePackage(Tdm &d, const PackageMembers &package, const SyncHooks &hooks, bool *refused)
{
    Merger merger(d, package, hooks);
    *refused = false;
    if (Status prepared = merger.prepare(); !prepared) {
        *refused = true;
        return prepared;
    }
    return merger.run();
}

} // namespace tessarin
