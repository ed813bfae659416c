// The archive table store: opening, loading, saving and closing tables as members of one
// archive, and the member encoding read back by the codec, Info-ZIP and sqlite3. Every
// test runs with and without a password.
#include "StoreFixture.h"

#include "platform/ArchiveLock.h"
#include "platform/ProgramFolder.h"
#include "storage/MemberCodec.h"
#include "storage/Query.h"
#include "storage/ZipArchive.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace tessarin;
using namespace tessarin::test;

namespace
{

// One field of every kind, and a calculated one.
FieldDefs everyKind()
{
    // Fourteen definitions in declaration order, one per stored kind plus Label. Label is
    // calculated, so tests that read it must install an OnCalcFields handler on every dataset that
    // opens the member.
    return {field(QStringLiteral("ID"), FieldKind::AutoInc),
            strField(QStringLiteral("Name"), 10),
            field(QStringLiteral("Count"), FieldKind::Integer),
            field(QStringLiteral("Small"), FieldKind::Word),
            field(QStringLiteral("Big"), FieldKind::Int64),
            field(QStringLiteral("Done"), FieldKind::Boolean),
            field(QStringLiteral("Day"), FieldKind::Date),
            field(QStringLiteral("Moment"), FieldKind::DateTime),
            field(QStringLiteral("Rate"), FieldKind::Float),
            field(QStringLiteral("Price"), FieldKind::Money),
            field(QStringLiteral("Note"), FieldKind::Memo),
            field(QStringLiteral("Photo"), FieldKind::Picture),
            strField(QStringLiteral("Plain")),
            calcField(QStringLiteral("Label"), FieldKind::String, 30)};
}

// Compares definitions by position, so the same fields in another order count as different. Name,
// kind and the calculated flag must match, while a size is compared only for String fields. This
// lets a declared String size mismatch be caught, as in the test where stored definitions replace
// declared ones.
bool sameDefinitions(const FieldDefs &a, const FieldDefs &b)
{
    // Checking the counts first also keeps the loop below from indexing past the end of the
    // shorter list.
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].kind != b[i].kind || a[i].calculated != b[i].calculated ||
            (a[i].kind == FieldKind::String && a[i].stringSize() != b[i].stringSize()))
            return false;
    }
    return true;
}

// The two-field layout most tests share: Key, a String of 20, and Value, an Integer.
FieldDefs simpleFields()
{
    return {strField(QStringLiteral("Key"), 20), field(QStringLiteral("Value"), FieldKind::Integer)};
}

// Reads one member's bytes with the database's own password. On failure it returns a marker rather
// than an empty array, so a comparison against earlier bytes fails instead of matching an empty
// member.
QByteArray rawMember(const TGnDb &db, const QString &name)
{
    QByteArray bytes;
    if (!ZipArchive::readMember(db.archivePath(), name, db.password, &bytes))
        return QByteArrayLiteral("<unreadable>");
    return bytes;
}

// The bytes of an SQLite database made by running `statements`.
QByteArray sqliteImage(const QList<const char *> &statements)
{
    // Builds the image in an in-memory database, running the statements in the order given. The
    // tests use it to hand the codec images it did not write itself.
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    for (const char *sql : statements)
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_int64 size = 0;
    // With flags 0, SQLite allocates a fresh buffer for the serialized image, which is why
    // sqlite3_free follows once the bytes are copied.
    unsigned char *image = sqlite3_serialize(db, "main", &size, 0);
    // This QByteArray constructor copies the buffer, so freeing the image on the next line leaves
    // the returned bytes intact.
    const QByteArray bytes(reinterpret_cast<const char *>(image), qsizetype(size));
    sqlite3_free(image);
    sqlite3_close(db);
    return bytes;
}

// Lists the archive's member names. An unreadable archive yields a one-element marker list, so
// comparisons against expected names fail visibly.
QStringList members(const TGnDb &db)
{
    QStringList names;
    if (Status s = ZipArchive::listMembers(db.archivePath(), &names); !s)
        return {QStringLiteral("<unreadable>")};
    return names;
}

} // namespace

