// Synchronisation packages between two installations of one user: two program folders in
// one test, each with its own data module, settings and archives, meeting in a shared
// folder. What is exported, what an import adds, asks about and leaves alone, and packages
// that are refused.
#include "notebook/MemberStore.h"
#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/MemberCodec.h"
#include "storage/MemoryDatabase.h"
#include "storage/Settings.h"
#include "storage/ZipArchive.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"
#include "sync/DataSync.h"
#include "sync/SyncPackage.h"

#include <QDir>
#include <QFile>
#include <memory>

using namespace tessarin;

namespace
{

// The user both installations share; it names the data file and the package and gives the package
// password.
const QString kUser = QStringLiteral("Tom");

// One installation: a program folder with the user's archives in its dat/ folder.
struct Installation {
    // The staged program folder; its path becomes the application path in activate.
    std::unique_ptr<test::StagedFolder> folder;
    // This installation's data module, installed as the global one by activate.
    std::unique_ptr<Tdm> d;
    std::unique_ptr<TDataSync> sync;
    // Texts reported through the sync object's message hook.
    QStringList messages;
    // Each conflict the import asked about, in the order asked.
    QList<SyncConflict> asked;
    bool keep = true; // the answer to every conflict

    QString app() const { return folder->path(); }

    // Makes this installation the running program (folder, user, data module, settings).
    void activate()
    {
        // Program folder, user, data module and settings store are global, so each test activates
        // an installation before touching its tables or sync object; only one can be running at a
        // time.
        setAppPath(app());
        session().CurUserName = kUser;
        session().UserDataPath = app() + QStringLiteral("dat/");
        setDm(d.get());
        installSettingsStore(&d->sysdef, &d->SysQry);
    }

    void create(const QString &shared)
    {
        // Only what the synchronisation reads of a program folder: its language files.
        folder = std::make_unique<test::StagedFolder>(false);
        QVERIFY(QDir().mkpath(app() + QStringLiteral("dat")));
        // The language folder is copied from the staged build named by TESSARIN_STAGE_DIR.
        QVERIFY(seedFolder(qEnvironmentVariable("TESSARIN_STAGE_DIR") + QStringLiteral("/language"),
                           app() + QStringLiteral("language")));
        d = std::make_unique<Tdm>();
        d->setProgramFolder(app());
        // The user database lies in the same dat/ folder that activate names as the user's data
        // path and where the package is written.
        d->UserDB.DatabaseFile = app() + QStringLiteral("dat/") + kUser;
        d->UserDB.password = QStringLiteral("user-test");
        // A minimal address book: the merge test relies on name, nickname and sex matching, and
        // checks that userid and workdate are left alone.
        d->AddrBook.FieldDefinitions = {field(QStringLiteral("userid"), FieldKind::Integer),
                                        strField(QStringLiteral("name"), 20),
                                        strField(QStringLiteral("nickname"), 20),
                                        strField(QStringLiteral("sex"), 2),
                                        strField(QStringLiteral("mobile"), 20),
                                        field(QStringLiteral("workdate"), FieldKind::DateTime)};
        // Activated before the TDataSync is constructed, so it is built while this installation is
        // the running program.
        activate();
        sync = std::make_unique<TDataSync>(kUser);
        // With ByDir set, ExpPath names the shared folder where the tests find the exported
        // package and its companion.
        sync->Para.ByDir = true;
        sync->Para.ExpPath = shared;
        sync->hooks.message = [this](const QString &text) { messages << text; };
        // Every conflict is recorded, then answered with keep: true keeps the local values, false
        // takes the incoming ones.
        sync->hooks.keepLocal = [this](const SyncConflict &conflict) {
            asked << conflict;
            return keep;
        };
    }