// Every test function below runs once per row of initTestCase_data: once with a password and once
// without. The cleanup slot checks afterwards that no archive lock was left held.
class TestGreenTbl : public QObject
{
    Q_OBJECT
private:
    // QFETCH_GLOBAL reads the global data row Qt Test is currently running. Each test passes the
    // value to its StoreFixture, and the tool and unzip tests pass it on the command line.
    QString password() const
    {
        QFETCH_GLOBAL(QString, password);
        return password;
    }

private Q_SLOTS:
    // The global data rows. An empty QString is the no-password case that several tests branch on
    // through isEmpty().
    void initTestCase_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("with password") << QStringLiteral("tessarinuZS");
        QTest::newRow("without password") << QString();
    }

    // Runs after each test function and each global row. A depth above zero means some open, load,
    // save or close path returned without releasing the archive lock.
    void cleanup() { QCOMPARE(ArchiveLock::depth(), 0); }

    // Opening a table whose archive does not exist succeeds with no rows and the declared fields.
    // The archive file is created only when SaveTable runs, and it then holds exactly one member,
    // named after the table.
    void openWithoutArchiveGivesEmptyTableAndSaveCreatesIt()
    {
        StoreFixture store(password());
        auto task = store.table(QStringLiteral("Task"), QStringLiteral("Task"), simpleFields());
        QVERIFY(task->OpenTable());
        QVERIFY(task->Active());
        QCOMPARE(task->RecordCount(), 0);
        QVERIFY(sameDefinitions(task->Fields(), simpleFields()));
        // Opening alone must not create the archive file.
        QVERIFY(!QFile::exists(store.db.archivePath()));

        QVERIFY(task->SaveTable());
        QCOMPARE(members(store.db), QStringList{QStringLiteral("Task")});
    }

    void everyKindRoundTripsWithItsCounter()
    {
        StoreFixture store(password());
        // Calculated fields are not stored, so the writer and the fresh reader both need this
        // handler. For a Name of 张三丰, Label becomes 张三丰!.
        const auto label = [](TDataSet &t) {
            t.FieldByName(QStringLiteral("Label"))
                .setValue(t.FieldByName(QStringLiteral("Name")).AsString() + u'!');
        };
        auto table = store.table(QStringLiteral("Kinds"), QStringLiteral("Kinds"), everyKind());
        table->OnCalcFields = label;
        QVERIFY(table->OpenTable());
        // The bytes begin with a zero, so the length of 7 is passed explicitly; without it the
        // constructor would stop at the first zero and give an empty array.
        const QByteArray photo("\x00\x01\xff\x00png", 7);
        // The row pushes each kind to an edge. Small holds 65535, the top of a 16-bit Word. Big
        // holds 2^40, beyond 32 bits. Note mixes a newline, a comma and quotes, and Plain has an
        // apostrophe.
        QVERIFY(
            appendRow(*table, {{QStringLiteral("Name"), QStringLiteral("张三丰")},
                               {QStringLiteral("Count"), -5},
                               {QStringLiteral("Small"), 65535},
                               {QStringLiteral("Big"), qint64(1) << 40},
                               {QStringLiteral("Done"), true},
                               {QStringLiteral("Day"), QDate(2005, 3, 14)},
                               {QStringLiteral("Moment"), QDateTime(QDate(2005, 3, 14), QTime(8, 30, 15))},
                               {QStringLiteral("Rate"), 3.25},
                               {QStringLiteral("Price"), 1234.5},
                               {QStringLiteral("Note"), QStringLiteral("两行\n文本, \"引号\"")},
                               {QStringLiteral("Photo"), photo},
                               {QStringLiteral("Plain"), QStringLiteral("O'Brien")}}));
        // A row with no values: only the AutoInc field is filled in.
        QVERIFY(appendRow(*table, {}));
        // A third row is appended so that the row deleted next carries the highest number handed
        // out so far.
        QVERIFY(appendRow(*table, {{QStringLiteral("Name"), QStringLiteral("last")}}));
        table->Last();
        // The number is recorded before the delete so the later append can be checked against it.
        const int deletedId = table->FieldByName(QStringLiteral("ID")).AsInteger();
        QVERIFY(table->Delete());
        // The snapshot of stored rows is taken after the delete, leaving two rows. The calculated
        // Label is presumably left out, since the comparison runs on a reader that recomputes it.
        const QList<QVariantList> before = storedRows(*table);
        QCOMPARE(before.size(), 2);
        // Closing a changed table writes it into the archive.
        QVERIFY(table->CloseTable());

        // The same archive, read into a fresh connection.
        MemoryDatabase other;
        // A separate MemoryDatabase ensures that nothing from the first connection is reused:
        // everything must come from the archive.
        TGnTbl again(other, QStringLiteral("Kinds"));
        again.Database = &store.db;
        again.FileName = QStringLiteral("kinds"); // members are named without regard to case
        again.FieldDefinitions = everyKind();
        again.OnCalcFields = label;
        QVERIFY(again.OpenTable());
        QVERIFY(sameDefinitions(again.Fields(), everyKind()));
        // Every stored value must read back unchanged, including the empty second row.
        QCOMPARE(storedRows(again), before);
        again.First();
        QCOMPARE(again.FieldByName(QStringLiteral("Label")).AsString(), QStringLiteral("张三丰!"));
        QCOMPARE(again.FieldByName(QStringLiteral("Photo")).AsBytes(), photo);
        QCOMPARE(again.FieldByName(QStringLiteral("Moment")).AsDateTime(),
                 QDateTime(QDate(2005, 3, 14), QTime(8, 30, 15)));

        // Numbers of deleted rows are not given again.
        QVERIFY(appendRow(again, {{QStringLiteral("Name"), QStringLiteral("new")}}));
        // If the counter were rebuilt from the highest remaining ID, the deleted number would be
        // handed out again. The counter is kept with the member, so the new row gets deletedId +
        // 1.
        QCOMPARE(again.FieldByName(QStringLiteral("ID")).AsInteger(), deletedId + 1);
    }

    // The archives that once lost data, stalled or crashed the store: each is refused as
    // damaged, its table refuses to save over it, and the file stays as it was.
    void damagedFixturesAreRefusedAndKept_data()
    {
        // Each row is one archive file from the fuzz fixtures, named after the failure it once
        // caused.
        QTest::addColumn<QString>("file");
        for (const char *name : {"crash-appended-end-record", "crash-case-twins", "crash-check-constraint",
                                 "crash-integer-beyond-32-bits", "crash-rowid-field", "crash-claims-3gb"})
            QTest::newRow(name) << fixture(
                QStringLiteral("fuzz/fuzz_archive/%1.gdb").arg(QLatin1String(name)));
    }

    void damagedFixturesAreRefusedAndKept()
    {
        QFETCH(QString, file);
        StoreFixture store(password());
        // The fixture is copied over the archive path, so the store opens it as its own archive.
        QVERIFY(QFile::copy(file, store.db.archivePath()));
        // The permissions are made owner-writable so that a refused save shows the table's own
        // refusal, not a file-permission error.
        QFile::setPermissions(store.db.archivePath(), QFile::ReadOwner | QFile::WriteOwner);
        auto task = store.table(QStringLiteral("Task"), QStringLiteral("Task"), simpleFields());
        // The timer bounds the refusal: a damaged archive must fail within ten seconds.
        QElapsedTimer t;
        t.start();
        const Status loaded = task->OpenTable();
        QVERIFY(!loaded);
        QVERIFY2(t.elapsed() < 10000, "refusing a damaged archive must not stall");
        // The table remembers that its load failed. It still accepts rows in memory, but saving
        // and closing both return failure.
        QVERIFY(task->loadFailed());
        QVERIFY(appendRow(*task, {{QStringLiteral("Key"), QStringLiteral("new")}}));
        QVERIFY(!task->SaveTable());
        QVERIFY(!task->CloseTable());
        // A byte-for-byte comparison with the fixture proves that neither the save nor the close
        // touched the file.
        QFile original(file), kept(store.db.archivePath());
        QVERIFY(original.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), original.readAll());
    }

    // A load that could not take the archive lock read nothing: the table refuses to save
    // over its member until a load succeeds.
    void unlockedLoadNeverLeadsToASaveOver()
    {
        // First a normal save leaves a member T holding one row, whose bytes serve as the
        // reference.
        StoreFixture store(password());
        auto writer = store.table(QStringLiteral("T"), QStringLiteral("T"), simpleFields());
        QVERIFY(writer->OpenTable());
        QVERIFY(appendRow(*writer, {{QStringLiteral("Key"), QStringLiteral("kept")}}));
        QVERIFY(writer->CloseTable());
        const QByteArray saved = rawMember(store.db, QStringLiteral("T"));

        // The program folder is moved to a temporary folder and restored before the final
        // comparison.
        const QString home = appPath();
        QTemporaryDir folder;
        setAppPath(folder.path());
        // A symbolic link at the lock file's name points at a path that does not exist. The test
        // expects this to stop the lock from being taken.
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("elsewhere")),
                            folder.filePath(QStringLiteral("kxxjzzwl.lock"))));
        auto reader = store.table(QStringLiteral("T"), QStringLiteral("T"), simpleFields());
        // The load fails without reading, and the following save must be refused too.
        QVERIFY(!reader->OpenTable());
        QVERIFY(!reader->SaveTable());
        // Once the link is gone the lock could be taken, yet the save is still refused: only a
        // successful load lifts the refusal.
        QFile::remove(folder.filePath(QStringLiteral("kxxjzzwl.lock")));
        QVERIFY(!reader->SaveTable());
        setAppPath(home);
        QCOMPARE(rawMember(store.db, QStringLiteral("T")), saved);
    }

    // Integers keep their 64 bits where the field kind allows them: the row number of an
    // AutoInc field and an Int64.
    void autoIncAndInt64KeepSixtyFourBits()
    {
        // Row IDs of 5,000,000,000 exceed 32 bits, and Big holds both ends of the 64-bit range.
        // The image is built directly with SQLite rather than by the store.
        const QByteArray image =
            sqliteImage({R"(CREATE TABLE "T" ("ID" INTEGER PRIMARY KEY AUTOINCREMENT,"Big" INT64))",
                         "INSERT INTO T VALUES (5000000000, 9223372036854775807)",
                         "INSERT INTO T VALUES (5000000001, -9223372036854775808)"});
        MemoryDatabase mdb;
        TDataSet t(mdb, QStringLiteral("T"));
        // Only ID is declared. Big comes from the image, because decoding takes its definitions
        // from the stored table.
        t.FieldDefinitions = {field(QStringLiteral("ID"), FieldKind::AutoInc)};
        QVERIFY(t.CreateDataSet());
        const Status decoded = MemberCodec::decode(image, t);
        QVERIFY2(decoded, qPrintable(decoded.message()));
        t.First();
        QCOMPARE(t.FieldByName(QStringLiteral("ID")).AsLargeInt(), Q_INT64_C(5000000000));
        QCOMPARE(t.FieldByName(QStringLiteral("Big")).AsLargeInt(), std::numeric_limits<qint64>::max());
        t.Next();
        QCOMPARE(t.FieldByName(QStringLiteral("Big")).AsLargeInt(), std::numeric_limits<qint64>::min());
        // The next number follows the largest decoded ID: 5000000001 + 1 = 5000000002, which still
        // needs 64 bits.
        QVERIFY(appendRow(t, {}));
        QCOMPARE(t.FieldByName(QStringLiteral("ID")).AsLargeInt(), Q_INT64_C(5000000002));
    }

    void storedDefinitionsReplaceDeclaredOnes()
    {
        StoreFixture store(password());
        // The writer stores A as a String of 40 and adds a Date field B.
        auto writer =
            store.table(QStringLiteral("Fld"), QStringLiteral("Fld"),
                        {strField(QStringLiteral("A"), 40), field(QStringLiteral("B"), FieldKind::Date)});
        QVERIFY(writer->OpenTable());
        QVERIFY(appendRow(*writer, {{QStringLiteral("A"), QStringLiteral("kept")}}));
        QVERIFY(writer->CloseTable());

        // The reader declares only A, with a size of 10. After loading it has the stored layout, A
        // of 40 plus B, rather than its own.
        auto reader =
            store.table(QStringLiteral("Fld"), QStringLiteral("Fld"), {strField(QStringLiteral("A"), 10)});
        QVERIFY(reader->OpenTable());
        QVERIFY(sameDefinitions(reader->Fields(), {strField(QStringLiteral("A"), 40),
                                                   field(QStringLiteral("B"), FieldKind::Date)}));
        QCOMPARE(reader->FieldByName(QStringLiteral("A")).AsString(), QStringLiteral("kept"));
    }

    void savingOneTableKeepsTheOtherMembers()
    {
        StoreFixture store(password());
        auto a = store.table(QStringLiteral("A"), QStringLiteral("A"), simpleFields());
        auto b = store.table(QStringLiteral("B"), QStringLiteral("B"), simpleFields());
        QVERIFY(a->OpenTable());
        QVERIFY(b->OpenTable());
        QVERIFY(appendRow(*a, {{QStringLiteral("Key"), QStringLiteral("a1")}}));
        QVERIFY(appendRow(*b, {{QStringLiteral("Key"), QStringLiteral("b1")}}));
        // Both members are saved, and B's bytes are captured as the reference.
        QVERIFY(a->SaveTable());
        QVERIFY(b->SaveTable());
        const QByteArray bBytes = rawMember(store.db, QStringLiteral("B"));

        QVERIFY(appendRow(*a, {{QStringLiteral("Key"), QStringLiteral("a2")}}));
        // Rewriting A must carry B over unchanged, byte for byte, and must not add or drop
        // members.
        QVERIFY(a->SaveTable());
        QStringList names = members(store.db);
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(rawMember(store.db, QStringLiteral("B")), bBytes);

        // A second dataset opening member A reads both saved rows, a1 and a2.
        auto check = store.table(QStringLiteral("A2"), QStringLiteral("A"), simpleFields());
        QVERIFY(check->OpenTable());
        QCOMPARE(check->RecordCount(), 2);
    }

    void saveFinishesAnEditInProgress_data()
    {
        // One row posts a changed field; the other leaves an Edit without changes.
        QTest::addColumn<bool>("change");
        QTest::newRow("changed field is posted") << true;
        QTest::newRow("unchanged edit is cancelled") << false;
    }

    void saveFinishesAnEditInProgress()
    {
        QFETCH(bool, change);
        StoreFixture store(password());
        auto t = store.table(QStringLiteral("T"), QStringLiteral("T"), simpleFields());
        QVERIFY(t->OpenTable());
        QVERIFY(appendRow(*t, {{QStringLiteral("Key"), QStringLiteral("old")}}));
        QVERIFY(t->Edit());
        // When change is false, the record stays in Edit with nothing modified.
        if (change) QVERIFY(t->FieldByName(QStringLiteral("Key")).setValue(QStringLiteral("new")));
        QVERIFY(t->SaveTable());
        // Either way, SaveTable leaves the dataset browsing. The reader below sees new only when a
        // field was changed.
        QCOMPARE(t->State(), DataSetState::Browse);

        auto check = store.table(QStringLiteral("T2"), QStringLiteral("T"), simpleFields());
        QVERIFY(check->OpenTable());
        QCOMPARE(check->FieldByName(QStringLiteral("Key")).AsString(),
                 change ? QStringLiteral("new") : QStringLiteral("old"));
    }

    void openTableDoesNotReloadAnOpenTable()
    {
        StoreFixture store(password());
        auto t = store.table(QStringLiteral("T"), QStringLiteral("T"), simpleFields());
        QVERIFY(t->OpenTable());
        QVERIFY(appendRow(*t, {{QStringLiteral("Key"), QStringLiteral("mine")}}));

        // Member T has not been saved yet, so this second table starts empty. It saves its rows x
        // and y, giving the member two rows.
        auto other = store.table(QStringLiteral("Other"), QStringLiteral("T"), simpleFields());
        QVERIFY(other->OpenTable());
        QVERIFY(appendRow(*other, {{QStringLiteral("Key"), QStringLiteral("x")}}));
        QVERIFY(appendRow(*other, {{QStringLiteral("Key"), QStringLiteral("y")}}));
        QVERIFY(other->SaveTable());

        // Opening an already open table succeeds without rereading: t still holds only its unsaved
        // row, mine.
        QVERIFY(t->OpenTable());
        QCOMPARE(t->RecordCount(), 1);
        // LoadTable does reread. The member's two rows replace the in-memory row, which was never
        // saved.
        QVERIFY(t->LoadTable());
        QCOMPARE(t->RecordCount(), 2);
    }

    // Closing writes only an open table, and only into its archive: a file in the working
    // folder named like the member is none of the store's business.
    void closeTableSavesOnlyAnOpenTableAndLeavesTheWorkingFolder()
    {
        StoreFixture store(password());
        // The working folder is switched to the store folder and restored at the end. A file named
        // like the member is placed there beforehand.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(store.dir.path()));
        QFile namesake(store.dir.filePath(QStringLiteral("Task")));
        QVERIFY(namesake.open(QIODevice::WriteOnly));
        namesake.write("a file of the user's");
        namesake.close();

        auto t = store.table(QStringLiteral("Task"), QStringLiteral("Task"), simpleFields());
        // Closing a table that was never opened succeeds and writes nothing, so no archive
        // appears.
        QVERIFY(t->CloseTable());
        QVERIFY(!QFile::exists(store.db.archivePath()));

        QVERIFY(t->OpenTable());
        QVERIFY(appendRow(*t, {{QStringLiteral("Key"), QStringLiteral("k")}}));
        QVERIFY(t->CloseTable());
        QVERIFY(!t->Active());
        // The row is written only into the archive, and the namesake file keeps its own content.
        QCOMPARE(members(store.db), QStringList{QStringLiteral("Task")});
        QVERIFY(namesake.open(QIODevice::ReadOnly));
        QCOMPARE(namesake.readAll(), QByteArray("a file of the user's"));
        QVERIFY(QDir::setCurrent(previous));
    }

    // A table reaches the archive only when its content differs from its member: saving or
    // closing an unchanged table writes nothing, and every way of changing it is noticed.
    void onlyChangedTablesAreWritten_data()
    {
        // The value post appends through the dataset. Any other non-empty text runs as a statement
        // through a query on the same memory database. Empty means no change.
        QTest::addColumn<QString>("change"); // a statement on the table, "post" or empty
        QTest::addColumn<bool>("written");
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("a post") << QStringLiteral("post") << true;
        QTest::newRow("an insert") << QStringLiteral("insert into T(Key) values('c')") << true;
        QTest::newRow("an update") << QStringLiteral("update T set Value = 5 where Key = 'a'") << true;
        // An update or delete that matches no row must not count as a change. Deleting every row
        // takes the table from two rows to zero, which does count.
        QTest::newRow("an update of no row")
            << QStringLiteral("update T set Value = 5 where Key = 'z'") << false;
        QTest::newRow("a delete") << QStringLiteral("delete from T where Key = 'a'") << true;
        QTest::newRow("a delete of every row") << QStringLiteral("delete from T") << true;
        QTest::newRow("a delete of no row") << QStringLiteral("delete from T where Key = 'z'") << false;
    }

    void onlyChangedTablesAreWritten()
    {
        QFETCH(QString, change);
        QFETCH(bool, written);
        StoreFixture store(password());
        {
            auto first = store.table(QStringLiteral("T"), QStringLiteral("T"), simpleFields());
            QVERIFY(first->OpenTable());
            QVERIFY(appendRow(*first, {{QStringLiteral("Key"), QStringLiteral("a")}}));
            QVERIFY(appendRow(*first, {{QStringLiteral("Key"), QStringLiteral("b")}}));
            QVERIFY(first->CloseTable());
        }
        auto t = store.table(QStringLiteral("T"), QStringLiteral("T"), simpleFields());
        TQuery query(store.mdb, QStringLiteral("Q"), {QStringLiteral("T")});
        QVERIFY(t->OpenTable());
        // The archive's write stamp after loading is the baseline against which the save is
        // judged.
        const QString loaded = writeStamp(store.db.archivePath());
        if (change == QLatin1String("post"))
            QVERIFY(appendRow(*t, {{QStringLiteral("Key"), QStringLiteral("c")}}));
        else if (!change.isEmpty())
            QVERIFY(query.ExecSql(change));
        QVERIFY(t->SaveTable());
        const QString saved = writeStamp(store.db.archivePath());
        // The stamp moves exactly when the row's written flag says the content differed.
        QCOMPARE(saved != loaded, written);
        // A second save and the close must leave the stamp where the first save put it.
        QVERIFY(t->SaveTable());
        QVERIFY(t->CloseTable());
        QCOMPARE(writeStamp(store.db.archivePath()), saved); // saved once, closed without writing
    }

    void untouchedNewTableIsNotWrittenByItsClose()
    {
        StoreFixture store(password());
        auto t = store.table(QStringLiteral("T"), QStringLiteral("T"), simpleFields());
        QVERIFY(t->OpenTable());
        // A new table that was opened and closed without changes leaves no archive behind. Once it
        // gains a row, its close writes the member.
        QVERIFY(t->CloseTable());
        QVERIFY(!QFile::exists(store.db.archivePath()));
        QVERIFY(t->OpenTable());
        QVERIFY(appendRow(*t, {{QStringLiteral("Key"), QStringLiteral("a")}}));
        QVERIFY(t->CloseTable());
        QCOMPARE(members(store.db), QStringList{QStringLiteral("T")});
    }

    // An unchanged table pointed at another archive is written there: that is how tables
    // are copied between archives.
    void unchangedTableIsCopiedIntoAnotherArchive()
    {
        StoreFixture store(password());
        auto t = store.table(QStringLiteral("T"), QStringLiteral("T"), simpleFields());
        QVERIFY(t->OpenTable());
        QVERIFY(appendRow(*t, {{QStringLiteral("Key"), QStringLiteral("a")}}));
        // The member in the first archive now matches the table.
        QVERIFY(t->SaveTable());
        TGnDb other;
        other.DatabaseFile = store.dir.filePath(QStringLiteral("other"));
        other.password = password();
        // Pointing the table at another archive makes its unchanged content count as different
        // from that archive's member. The save then copies it there.
        t->Database = &other;
        QVERIFY(t->SaveTable());
        QCOMPARE(members(other), QStringList{QStringLiteral("T")});
        const QString copied = writeStamp(other.archivePath());
        const QString original = writeStamp(store.db.archivePath());
        // Back on the first archive, nothing differs, so closing writes to neither archive and
        // both stamps stay put.
        t->Database = &store.db;
        QVERIFY(t->CloseTable());
        QCOMPARE(writeStamp(store.db.archivePath()), original);
        QCOMPARE(writeStamp(other.archivePath()), copied);
    }

    // The changed tables of one archive go out together; unchanged ones are left as they are,
    // and of two tables naming one member the later one is written.
    void changedTablesAreSavedTogether()
    {
        StoreFixture store(password());
        auto kept = store.table(QStringLiteral("Kept"), QStringLiteral("Kept"), simpleFields());
        QVERIFY(kept->OpenTable());
        QVERIFY(appendRow(*kept, {{QStringLiteral("Key"), QStringLiteral("k")}}));
        // Kept is saved before the batch, and its bytes become the reference for the unchanged
        // member.
        QVERIFY(kept->SaveTable());
        const QByteArray keptBytes = rawMember(store.db, QStringLiteral("Kept"));

        auto a = store.table(QStringLiteral("A"), QStringLiteral("A"), simpleFields());
        // Early and Late name one member, Shared and shared, because member names ignore case.
        auto early = store.table(QStringLiteral("Early"), QStringLiteral("Shared"), simpleFields());
        auto late = store.table(QStringLiteral("Late"), QStringLiteral("shared"), simpleFields());
        for (TGnTbl *t : {a.get(), early.get(), late.get()}) {
            QVERIFY(t->OpenTable());
            // Each table's key is its own dataset name, so the check below can tell which table's
            // content won.
            QVERIFY(appendRow(*t, {{QStringLiteral("Key"), t->name()}}));
        }
        // Moving the cursor is not a change, so Kept must still be left unwritten.
        QVERIFY(kept->Locate(QStringLiteral("Key"), QStringLiteral("k")));
        // The later of the two tables naming the shared member is the one written.
        QVERIFY(TGnTbl::SaveChangedTables({kept.get(), a.get(), early.get(), late.get()}));
        QCOMPARE(rawMember(store.db, QStringLiteral("Kept")), keptBytes);
        // Afterwards no table needs a save, including Early, whose content was not the one
        // written.
        for (TGnTbl *t : {kept.get(), a.get(), early.get(), late.get()})
            QVERIFY(!t->needsSave());

        auto check = store.table(QStringLiteral("Check"), QStringLiteral("Shared"), simpleFields());
        QVERIFY(check->OpenTable());
        // The shared member holds one row, Late, rather than the content of both tables.
        QCOMPARE(check->RecordCount(), 1);
        QCOMPARE(check->FieldByName(QStringLiteral("Key")).AsString(), QStringLiteral("Late"));
        auto checkA = store.table(QStringLiteral("CheckA"), QStringLiteral("A"), simpleFields());
        QVERIFY(checkA->OpenTable());
        QCOMPARE(checkA->RecordCount(), 1);
    }

    void blankMemberNameIsNeitherWrittenNorRead_data()
    {
        QTest::addColumn<QString>("member");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("   ");
    }

    void blankMemberNameIsNeitherWrittenNorRead()
    {
        QFETCH(QString, member);
        StoreFixture store(password());
        auto keep = store.table(QStringLiteral("Keep"), QStringLiteral("Keep"), simpleFields());
        QVERIFY(keep->OpenTable());
        QVERIFY(keep->SaveTable());
        // The whole archive is read as bytes, or an empty array if it cannot be opened, for the
        // final byte comparison.
        const QByteArray archive = [&] {
            QFile f(store.db.archivePath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        // The member name is either empty or only spaces, and every call below still returns
        // success.
        auto t = store.table(QStringLiteral("T"), member, simpleFields());
        QVERIFY(t->OpenTable());
        QVERIFY(appendRow(*t, {{QStringLiteral("Key"), QStringLiteral("k")}}));
        QVERIFY(t->SaveTable());
        // Loading reads nothing and keeps the row already in memory, so one row remains.
        QVERIFY(t->LoadTable());
        QCOMPARE(t->RecordCount(), 1);
        QVERIFY(t->CloseTable());
        QFile f(store.db.archivePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Saving and closing left the archive byte-for-byte as it was.
        QCOMPARE(f.readAll(), archive);
    }

    void emptyMemberLoadsAsEmptyTable()
    {
        StoreFixture store(password());
        // Writes a member whose content is zero bytes.
        QVERIFY(
            ZipArchive::writeMember(store.db.archivePath(), QStringLiteral("T"), QByteArray(), password()));
        auto t = store.table(QStringLiteral("T"), QStringLiteral("T"), simpleFields());
        // An empty member opens as an empty table with the declared fields and is not counted as a
        // failed load.
        QVERIFY(t->OpenTable());
        QVERIFY(!t->loadFailed());
        QCOMPARE(t->RecordCount(), 0);
        QVERIFY(sameDefinitions(t->Fields(), simpleFields()));
        QVERIFY(appendRow(*t, {{QStringLiteral("Key"), QStringLiteral("k")}}));
        QVERIFY(t->SaveTable());
        // After a save the member is a full SQLite image: it starts with SQLite's standard file
        // header text.
        QVERIFY(rawMember(store.db, QStringLiteral("T")).startsWith("SQLite format 3"));
    }

    // Two datasets may view one member: the member carries the writer's table name.
    void anotherDatasetReadsTheMembersOnlyTable()
    {
        StoreFixture store(password());
        // SubInfo writes a member of its own name, holding one row.
        auto subInfo = store.table(QStringLiteral("SubInfo"), QStringLiteral("SubInfo"), simpleFields());
        QVERIFY(subInfo->OpenTable());
        QVERIFY(appendRow(*subInfo, {{QStringLiteral("Key"), QStringLiteral("工资")}}));
        QVERIFY(subInfo->SaveTable());
        // IoItem has another dataset name but opens member SubInfo. It reads the member's only
        // table even though that table bears the writer's name.
        auto ioItem = store.table(QStringLiteral("IoItem"), QStringLiteral("SubInfo"), simpleFields());
        QVERIFY(ioItem->OpenTable());
        QCOMPARE(ioItem->FieldByName(QStringLiteral("Key")).AsString(), QStringLiteral("工资"));
    }

    // A read-only view of another table's member (the schedule's copy of the address book)
    // never writes it back, however it changed.
    void readOnlyViewNeverWritesItsMember()
    {
        StoreFixture store(password());
        auto book = store.table(QStringLiteral("AddrBook"), QStringLiteral("AddrBook"), simpleFields());
        QVERIFY(book->OpenTable());
        QVERIFY(appendRow(*book, {{QStringLiteral("Key"), QStringLiteral("张三")}}));
        QVERIFY(book->SaveTable());
        const QByteArray saved = rawMember(store.db, QStringLiteral("AddrBook"));

        // The view opens AddrBook's member read-only.
        auto view = store.table(QStringLiteral("tmpTbl"), QStringLiteral("AddrBook"), simpleFields());
        view->ReadOnly = true;
        QVERIFY(view->OpenTable());
        QCOMPARE(view->RecordCount(), 1);
        // The view still takes an appended row in memory. Its save and close succeed but leave the
        // member's bytes as they were.
        QVERIFY(appendRow(*view, {{QStringLiteral("Key"), QStringLiteral("stale")}}));
        QVERIFY(view->SaveTable());
        QVERIFY(view->CloseTable());
        QCOMPARE(rawMember(store.db, QStringLiteral("AddrBook")), saved);
    }

    void codecRefusesWhatIsNotItsImage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Plain text has no SQLite header at all.
        QTest::newRow("text") << QByteArray("Key,Value\nx,1\n");
        QTest::newRow("an SQLite header and nothing else") << QByteArray("SQLite format 3\0", 16);
        QByteArray damaged = sqliteImage(
            {"CREATE TABLE T (Key VARCHAR(20), Value INTEGER)", "INSERT INTO T VALUES ('lost', 1)"});
        // The first 100 bytes are SQLite's file header. The overwrite keeps that header and
        // garbles what follows on the first page.
        damaged.replace(100, 300, QByteArray(300, '\xee'));
        QTest::newRow("damaged image") << damaged;
        // The table read is sound; a page of another table is not: the whole image is refused.
        QByteArray otherPageDamaged = sqliteImage(
            {"PRAGMA page_size = 4096", "CREATE TABLE T (Key VARCHAR(20), Value INTEGER)",
             "INSERT INTO T VALUES ('kept', 1)", "CREATE TABLE U (x)", "INSERT INTO U VALUES (1)"});
        otherPageDamaged.replace(2 * 4096, 100, QByteArray(100, '\xee')); // page 3: U's root
        QTest::newRow("another table's page damaged") << otherPageDamaged;
        // Creating and dropping a table leaves a valid image with no table to read.
        QTest::newRow("image without tables") << sqliteImage({"CREATE TABLE T (a)", "DROP TABLE T"});
        // Two tables leave no single table the codec could take.
        QTest::newRow("image of two other tables")
            << sqliteImage({"CREATE TABLE A (Key VARCHAR(20))", "CREATE TABLE B (Key VARCHAR(20))"});
        // Only what encode() writes: anything more could run the image's own code on load
        // (a CHECK constraint that takes minutes to evaluate) or hide rows.
        QTest::newRow("CHECK constraint") << sqliteImage(
            {R"(CREATE TABLE "T" ("Key" VARCHAR(20) CHECK ("Key" NOT LIKE '%a%a%a%b'),"Value" INTEGER))",
             R"(INSERT INTO T VALUES ('aaaa', 1))"});
        QTest::newRow("declared otherwise")
            << sqliteImage({R"(CREATE TABLE "T" ("Key" VARCHAR(20) DEFAULT 'x',"Value" INTEGER))"});
        QTest::newRow("an index") << sqliteImage(
            {R"(CREATE TABLE "T" ("Key" VARCHAR(20),"Value" INTEGER))", "CREATE INDEX I ON T (Key)"});
        QTest::newRow("a trigger") << sqliteImage(
            {R"(CREATE TABLE "T" ("Key" VARCHAR(20),"Value" INTEGER))",
             "CREATE TRIGGER G AFTER INSERT ON T BEGIN UPDATE T SET Value = 0; END"});
        // Each name is one of SQLite's built-in names for the row id, used here as a declared
        // column.
        for (const char *alias : {"rowid", "OID", "_rowid_"})
            QTest::newRow(qPrintable(QStringLiteral("a field named %1").arg(QLatin1String(alias))))
                << sqliteImage(
                       {qPrintable(QStringLiteral(R"(CREATE TABLE "T" ("%1" INTEGER,"Key" VARCHAR(20)))")
                                       .arg(QLatin1String(alias))),
                        R"(INSERT INTO T VALUES (1, 'lost'))"});
        // Values that reading would change: out of an Integer's 32 bits or a Word's 16, or
        // not a number at all.
        const char *table = R"(CREATE TABLE "T" ("Key" VARCHAR(20),"Value" INTEGER,"Small" WORD))";
        // 4294967295 is beyond the largest 32-bit Integer, 2147483647, so reading it would change
        // the value.
        QTest::newRow("Integer beyond 32 bits")
            << sqliteImage({table, "INSERT INTO T VALUES ('x', 4294967295, 1)"});
        // A Word holds only values from zero up, so -1 would change on reading.
        QTest::newRow("Word below zero") << sqliteImage({table, "INSERT INTO T VALUES ('x', 1, -1)"});
        QTest::newRow("text in an Integer") << sqliteImage({table, "INSERT INTO T VALUES ('x', 'many', 1)"});
        QTest::newRow("real in an Integer") << sqliteImage({table, "INSERT INTO T VALUES ('x', 1.5, 1)"});
        // Integer fields are checked many at a time: a bad value in the last of 70 is found too.
        QStringList columns{QStringLiteral(R"("Key" VARCHAR(20))")}, values{QStringLiteral("'x'")};
        // Columns I1 to I70 get the numbers 1 to 69, except the 70th, which gets text. This puts
        // the bad value past any single batch of Integer checks.
        for (int i = 1; i <= 70; ++i) {
            columns << QStringLiteral(R"("I%1" INTEGER)").arg(i);
            values << (i == 70 ? QStringLiteral("'many'") : QString::number(i));
        }
        QTest::newRow("text in the 70th Integer")
            << sqliteImage({qPrintable(QStringLiteral(R"(CREATE TABLE "T" (%1))").arg(columns.join(u','))),
                            qPrintable(QStringLiteral("INSERT INTO T VALUES (%1)").arg(values.join(u',')))});
    }

    void codecRefusesWhatIsNotItsImage()
    {
        QFETCH(QByteArray, bytes);
        MemoryDatabase mdb;
        TDataSet t(mdb, QStringLiteral("T"));
        t.FieldDefinitions = simpleFields();
        QVERIFY(t.CreateDataSet());
        // The dataset already holds a row, kept, so the test can show that a refused decode leaves
        // it untouched.
        QVERIFY(appendRow(t, {{QStringLiteral("Key"), QStringLiteral("kept")}}));

        // A refused decode returns a failed Status with a message. The fields and the kept row
        // must stay exactly as they were.
        const Status s = MemberCodec::decode(bytes, t);
        QVERIFY(!s);
        QVERIFY(!s.message().isEmpty());
        QVERIFY(sameDefinitions(t.Fields(), simpleFields()));
        QCOMPARE(t.RecordCount(), 1);
        QCOMPARE(t.FieldByName(QStringLiteral("Key")).AsString(), QStringLiteral("kept"));
    }

    // Info-ZIP extracts the member the store wrote, sqlite3 reads it and so does the codec.
    void unzipAndSqliteReadAMember()
    {
        // Without Info-ZIP the test is skipped rather than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed");
        StoreFixture store(password());
        auto t = store.table(QStringLiteral("Task"), QStringLiteral("Task"), everyKind());
        QVERIFY(t->OpenTable());
        QVERIFY(
            appendRow(*t, {{QStringLiteral("Name"), QStringLiteral("会议")}, {QStringLiteral("Count"), 7}}));
        QVERIFY(t->SaveTable());

        QProcess unzip;
        // The -p option writes the member to standard output. A password is passed only in the row
        // that has one.
        QStringList args{QStringLiteral("-p")};
        if (!password().isEmpty()) args << QStringLiteral("-P") << password();
        unzip.start(QStringLiteral("unzip"), args << store.db.archivePath() << QStringLiteral("Task"));
        QVERIFY(unzip.waitForFinished());
        QCOMPARE(unzip.exitCode(), 0);
        const QByteArray image = unzip.readAllStandardOutput();

        MemoryDatabase mdb;
        // The dataset has no definitions and no CreateDataSet call, so decode must build its
        // fields from the image.
        TDataSet decoded(mdb, QStringLiteral("Task"));
        QVERIFY(MemberCodec::decode(image, decoded));
        QCOMPARE(decoded.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("会议"));

        // Without the sqlite3 shell the test ends here and passes on the unzip and codec checks
        // alone.
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) return;
        const QString file = store.dir.filePath(QStringLiteral("Task.sqlite"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(image);
        f.close();
        QProcess sqlite;
        // The sqlite3 shell's default list mode separates columns with a bar, which is why 会议|7 is
        // expected.
        sqlite.start(QStringLiteral("sqlite3"), {file, QStringLiteral("SELECT Name, Count FROM Task")});
        QVERIFY(sqlite.waitForFinished());
        QCOMPARE(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(), QStringLiteral("会议|7"));
    }

    // tessarin-tool lists, dumps as CSV and checks what the store wrote; without --password
    // it takes the password from the program folder's keys.ini, and never prints it.
    void toolListsDumpsAndChecks()
    {
        // Without the TESSARIN_TOOL setting the test is skipped.
        if (toolPath().isEmpty()) QSKIP("TESSARIN_TOOL is not set");
        StoreFixture store(password());
        {
            // keys.ini goes into the store folder that --home names. The scope closes the file
            // before the tool runs.
            QFile keys(store.dir.filePath(QStringLiteral("keys.ini")));
            QVERIFY(keys.open(QIODevice::WriteOnly));
            keys.write("[General]\nConfigPassword=" + password().toUtf8() + "\n");
        }
        auto t = store.table(
            QStringLiteral("T"), QStringLiteral("T"),
            {field(QStringLiteral("ID"), FieldKind::AutoInc), strField(QStringLiteral("Name"), 10),
             field(QStringLiteral("Done"), FieldKind::Boolean), field(QStringLiteral("Day"), FieldKind::Date),
             field(QStringLiteral("Moment"), FieldKind::DateTime),
             field(QStringLiteral("Rate"), FieldKind::Money),
             field(QStringLiteral("Note"), FieldKind::Memo)});
        QVERIFY(t->OpenTable());
        QVERIFY(appendRow(*t, {{QStringLiteral("Name"), QStringLiteral("张三")},
                               {QStringLiteral("Done"), true},
                               {QStringLiteral("Day"), QDate(2005, 3, 14)},
                               {QStringLiteral("Moment"), QDateTime(QDate(2005, 3, 4), QTime(8, 30, 5))},
                               {QStringLiteral("Rate"), 0.1},
                               {QStringLiteral("Note"), QStringLiteral("两行\n文本, \"引号\"")}}));
        QVERIFY(appendRow(*t, {{QStringLiteral("Done"), false}}));
        QVERIFY(t->SaveTable());

        // Each run adds the archive subcommand and --home, then gathers standard output and error
        // together. If a non-empty password shows up in that text, -1 is returned so every
        // expected exit code fails. The empty password is exempt because every byte array contains
        // the empty array.
        const auto run = [&](const QStringList &args, QByteArray *out) {
            QProcess tool;
            tool.start(toolPath(), QStringList{QStringLiteral("archive")} << args << QStringLiteral("--home")
                                                                          << store.dir.path());
            tool.waitForFinished();
            *out = tool.readAllStandardOutput() + tool.readAllStandardError();
            if (!password().isEmpty() && out->contains(password().toUtf8())) return -1;
            return tool.exitCode();
        };
        QByteArray out;
        // The member is named T but asked for as t. The CSV writes dates without zero padding,
        // booleans as true or false, and nulls as empty fields. Note is quoted with its inner
        // quotes doubled.
        QCOMPARE(run({QStringLiteral("dump"), store.db.archivePath(), QStringLiteral("t")}, &out), 0);
        QCOMPARE(QString::fromUtf8(out),
                 QStringLiteral("ID,Name,Done,Day,Moment,Rate,Note\n"
                                "1,张三,true,2005-3-14,2005-3-4 8:30:05,0.1,\"两行\n文本, \"\"引号\"\"\"\n"
                                "2,,false,,,,\n"));
        QCOMPARE(run({QStringLiteral("check"), store.db.archivePath()}, &out), 0);
        // The check prints one line per member: its name, a tab, and its row count.
        QCOMPARE(out, QByteArray("T\t2 rows\n"));

        // A member that is not a table image is added to the archive.
        QVERIFY(ZipArchive::writeMember(store.db.archivePath(), QStringLiteral("Broken"), "not a table",
                                        password()));
        QCOMPARE(run({QStringLiteral("list"), store.db.archivePath()}, &out), 0);
        // List prints names in archive order and exits 0 even though one member is broken.
        QCOMPARE(out, QByteArray("T\nBroken\n"));
        // The check reports T's line first and then an error for Broken, exiting with 1.
        QCOMPARE(run({QStringLiteral("check"), store.db.archivePath()}, &out), 1);
        QVERIFY2(out.startsWith("T\t2 rows\nBroken\terror: "), out.constData());
        // A wrong password must make the check fail. This applies only in the row that has a
        // password.
        if (!password().isEmpty()) {
            QCOMPARE(run({QStringLiteral("check"), store.db.archivePath(), QStringLiteral("--password"),
                          QStringLiteral("wrong")},
                         &out),
                     1);
        }
        // An absent member and an absent archive both give exit code 1.
        QCOMPARE(run({QStringLiteral("dump"), store.db.archivePath(), QStringLiteral("Absent")}, &out), 1);
        QCOMPARE(run({QStringLiteral("list"), store.dir.filePath(QStringLiteral("absent.gdb"))}, &out), 1);
    }
};

// The main function runs without a GUI. The moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestGreenTbl)
#include "test_greentbl.moc"