    void destroy()
    {
        // Activates first so the teardown clears this installation's globals; the steps undo
        // create in reverse, and the sync object goes while its data module is still installed.
        activate();
        sync.reset();
        installSettingsStore(nullptr, nullptr);
        setDm(nullptr);
        d.reset();
        folder.reset();
        // Both Installation members live for the whole test case, so recorded messages, questions
        // and the answer are reset for the next test.
        messages.clear();
        asked.clear();
        keep = true;
    }
};

bool addCard(TGnTbl &book, int userId, const QString &name, const QString &mobile, const QDateTime &workdate)
{
    // OpenTable is called on every use, so callers need not open the table; the Assign results are
    // ignored and only Append and Post decide the outcome.
    if (!book.OpenTable() || !book.Append()) return false;
    (void)book.FieldByName(QStringLiteral("userid")).Assign(userId);
    (void)book.FieldByName(QStringLiteral("name")).Assign(name);
    (void)book.FieldByName(QStringLiteral("nickname")).Assign(QStringLiteral("nick"));
    (void)book.FieldByName(QStringLiteral("sex")).Assign(QStringLiteral("男"));
    (void)book.FieldByName(QStringLiteral("mobile")).Assign(mobile);
    (void)book.FieldByName(QStringLiteral("workdate")).Assign(workdate);
    return book.Post().ok();
}

bool addTask(TGnTbl &task, const QString &desc, const QDate &day)
{
    if (!task.OpenTable() || !task.Append()) return false;
    (void)task.FieldByName(QStringLiteral("TaskType")).Assign(1);
    (void)task.FieldByName(QStringLiteral("TaskDesc")).Assign(desc);
    (void)task.FieldByName(QStringLiteral("TaskDate")).Assign(day);
    return task.Post().ok();
}

// A note whose body is a member of note archive 1; an empty `body` leaves the row's body
// empty (no member), `inline` keeps the text in the row as older data did.
qint64 addNote(TGnTbl &notes, const QString &title, const QDate &day, const QByteArray &body,
               bool inlineBody = false)
{
    // Unlike addCard and addTask this does not open the table; every caller opens NoteBook first.
    if (!notes.Append()) return -1;
    (void)notes.FieldByName(QStringLiteral("Group")).Assign(1);
    // An invalid date leaves workdate unset, which is how the undated note is made.
    if (day.isValid()) (void)notes.FieldByName(QStringLiteral("workdate")).Assign(day);
    (void)notes.FieldByName(QStringLiteral("Title")).Assign(title);
    if (inlineBody)
        (void)notes.FieldByName(QStringLiteral("body")).Assign(QString::fromUtf8(body));
    else if (!body.isEmpty())
        (void)notes.FieldByName(QStringLiteral("body")).Assign(MemberStore::noteBodyReference(1));
    // The row is posted before the body is stored, since the member name is built from the Id read
    // after the post.
    if (!notes.Post()) return -1;
    const qint64 id = notes.FieldByName(QStringLiteral("Id")).AsLargeInt();
    // A failed post or body save both yield -1, and callers check for a positive id.
    if (!inlineBody && !body.isEmpty() &&
        !MemberStore::SaveToZip(MemberStore::noteArchiveName(1), MemberStore::noteMemberName(id), body))
        return -1;
    return id;
}

// The reference in the row's body field picks the note archive and the note's id picks the member;
// a failed load leaves the result empty.
QByteArray noteBody(qint64 id, const QString &reference)
{
    QByteArray bytes;
    MemberStore::LoadFromZip(MemberStore::noteArchiveName(MemberStore::noteArchiveNumber(reference)),
                             MemberStore::noteMemberName(id), &bytes);
    return bytes;
}

// Walks the table from its first row and leaves the cursor past the end; callers that need a
// particular row afterwards use Locate.
QStringList column(TDataSet &table, const char *name)
{
    QStringList values;
    for (table.First(); !table.Eof(); table.Next())
        values << table.FieldByName(QLatin1String(name)).AsString();
    return values;
}

// Takes the list by value and sorts the copy, so comparisons ignore row order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestDataSync : public QObject
{
    Q_OBJECT
private:
    // One shared folder for the whole test case; cleanup empties it after each test so no package
    // survives into the next.
    QTemporaryDir m_shared;
    Installation a, b;

    QStringList packageMembers(const QString &package)
    {
        QStringList names;
        // The member list is read without a password; an unreadable package yields a marker entry
        // so the comparison fails visibly.
        if (!ZipArchive::listMembers(package, &names)) return {QStringLiteral("<unreadable>")};
        return sorted(names);
    }

    // The rows of one member of a package, read into a scratch table.
    QStringList packageColumn(const QString &package, const QString &member, const char *field)
    {
        QByteArray bytes;
        // Members are read with the user's package password and decoded into an in-memory table;
        // any failure gives an empty list.
        if (!ZipArchive::readMember(package, member, SyncPackage::password(kUser), &bytes)) return {};
        MemoryDatabase scratch;
        TDataSet rows(scratch, QStringLiteral("rows"));
        if (!MemberCodec::decode(bytes, rows)) return {};
        return sorted(column(rows, field));
    }

    // A exports into the shared folder, then B imports from it.
    void exchange()
    {
        // Each side is activated before its call, since Export and Import work on whichever
        // installation is running.
        a.activate();
        QVERIFY_OK(a.sync->Export());
        b.activate();
        QVERIFY_OK(b.sync->Import());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A fresh session for the whole case; the language name selects the language file whose
        // texts the tests compare against, such as the conflict label.
        session() = Session();
        session().LangName = QStringLiteral("中文(中国)");
    }

    void init()
    {
        // Pins today to 31 March 2005, the date the 15-day limit in dateLimitAndNoteBodies counts
        // back from.
        Clock::set(QDateTime(QDate(2005, 3, 31), QTime(9, 0)));
        a.create(m_shared.path());
        // Opened once A's program folder, with its freshly seeded language folder, is the running
        // one.
        OpenLangFile(session().LangName + QStringLiteral(".ini"));
        b.create(m_shared.path());
    }

    void cleanup()
    {
        a.destroy();
        b.destroy();
        // Removes the package and companion this test's exports left in the shared folder.
        for (const QString &name : QDir(m_shared.path()).entryList(QDir::Files))
            QFile::remove(m_shared.path() + u'/' + name);
        Clock::reset();
    }

    void defaultsExportAddressBookAndScheduleWhole()
    {
        a.activate();
        QVERIFY(addCard(a.d->AddrBook, 1, QStringLiteral("张三"), QStringLiteral("139"), Clock::now()));
        // A task ten years old: by default the schedule is exported without a date limit.
        QVERIFY(addTask(a.d->Task, QStringLiteral("ten years ago"), QDate(1995, 3, 1)));
        QVERIFY(addTask(a.d->Task, QStringLiteral("today"), QDate(2005, 3, 31)));
        QVERIFY_OK(a.d->NoteBook.OpenTable());
        // A note exists too, but notes are off by default, so no NoteBook member is expected.
        QVERIFY(addNote(a.d->NoteBook, QStringLiteral("note"), QDate(2005, 3, 30), "body") > 0);
        QVERIFY_OK(a.sync->Export());

        const QString package = a.sync->packagePath();
        // The package is written in the installation's own dat/ folder under the user's name.
        QCOMPARE(package, a.app() + QStringLiteral("dat/TomSync.gdb"));
        QCOMPARE(packageMembers(package), QStringList({QStringLiteral("AddrBook"), QStringLiteral("Task")}));
        QCOMPARE(packageColumn(package, QStringLiteral("Task"), "TaskDesc"),
                 QStringList({QStringLiteral("ten years ago"), QStringLiteral("today")}));
        // Without the package password nothing reads.
        QByteArray bytes;
        QVERIFY(
            !ZipArchive::readMember(package, QStringLiteral("Task"), QStringLiteral("wrong"), &bytes).ok());

        SyncPackage::Companion companion;
        QVERIFY(SyncPackage::readCompanion(a.sync->companionPath(), &companion));
        QCOMPARE(companion.identity, SyncPackage::installationIdentity());
        // The identity begins with the program folder, so the two installations have different
        // identities.
        QVERIFY(companion.identity.startsWith(a.app()));
        QCOMPARE(companion.digest, SyncPackage::fileDigest(package));
        // The digest is 32 characters long and is also kept in the user setting SyncDbMD5.
        QCOMPARE(companion.digest.size(), 32);
        QCOMPARE(GetUserStr(QStringLiteral("SyncDbMD5"), {}), companion.digest);
        // Both copies in the shared folder, under the shared names.
        QVERIFY(QFile::exists(m_shared.filePath(QStringLiteral("TomSync.gdb"))));
        QVERIFY(QFile::exists(m_shared.filePath(QStringLiteral("TomSync.gdb.id"))));
    }

    void dateLimitAndNoteBodies()
    {
        a.activate();
        // Only notes, limited to 15 days: 31 March minus 15 is 16 March, and a note dated on that
        // day is already left out.
        a.sync->Para.sAddr = a.sync->Para.sTask = false;
        a.sync->Para.sNote = true;
        a.sync->Para.SyncAll = false;
        a.sync->Para.SyncDays = QStringLiteral("15");
        TGnTbl &notes = a.d->NoteBook;
        QVERIFY_OK(notes.OpenTable());
        QVERIFY_OK(a.d->NoteGrp.OpenTable());
        QVERIFY(a.d->NoteGrp.Append());
        (void)a.d->NoteGrp.FieldByName(QStringLiteral("GrpName")).Assign(QStringLiteral("Work"));
        QVERIFY_OK(a.d->NoteGrp.Post());
        const qint64 kept = addNote(notes, QStringLiteral("17th"), QDate(2005, 3, 17), "seventeen");
        const qint64 limit = addNote(notes, QStringLiteral("16th"), QDate(2005, 3, 16), "sixteen");
        const qint64 undated = addNote(notes, QStringLiteral("undated"), QDate(), "none");
        // The 17th is inside the limit, the 16th falls on it and is dropped, the undated note is
        // kept, and the inline note is recent.
        QVERIFY(addNote(notes, QStringLiteral("inline"), QDate(2005, 3, 30), "old text", true) > 0);
        QVERIFY(kept > 0 && limit > 0 && undated > 0);
        QVERIFY_OK(a.sync->Export());

        const QString package = a.sync->packagePath();
        QCOMPARE(packageColumn(package, QStringLiteral("NoteBook"), "Title"),
                 QStringList({QStringLiteral("17th"), QStringLiteral("inline"), QStringLiteral("undated")}));
        // Body members appear only for exported notes whose body is in the archive: the 16th is
        // dropped with its row, and the inline note's text travels in its row.
        QCOMPARE(packageMembers(package),
                 sorted({QStringLiteral("NoteBook"), QStringLiteral("NoteGrp"),
                         QStringLiteral("Note%1.txt").arg(kept), QStringLiteral("Note%1.txt").arg(undated)}));
        QByteArray body;
        QVERIFY_OK(ZipArchive::readMember(package, QStringLiteral("Note%1.txt").arg(kept),
                                          SyncPackage::password(kUser), &body));
        QCOMPARE(body, QByteArray("seventeen"));
    }

    void nothingSwitchedOnWritesNoPackage()
    {
        a.activate();
        QVERIFY(addCard(a.d->AddrBook, 1, QStringLiteral("张三"), QStringLiteral("139"), Clock::now()));
        QVERIFY_OK(a.sync->Export());
        // A first export with the default switches leaves a package behind.
        QVERIFY(QFile::exists(a.sync->packagePath()));
        TSyncPara &para = a.sync->Para;
        para.sAddr = para.sTask = para.sNote = para.sIoBook = para.sStock = para.sMail = false;
        // With every table switched off, a second export leaves neither the earlier package nor
        // its companion.
        QVERIFY_OK(a.sync->Export());
        QVERIFY(!QFile::exists(a.sync->packagePath()));
        QVERIFY(!QFile::exists(a.sync->companionPath()));
    }

    void exportingTwiceHereKeepsOnePackageAndMergesNothing()
    {
        a.activate();
        QVERIFY(addCard(a.d->AddrBook, 1, QStringLiteral("张三"), QStringLiteral("139"), Clock::now()));
        QVERIFY_OK(a.sync->Export());
        // Export imports before it writes, as missingSharedFolderIsReported counts, and here finds
        // this installation's own package: the card is not added again and nothing is asked.
        QVERIFY_OK(a.sync->Export());
        QCOMPARE(
            sorted(
                QDir(a.app() + QStringLiteral("dat")).entryList({QStringLiteral("TomSync*")}, QDir::Files)),
            QStringList({QStringLiteral("TomSync.gdb"), QStringLiteral("TomSync.gdb.ID")}));
        QCOMPARE(a.d->AddrBook.RecordCount(), 1);
        QVERIFY(a.asked.isEmpty());
    }

    void cardsMergeByNameNicknameAndSex()
    {
        a.activate();
        const QDateTime earlier(QDate(2005, 1, 1), QTime(8, 0));
        // A's cards carry ids 7 to 9 and today's date, B's other ids and an earlier date, so
        // between equal names only the mobile number can differ.
        QVERIFY(addCard(a.d->AddrBook, 7, QStringLiteral("张三"), QStringLiteral("139"), Clock::now()));
        QVERIFY(
            addCard(a.d->AddrBook, 8, QStringLiteral("李四"), QStringLiteral("new number"), Clock::now()));
        QVERIFY(addCard(a.d->AddrBook, 9, QStringLiteral("王五"), QStringLiteral("135"), Clock::now()));
        b.activate();
        QVERIFY_OK(b.d->AddrBook.OpenTable());
        // Equal but for the user id and the work date: neither added nor asked.
        QVERIFY(addCard(b.d->AddrBook, 1, QStringLiteral("张三"), QStringLiteral("139"), earlier));
        QVERIFY(addCard(b.d->AddrBook, 2, QStringLiteral("李四"), QStringLiteral("old number"), earlier));
        QVERIFY_OK(b.d->AddrBook.SaveTable());

        // B takes the incoming values whenever asked.
        b.keep = false;
        exchange();
        // Only 李四 differs in a compared field, the mobile number, so it alone is asked about; 王五
        // exists only in A and is added without a question.
        QCOMPARE(b.asked.size(), 1);
        QCOMPARE(b.asked[0].label, QStringLiteral("通讯录"));
        QVERIFY(b.asked[0].current.contains(QStringLiteral("old number")));
        QVERIFY(b.asked[0].incoming.contains(QStringLiteral("new number")));
        TGnTbl &book = b.d->AddrBook;
        QCOMPARE(sorted(column(book, "name")),
                 sorted({QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}));
        QVERIFY(book.Locate(QStringLiteral("name"), QStringLiteral("李四")));
        QCOMPARE(book.FieldByName(QStringLiteral("mobile")).AsString(), QStringLiteral("new number"));
        QCOMPARE(book.FieldByName(QStringLiteral("userid")).AsInteger(), 2); // never copied
        QVERIFY(book.Locate(QStringLiteral("name"), QStringLiteral("张三")));
        // The matched card keeps B's earlier work date.
        QCOMPARE(book.FieldByName(QStringLiteral("workdate")).AsDateTime(), earlier);
        QVERIFY(!book.needsSave()); // saved by the merge
        QVERIFY(b.messages.isEmpty());

        // The same package again (the shared folder still offers it): merged once.
        QVERIFY_OK(b.sync->Import());
        // No second question and still three rows.
        QCOMPARE(b.asked.size(), 1);
        QCOMPARE(book.RecordCount(), 3);
    }

    void keepingLocalValuesChangesNothing()
    {
        a.activate();
        QVERIFY(
            addCard(a.d->AddrBook, 1, QStringLiteral("李四"), QStringLiteral("new number"), Clock::now()));
        b.activate();
        QVERIFY_OK(b.d->AddrBook.OpenTable());
        QVERIFY(
            addCard(b.d->AddrBook, 1, QStringLiteral("李四"), QStringLiteral("old number"), Clock::now()));
        b.keep = true;
        exchange();
        QCOMPARE(b.asked.size(), 1);
        // Keeping the local value leaves B's number as it was, though the question was still
        // asked.
        QCOMPARE(column(b.d->AddrBook, "mobile"), QStringList({QStringLiteral("old number")}));
    }

    void editedTaskArrivesAsNewTask()
    {
        a.activate();
        QVERIFY(addTask(a.d->Task, QStringLiteral("meet Li at ten"), QDate(2005, 4, 1)));
        exchange();
        b.activate();
        QCOMPARE(column(b.d->Task, "TaskDesc"), QStringList({QStringLiteral("meet Li at ten")}));

        a.activate();
        QVERIFY(a.d->Task.Locate(QStringLiteral("TaskDesc"), QStringLiteral("meet Li at ten")));
        // The task is edited on A after B already holds it, so the next package carries the new
        // description.
        QVERIFY_OK(a.d->Task.Edit());
        (void)a.d->Task.FieldByName(QStringLiteral("TaskDesc")).Assign(QStringLiteral("meet Li at eleven"));
        QVERIFY_OK(a.d->Task.Post());
        exchange();
        // Tasks are not matched to one another: the edited one is added beside the old one and
        // nothing is asked.
        QVERIFY(b.asked.isEmpty());
        QCOMPARE(sorted(column(b.d->Task, "TaskDesc")),
                 QStringList({QStringLiteral("meet Li at eleven"), QStringLiteral("meet Li at ten")}));
    }

    void notesMergeBodiesAndIgnoreGroups()
    {
        a.activate();
        a.sync->Para.sAddr = a.sync->Para.sTask = false;
        a.sync->Para.sNote = true;
        QVERIFY_OK(a.d->NoteBook.OpenTable());
        QVERIFY_OK(a.d->NoteGrp.OpenTable());
        QVERIFY(a.d->NoteGrp.Append());
        (void)a.d->NoteGrp.FieldByName(QStringLiteral("GrpName")).Assign(QStringLiteral("from A"));
        QVERIFY_OK(a.d->NoteGrp.Post());
        addNote(a.d->NoteBook, QStringLiteral("same"), QDate(2005, 3, 1), "same body");
        addNote(a.d->NoteBook, QStringLiteral("edited"), QDate(2005, 3, 2), "body from A");
        addNote(a.d->NoteBook, QStringLiteral("new"), QDate(2005, 3, 3), "new body");
        // A body kept inline in the row, as older data did.
        addNote(a.d->NoteBook, QStringLiteral("old inline"), QDate(2005, 3, 4), "inline text", true);

        b.activate();
        QVERIFY_OK(b.d->NoteBook.OpenTable());
        // B's note ids differ from A's, so bodies are matched by the rows, not by member names.
        addNote(b.d->NoteBook, QStringLiteral("only here"), QDate(2005, 2, 1), "b only");
        // B's "same" equals A's in date, title and body; "edited" shares title and date with A's
        // but not the body.
        const qint64 same = addNote(b.d->NoteBook, QStringLiteral("same"), QDate(2005, 3, 1), "same body");
        const qint64 edited =
            addNote(b.d->NoteBook, QStringLiteral("edited"), QDate(2005, 3, 2), "body of B");
        QVERIFY(same > 0 && edited > 0);
        QVERIFY_OK(b.d->NoteBook.SaveTable());
        b.keep = false;
        exchange();

        // One question, for "edited", with both bodies; "same" needs none, and "new" and "old
        // inline" are simply added.
        QCOMPARE(b.asked.size(), 1);
        QVERIFY(b.asked[0].richText);
        QCOMPARE(b.asked[0].currentBody, QByteArray("body of B"));
        QCOMPARE(b.asked[0].incomingBody, QByteArray("body from A"));
        TGnTbl &notes = b.d->NoteBook;
        QCOMPARE(sorted(column(notes, "Title")),
                 sorted({QStringLiteral("only here"), QStringLiteral("same"), QStringLiteral("edited"),
                         QStringLiteral("new"), QStringLiteral("old inline")}));
        QVERIFY(notes.Locate(QStringLiteral("Title"), QStringLiteral("edited")));
        QCOMPARE(notes.FieldByName(QStringLiteral("Id")).AsLargeInt(), edited); // only the body changed
        // The body now stored for B's own id is A's.
        QCOMPARE(noteBody(edited, notes.FieldByName(QStringLiteral("body")).AsString()),
                 QByteArray("body from A"));
        for (const auto &[title, body] :
             {std::pair{"new", QByteArray("new body")}, std::pair{"old inline", QByteArray("inline text")}}) {
            QVERIFY(notes.Locate(QStringLiteral("Title"), QLatin1String(title)));
            const QString reference = notes.FieldByName(QStringLiteral("body")).AsString();
            // Both added notes get a member in note archive 1, including the one that arrived
            // inline, so its text has moved out of the row.
            QCOMPARE(reference, MemberStore::noteBodyReference(1));
            QCOMPARE(noteBody(notes.FieldByName(QStringLiteral("Id")).AsLargeInt(), reference), body);
        }
        // The groups of the other installation are not taken over.
        QVERIFY_OK(b.d->NoteGrp.OpenTable());
        QVERIFY(b.d->NoteGrp.IsEmpty());
    }

    void mailTravelsWithItsBodyAndIsAddedOnce()
    {
        // One send time for every mail; with title and size it gives the archive and member that
        // hold the body.
        const QDateTime sent(QDate(2005, 3, 20), QTime(10, 30, 15));
        const auto addMail = [&sent](TGnTbl &mail, const QString &title, bool blocked,
                                     const QByteArray &body) {
            if (!mail.OpenTable() || !mail.Append()) return false;
            (void)mail.FieldByName(QStringLiteral("Title")).Assign(title);
            (void)mail.FieldByName(QStringLiteral("SendTime")).Assign(sent);
            (void)mail.FieldByName(QStringLiteral("RecvTime")).Assign(sent);
            (void)mail.FieldByName(QStringLiteral("MailSize")).Assign(body.size());
            (void)mail.FieldByName(QStringLiteral("Blocked")).Assign(blocked);
            const MemberStore::MailNames names = MemberStore::MailZipNames(sent, title, body.size());
            return mail.Post().ok() && MemberStore::SaveToZip(names.archive, names.member, body).ok();
        };
        a.activate();
        a.sync->Para.sAddr = a.sync->Para.sTask = false;
        a.sync->Para.sMail = true;
        QVERIFY(addMail(a.d->MailList, QStringLiteral("hello"), false, "<p>hi</p>"));
        // The blocked mail is exported, but its body is expected to stay behind.
        QVERIFY(addMail(a.d->MailList, QStringLiteral("offer"), true, "<p>buy</p>"));
        exchange();
        a.activate();
        QVERIFY(addMail(a.d->MailList, QStringLiteral("later"), false, "<p>more</p>"));
        exchange(); // a new package that carries the first two again

        TGnTbl &mail = b.d->MailList;
        // Three rows, not five: mails that arrive again are not added a second time.
        QCOMPARE(sorted(column(mail, "Title")),
                 QStringList({QStringLiteral("hello"), QStringLiteral("later"), QStringLiteral("offer")}));
        QByteArray body;
        QVERIFY(MemberStore::LoadMailBody(&body, 9, QStringLiteral("hello"), sent));
        QCOMPARE(body, QByteArray("<p>hi</p>"));
        // A blocked mail's body stays behind.
        QVERIFY(!MemberStore::LoadMailBody(&body, 10, QStringLiteral("offer"), sent));
    }

    void refusedPackageChangesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("messageKey");
        // Each kind of damage maps to the message key whose text must begin the one message B
        // reports.
        QTest::newRow("digest does not match") << "digest"
                                               << "SyncDigestMismatch";
        QTest::newRow("archive cut short") << "truncate"
                                           << "SyncPackageDamaged";
        QTest::newRow("member that is no table") << "member"
                                                 << "SyncPackageDamaged";
        QTest::newRow("another user's password") << "password"
                                                 << "SyncPackageDamaged";
    }

    void refusedPackageChangesNothing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, messageKey);
        a.activate();
        a.sync->Para.sNote = true;
        QVERIFY(addCard(a.d->AddrBook, 1, QStringLiteral("张三"), QStringLiteral("new"), Clock::now()));
        QVERIFY(addTask(a.d->Task, QStringLiteral("from A"), QDate(2005, 4, 1)));
        QVERIFY_OK(a.d->NoteBook.OpenTable());
        addNote(a.d->NoteBook, QStringLiteral("from A"), QDate(2005, 3, 3), "body");
        QVERIFY_OK(a.sync->Export());

        // The damage is done to the copy in the shared folder, the one B imports.
        const QString shared = m_shared.filePath(QStringLiteral("TomSync.gdb"));
        if (damage == QLatin1String("truncate")) {
            QFile file(shared);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Halving the file cuts the archive short.
            QVERIFY(file.resize(file.size() / 2));
        } else if (damage == QLatin1String("member")) {
            // Task is overwritten, under the right password, with bytes that are no encoded table.
            QVERIFY_OK(ZipArchive::writeMember(shared, QStringLiteral("Task"), "not a table",
                                               SyncPackage::password(kUser)));
        } else if (damage == QLatin1String("password")) {
            QVERIFY(QFile::remove(shared));
            // A new archive whose only member uses a password other than the user's.
            QVERIFY_OK(
                ZipArchive::writeMember(shared, QStringLiteral("Task"), "x", QStringLiteral("another")));
        } else {
            QVERIFY(QFile::remove(shared));
            // A well-formed archive with the right password, while the companion still holds the
            // digest of what A exported, so only the digest disagrees.
            QVERIFY_OK(
                ZipArchive::writeMember(shared, QStringLiteral("Other"), "x", SyncPackage::password(kUser)));
        }
        // A companion that matches the damaged package, except where the digest is the damage.
        if (damage != QLatin1String("digest")) {
            QFile companion(shared + QStringLiteral(".id"));
            QVERIFY(companion.open(QIODevice::WriteOnly));
            // The companion as written here: an identity line ending in CR LF, then the digest of
            // the damaged file; the identity is A's program folder followed by X.
            companion.write((a.app() + QStringLiteral("X\r\n") + SyncPackage::fileDigest(shared)).toUtf8());
        }

        b.activate();
        QVERIFY_OK(b.d->AddrBook.OpenTable());
        QVERIFY(addCard(b.d->AddrBook, 1, QStringLiteral("张三"), QStringLiteral("old"), Clock::now()));
        QVERIFY_OK(b.d->AddrBook.SaveTable());
        const QString archive = b.d->UserDB.archivePath();
        // The write stamp of B's user archive is taken before the import and must come out
        // unchanged, so a refused package writes nothing there.
        const QString stamp = test::writeStamp(archive);
        QVERIFY_OK(b.sync->Import());
        QCOMPARE(b.messages.size(), 1);
        QVERIFY(b.messages[0].startsWith(GetLangStr(messageKey)));
        QVERIFY(b.asked.isEmpty());
        QCOMPARE(test::writeStamp(archive), stamp);
        QCOMPARE(column(b.d->AddrBook, "mobile"), QStringList({QStringLiteral("old")}));
        QVERIFY_OK(b.d->Task.OpenTable());
        QVERIFY(b.d->Task.IsEmpty());
        // B is the running program, so this is B's note archive 1, which A's note never reached.
        QVERIFY(!QFile::exists(MemberStore::archivePath(MemberStore::noteArchiveName(1))));
        // B writes no companion of its own either.
        QVERIFY(!QFile::exists(b.sync->companionPath()));
    }

    void missingSharedFolderIsReported()
    {
        a.activate();
        // A shared folder that does not exist.
        a.sync->Para.ExpPath = m_shared.filePath(QStringLiteral("gone"));
        QVERIFY(addCard(a.d->AddrBook, 1, QStringLiteral("张三"), QStringLiteral("139"), Clock::now()));
        QVERIFY_OK(a.sync->Export());
        // Once for the import that comes first, once for the copy; the local package stays.
        QCOMPARE(a.messages, QStringList(2, GetLangStr(QStringLiteral("SyncFolderMissing"))));
        QVERIFY(QFile::exists(a.sync->packagePath()));
    }
};

QTEST_GUILESS_MAIN(TestDataSync)
#include "test_datasync.moc"
