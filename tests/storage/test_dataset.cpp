// The table engine: datasets over the in-memory SQLite connection.
#include "storage/DataSet.h"
#include "storage/MemoryDatabase.h"
#include "storage/SortKeys.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <cmath>
#include <sqlite3.h>

using namespace tessarin;

namespace
{

// Five fields in a fixed order: Id, Name, Grp, Age, Born. Tests rely on that order, for example
// when FieldIndex("name") gives 1 and when a dataset built from these definitions reports five
// fields. Name holds 10 and Grp holds 8, and Born is left for the tests that set it themselves.
FieldDefs personFields()
{
    return {field(QStringLiteral("Id"), FieldKind::AutoInc), strField(QStringLiteral("Name"), 10),
            strField(QStringLiteral("Grp"), 8), field(QStringLiteral("Age"), FieldKind::Integer),
            field(QStringLiteral("Born"), FieldKind::Date)};
}

// Appends a row, sets Name, Grp and Age, and posts it. Id is left for the dataset to number and
// Born is left unset. It returns the Append status if Append fails, and otherwise the Post status;
// the results of setValue are not checked here.
Status addPerson(TDataSet &ds, const QString &name, const QString &group = {}, const QVariant &age = {})
{
    // Returning early keeps the setters from running when no insert is open, since the test for
    // Browse state shows that fields refuse values outside an edit.
    if (Status s = ds.Append(); !s) return s;
    ds.FieldByName(QStringLiteral("Name")).setValue(name);
    ds.FieldByName(QStringLiteral("Grp")).setValue(group);
    ds.FieldByName(QStringLiteral("Age")).setValue(age);
    return ds.Post();
}

// The names of the visible rows in order, read by walking the dataset.
QStringList names(TDataSet &ds)
{
    QStringList out;
    // The walk ends with Eof true, and navigation checks that. Because moving on posts a modified
    // edit, calling this while editing also posts that edit.
    for (ds.First(); !ds.Eof(); ds.Next())
        out.append(ds.FieldByName(QStringLiteral("Name")).AsString());
    return out;
}

// One value of the SQLite table as SQL sees it ("null" for NULL), bypassing the dataset.
QString stored(MemoryDatabase &mdb, const QString &sql)
{
    // Prepare errors are not checked. A bad statement leaves stmt null, so sqlite3_step cannot
    // return SQLITE_ROW and the result stays empty. sqlite3_finalize accepts a null statement.
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(mdb.handle(), sql.toUtf8().constData(), -1, &stmt, nullptr);
    QString out;
    // Only the first column of the first row is read, and no row gives an empty string. Tests that
    // expect "0" from count(*) therefore also prove that the queried table still exists.
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        // sqlite3_column_text gives SQLite's own text for numbers. A REAL value therefore reads as
        // "38425.0" and an integer count as "0", and the expected strings in the tests are written
        // in that form.
        out = sqlite3_column_type(stmt, 0) == SQLITE_NULL
                  ? QStringLiteral("null")
                  : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return out;
}

} // namespace

// Each private slot runs as one QTest test function, in declaration order. A slot ending in _data
// fills the rows for the test of the same name, and that test reads each row through QFETCH.
class TestDataSet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void memoryDatabaseBindsAndQuotes();
    void declaredTypes_data();
    void declaredTypes();
    void createNeedsStoredFields();
    void navigation();
    void editCancelPostDelete();
    void beforePostRefuses();
    void newRecordDefaults();
    void assignedValues_data();
    void assignedValues();
    void postedRowReadsAsTheTableReadsIt_data();
    void postedRowReadsAsTheTableReadsIt();
    void emptyTextAndNullReadAlike();
    void memoKeepsTextThatLooksNumeric();
    void autoInc();
    void indexOrder_data();
    void indexOrder();
    void sortKeysKeepEveryRowid();
    void postedRowsKeepOrderAndFilter();
    void filterExpressionAndCallback();
    void locate_data();
    void locate();
    void calculatedFields();
    void refreshAfterExternalChange();
    void externalChangesKeepOrderAndFilter_data();
    void externalChangesKeepOrderAndFilter();
    void scanRowsReadsTheVisibleRowsInOrder_data();
    void scanRowsReadsTheVisibleRowsInOrder();
    void ownChangesAreNotReported();
    void recreate();
    void recreateFailureKeepsRows();
    void closeDropsTable();
};

// Covers the helpers the dataset builds SQL with. It checks literal and name quoting, parameter
// binding spread over several statements in one exec call, and how exec reports failure.
void TestDataSet::memoryDatabaseBindsAndQuotes()
{
    MemoryDatabase mdb;
    QCOMPARE(MemoryDatabase::quote(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    QCOMPARE(MemoryDatabase::quoteName(QStringLiteral("Group")), QStringLiteral("\"Group\""));
    QCOMPARE(MemoryDatabase::quoteName(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));

    // One exec call runs more than one statement.
    QVERIFY(mdb.exec(QStringLiteral("CREATE TABLE t(a, b); CREATE TABLE u(c)")));
    const QString hostile = QStringLiteral("x'); DROP TABLE u; --");
    // Three values feed two statements in order: the first INSERT takes the hostile text and the
    // date, and the second takes 7.
    QVERIFY(mdb.exec(QStringLiteral("INSERT INTO t VALUES(?, ?); INSERT INTO t VALUES(?, 2)"),
                     {hostile, QDate(2005, 3, 14), 7}));
    // The hostile text comes back as it was given, because it was bound rather than spliced into
    // the SQL. The count of 0 from table u below shows that the DROP inside it never ran.
    QCOMPARE(stored(mdb, QStringLiteral("SELECT a FROM t WHERE rowid = 1")), hostile);
    // A bound QDate is stored as a REAL day number. The date test rows read the same number back
    // as 2005-03-14.
    QCOMPARE(stored(mdb, QStringLiteral("SELECT b FROM t WHERE rowid = 1")), QStringLiteral("38425.0"));
    QCOMPARE(stored(mdb, QStringLiteral("SELECT count(*) FROM u")), QStringLiteral("0"));

    // The number of values has to match the placeholders exactly. One value too few fails, and so
    // does one too many.
    QVERIFY(!mdb.exec(QStringLiteral("INSERT INTO t VALUES(?, ?)"), {1}));
    QVERIFY(!mdb.exec(QStringLiteral("INSERT INTO t VALUES(?, 1)"), {1, 2}));
    // A syntax error gives a failing Status that carries a message.
    const Status bad = mdb.exec(QStringLiteral("SELEC nonsense"));
    QVERIFY(!bad);
    QVERIFY(!bad.message().isEmpty());
}

// roundTrip is false where more than one declared text maps to the same kind. In those rows
// declaredType gives some other text back: spacing or letter case is not kept, "MEMO" and "REAL"
// map to kinds whose declared type differs, and unknown text falls back to Memo.
void TestDataSet::declaredTypes_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("roundTrip"); // declaredType of the field gives `declared` back

    const auto row = [](const char *declared, FieldKind kind, int size, bool roundTrip) {
        // The declared text also serves as the row name, so a failure report names the type that
        // was parsed.
        QTest::newRow(declared) << QString::fromLatin1(declared) << int(kind) << size << roundTrip;
    };
    row("VARCHAR(30)", FieldKind::String, 30, true);
    row("VARCHAR(20)", FieldKind::String, 20, true);
    row("varchar ( 8 )", FieldKind::String, 8, false);
    row("INTEGER", FieldKind::Integer, 0, true);
    row("WORD", FieldKind::Word, 0, true);
    row("INT64", FieldKind::Int64, 0, true);
    row("INTEGER PRIMARY KEY AUTOINCREMENT", FieldKind::AutoInc, 0, true);
    row("BOOLEAN", FieldKind::Boolean, 0, true);
    row("DATE", FieldKind::Date, 0, true);
    row("DATETIME", FieldKind::DateTime, 0, true);
    row("FLOAT", FieldKind::Float, 0, true);
    row("MONEY", FieldKind::Money, 0, true);
    row("MEMO TEXT", FieldKind::Memo, 0, true);
    row("MEMO", FieldKind::Memo, 0, false);
    row("GRAPHIC", FieldKind::Picture, 0, true);
    row("REAL", FieldKind::Float, 0, false);
    row("SOMETHING ELSE", FieldKind::Memo, 0, false);
}

void TestDataSet::declaredTypes()
{
    QFETCH(QString, declared);
    QFETCH(int, kind);
    QFETCH(int, size);
    QFETCH(bool, roundTrip);
    const FieldDef def = fieldFromDeclaredType(QStringLiteral("F"), declared);
    QCOMPARE(int(def.kind), kind);
    QCOMPARE(def.name, QStringLiteral("F"));
    // Size is only checked for String fields; the data gives 0 for every other kind.
    if (def.kind == FieldKind::String) QCOMPARE(def.stringSize(), size);
    // Where roundTrip holds, declaredType is the exact inverse of fieldFromDeclaredType, for
    // example Integer back to "INTEGER".
    if (roundTrip) QCOMPARE(declaredType(def), declared);
}

// CreateDataSet refuses three kinds of definitions: none at all, calculated fields only, and two
// AutoInc fields. After a refusal the dataset stays inactive, so Append and Post fail too.
void TestDataSet::createNeedsStoredFields()
{
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    QVERIFY(!ds.CreateDataSet());
    ds.FieldDefinitions = {calcField(QStringLiteral("C"), FieldKind::Integer)};
    QVERIFY(!ds.CreateDataSet());
    ds.FieldDefinitions = {field(QStringLiteral("A"), FieldKind::AutoInc),
                           field(QStringLiteral("B"), FieldKind::AutoInc)};
    QVERIFY(!ds.CreateDataSet());
    QVERIFY(!ds.Active());
    QVERIFY(!ds.Append());
    QVERIFY(!ds.Post());

    ds.FieldDefinitions = personFields();
    QVERIFY(ds.CreateDataSet());
    QVERIFY(ds.Active());
    // A fresh table opens in Browse state, with Eof, Bof and IsEmpty all true and RecNo at -1.
    QCOMPARE(ds.State(), DataSetState::Browse);
    QCOMPARE(ds.RecordCount(), 0);
    QVERIFY(ds.Eof() && ds.Bof() && ds.IsEmpty());
    QCOMPARE(ds.RecNo(), -1);
    // With no current row there is nothing to edit or delete, so both calls fail.
    QVERIFY(!ds.Edit());
    QVERIFY(!ds.Delete());
    // Field lookup ignores letter case: "name" finds Name at index 1.
    QCOMPARE(ds.FieldIndex(QStringLiteral("name")), 1);
    // An unknown name gives an invalid TField rather than failing outright. Callers test it with
    // isValid.
    QVERIFY(!ds.FieldByName(QStringLiteral("Nope")).isValid());
    // A strField of size 10 is declared in SQLite as VARCHAR(10), matching the mapping that
    // declaredTypes checks.
    QCOMPARE(stored(mdb, QStringLiteral("SELECT type FROM pragma_table_info('T') WHERE name = 'Name'")),
             QStringLiteral("VARCHAR(10)"));
}

// Walks the rows forward and backward, then checks positioning by number and reading cells without
// moving.
void TestDataSet::navigation()
{
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = personFields();
    QVERIFY(ds.CreateDataSet());
    for (const char *name : {"a", "b", "c"})
        QVERIFY(addPerson(ds, QLatin1String(name)));
    QCOMPARE(ds.RecordCount(), 3);
    QCOMPARE(names(ds), QStringList({"a", "b", "c"}));
    QVERIFY(ds.Eof());

    // Last lands on the last row (RecNo 2) and still reports Eof. A backward loop guarded by Bof
    // therefore starts on "c" and reads all three rows.
    ds.Last();
    QVERIFY(ds.Eof());
    QCOMPARE(ds.RecNo(), 2);
    QStringList backwards;
    // Bof only turns true when Prior tries to move before the first row, so "a" is still read.
    for (; !ds.Bof(); ds.Prior())
        backwards.append(ds.FieldByName(QStringLiteral("Name")).AsString());
    QCOMPARE(backwards, QStringList({"c", "b", "a"}));

    QSignalSpy scrolled(&ds, &TDataSet::scrolled);
    // MoveTo emits scrolled once when the current row changes.
    ds.MoveTo(1);
    QCOMPARE(ds.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("b"));
    QCOMPARE(scrolled.count(), 1);
    // A row number past the end clamps to the last row, so 99 becomes RecNo 2.
    ds.MoveTo(99);
    QCOMPARE(ds.RecNo(), 2);
    // valueAt(row, column) reads any row without changing RecNo. Column 1 is Name.
    QCOMPARE(ds.valueAt(0, 1).toString(), QStringLiteral("a"));
    QCOMPARE(ds.RecNo(), 2);
    // A row number past the end gives an invalid QVariant, not a clamped row.
    QVERIFY(!ds.valueAt(3, 1).isValid());
}

// Runs through the edit lifecycle: values are refused in Browse state, Cancel restores the row,
// Post writes it, moving on posts, and Delete picks the row that becomes current.
void TestDataSet::editCancelPostDelete()
{
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = personFields();
    QVERIFY(ds.CreateDataSet());
    for (const char *name : {"a", "b", "c"})
        QVERIFY(addPerson(ds, QLatin1String(name)));
    TField name = ds.FieldByName(QStringLiteral("Name"));

    ds.First();
    // In Browse state setValue returns false and changes nothing.
    QVERIFY(!name.setValue(QStringLiteral("refused in browse state")));
    QVERIFY(ds.Edit());
    QCOMPARE(ds.State(), DataSetState::Edit);
    QVERIFY(name.setValue(QStringLiteral("x")));
    QVERIFY(ds.Modified());
    // valueAt shows the unposted edit of the current row, not the stored value.
    QCOMPARE(ds.valueAt(0, 1).toString(), QStringLiteral("x"));
    // Cancel puts back the values the row had before Edit, so Name reads "a" again.
    ds.Cancel();
    QCOMPARE(name.AsString(), QStringLiteral("a"));

    QSignalSpy changed(&ds, &TDataSet::dataChanged);
    QVERIFY(ds.Edit());
    name.setValue(QStringLiteral("x"));
    QVERIFY(ds.Post());
    // One Post emits one dataChanged signal.
    QCOMPARE(changed.count(), 1);
    // Id 1 is the first row appended, which was "a" before this edit.
    QCOMPARE(stored(mdb, QStringLiteral("SELECT Name FROM T WHERE Id = 1")), QStringLiteral("x"));

    // Moving on posts a modified edit.
    QVERIFY(ds.Edit());
    name.setValue(QStringLiteral("y"));
    ds.Next();
    QCOMPARE(ds.State(), DataSetState::Browse);
    QCOMPARE(names(ds), QStringList({"y", "b", "c"}));

    // Row 1 is "b". Deleting it makes the next row, "c", current. Deleting "c", now the last row,
    // falls back to the row before it, "y".
    ds.MoveTo(1);
    QVERIFY(ds.Delete());
    QCOMPARE(ds.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("c"));
    QVERIFY(ds.Delete());
    QCOMPARE(ds.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("y"));
    QCOMPARE(ds.RecordCount(), 1);

    // Delete while inserting drops the new row only.
    QVERIFY(ds.Append());
    name.setValue(QStringLiteral("z"));
    QVERIFY(ds.Delete());
    QCOMPARE(ds.RecordCount(), 1);
    QVERIFY(ds.Delete());
    QVERIFY(ds.IsEmpty());
    // Once the dataset is empty, fields read as null.
    QVERIFY(ds.FieldByName(QStringLiteral("Name")).IsNull());
}

// BeforePost runs before anything is written. A failing Status stops the post and keeps Insert
// state. A passing callback may still change fields, and those changes are written: Grp reads
// "checked".
void TestDataSet::beforePostRefuses()
{
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = personFields();
    QVERIFY(ds.CreateDataSet());
    ds.BeforePost = [](TDataSet &d) {
        if (d.FieldByName(QStringLiteral("Name")).AsString().isEmpty())
            return Status::error(QStringLiteral("a name is needed"));
        d.FieldByName(QStringLiteral("Grp")).setValue(QStringLiteral("checked"));
        return Status();
    };
    QVERIFY(ds.Append());
    ds.FieldByName(QStringLiteral("Age")).setValue(3);
    const Status refused = ds.Post();
    QCOMPARE(refused.message(), QStringLiteral("a name is needed"));
    QCOMPARE(ds.State(), DataSetState::Insert);
    // Nothing reached the table after the refusal.
    QCOMPARE(stored(mdb, QStringLiteral("SELECT count(*) FROM T")), QStringLiteral("0"));
    // A refused post also keeps the dataset where it is when moving.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("a name is needed")));
    ds.First();
    QCOMPARE(ds.State(), DataSetState::Insert);

    ds.FieldByName(QStringLiteral("Name")).setValue(QStringLiteral("ok"));
    QVERIFY(ds.Post());
    QCOMPARE(ds.FieldByName(QStringLiteral("Grp")).AsString(), QStringLiteral("checked"));
}

// OnNewRecord fills defaults during Append without setting Modified. FinishEdit then drops an
// insert that holds nothing but defaults, and still returns success.
void TestDataSet::newRecordDefaults()
{
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = personFields();
    QVERIFY(ds.CreateDataSet());
    ds.OnNewRecord = [](TDataSet &d) {
        d.FieldByName(QStringLiteral("Grp")).setValue(QStringLiteral("friends"));
        d.FieldByName(QStringLiteral("Born")).setValue(QDate(2000, 1, 1));
    };
    QVERIFY(ds.Append());
    QCOMPARE(ds.FieldByName(QStringLiteral("Grp")).AsString(), QStringLiteral("friends"));
    QVERIFY(!ds.Modified());
    QVERIFY(ds.FinishEdit()); // defaults alone are dropped
    QVERIFY(ds.IsEmpty());

    // Once Name is set the insert counts as modified and posts with its defaults. It still gets Id
    // 1, so the dropped insert used no number.
    QVERIFY(ds.Append());
    ds.FieldByName(QStringLiteral("Name")).setValue(QStringLiteral("n"));
    QVERIFY(ds.FinishEdit());
    QCOMPARE(ds.RecordCount(), 1);
    QCOMPARE(ds.FieldByName(QStringLiteral("Born")).AsDate(), QDate(2000, 1, 1));
    QCOMPARE(ds.FieldByName(QStringLiteral("Id")).AsInteger(), 1);
}

// Each row gives a field kind and size, a value to assign, whether setValue accepts it, and the
// value read back from the table. For refused rows the expected value is an invalid QVariant,
// because the field stays null.
void TestDataSet::assignedValues_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<QVariant>("assigned");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("expected");

    const auto k = [](FieldKind kind) { return int(kind); };
    // Size 5 keeps two of the three characters, and size 4 on "a张b三" keeps "a张b". A cut that would
    // split a character drops the whole character.
    QTest::newRow("GBK cut keeps whole characters")
        << k(FieldKind::String) << 5 << QVariant(QStringLiteral("张三丰")) << true
        << QVariant(QStringLiteral("张三"));
    QTest::newRow("GBK cut of mixed text") << k(FieldKind::String) << 4 << QVariant(QStringLiteral("a张b三"))
                                           << true << QVariant(QStringLiteral("a张b"));
    // A String with size 0 holds 20 characters, so 25 are cut to 20.
    QTest::newRow("string without size holds 20")
        << k(FieldKind::String) << 0 << QVariant(QString(25, u'x')) << true << QVariant(QString(20, u'x'));
    QTest::newRow("number into string")
        << k(FieldKind::String) << 10 << QVariant(12) << true << QVariant(QStringLiteral("12"));
    // Word takes 0 to 65535. Values just outside that range are refused, not wrapped.
    QTest::newRow("word top") << k(FieldKind::Word) << 0 << QVariant(65535) << true << QVariant(65535);
    QTest::newRow("word too big") << k(FieldKind::Word) << 0 << QVariant(65536) << false << QVariant();
    QTest::newRow("word negative") << k(FieldKind::Word) << 0 << QVariant(-1) << false << QVariant();
    // Integer takes the full 32-bit range: -2147483648 is accepted and read back as an int, while
    // 2147483648 is refused.
    QTest::newRow("integer low end") << k(FieldKind::Integer) << 0 << QVariant(qint64(-2147483648LL)) << true
                                     << QVariant(int(-2147483647 - 1));
    QTest::newRow("integer too big") << k(FieldKind::Integer) << 0 << QVariant(qint64(2147483648LL)) << false
                                     << QVariant();
    // Surrounding spaces are trimmed before the text is read as a number.
    QTest::newRow("integer from text")
        << k(FieldKind::Integer) << 0 << QVariant(QStringLiteral(" 42 ")) << true << QVariant(42);
    QTest::newRow("integer from words")
        << k(FieldKind::Integer) << 0 << QVariant(QStringLiteral("abc")) << false << QVariant();
    QTest::newRow("int64 beyond 32 bits")
        << k(FieldKind::Int64) << 0 << QVariant(qint64(1) << 40) << true << QVariant(qint64(1) << 40);
    // 1e19 lies beyond the qint64 range, so the Int64 field refuses it.
    QTest::newRow("int64 from huge double")
        << k(FieldKind::Int64) << 0 << QVariant(1e19) << false << QVariant();
    QTest::newRow("boolean from text")
        << k(FieldKind::Boolean) << 0 << QVariant(QStringLiteral("True")) << true << QVariant(true);
    QTest::newRow("boolean false") << k(FieldKind::Boolean) << 0 << QVariant(false) << true
                                   << QVariant(false);
    // Short date text is read month first: "3/14/2005" is 14 March 2005.
    QTest::newRow("date from short text") << k(FieldKind::Date) << 0 << QVariant(QStringLiteral("3/14/2005"))
                                          << true << QVariant(QDate(2005, 3, 14));
    QTest::newRow("date drops the time")
        << k(FieldKind::Date) << 0 << QVariant(QDateTime(QDate(2005, 3, 14), QTime(13, 30))) << true
        << QVariant(QDate(2005, 3, 14));
    // A number is taken as the same day number the binding test stores, and its half-day fraction
    // gives 12:00 in the DateTime row.
    QTest::newRow("date from day number")
        << k(FieldKind::Date) << 0 << QVariant(38425.0) << true << QVariant(QDate(2005, 3, 14));
    QTest::newRow("date from nonsense")
        << k(FieldKind::Date) << 0 << QVariant(QStringLiteral("soon")) << false << QVariant();
    QTest::newRow("date-time keeps the time") << k(FieldKind::DateTime) << 0 << QVariant(38425.5) << true
                                              << QVariant(QDateTime(QDate(2005, 3, 14), QTime(12, 0)));
    QTest::newRow("float from text") << k(FieldKind::Float) << 0 << QVariant(QStringLiteral("1.5")) << true
                                     << QVariant(1.5);
    QTest::newRow("money") << k(FieldKind::Money) << 0 << QVariant(12.0) << true << QVariant(12.0);
    // The explicit length of 6 keeps the embedded zero byte, so this row shows that bytes after a
    // NUL survive.
    QTest::newRow("picture bytes") << k(FieldKind::Picture) << 0 << QVariant(QByteArray("\x89PNG\0x", 6))
                                   << true << QVariant(QByteArray("\x89PNG\0x", 6));
    // Empty text assigned to a number is accepted and makes the field null.
    QTest::newRow("empty text clears a number")
        << k(FieldKind::Integer) << 0 << QVariant(QString()) << true << QVariant();
}

// Builds a two-field table, assigns the row's value to F, posts, and compares what a Refresh reads
// back from the table.
void TestDataSet::assignedValues()
{
    QFETCH(int, kind);
    QFETCH(int, size);
    QFETCH(QVariant, assigned);
    QFETCH(bool, accepted);
    QFETCH(QVariant, expected);

    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    // Key always takes its value, so every row has content to post even when F refuses its value.
    ds.FieldDefinitions = {strField(QStringLiteral("Key")),
                           FieldDef{QStringLiteral("F"), FieldKind(kind), size, false}};
    QVERIFY(ds.CreateDataSet());
    QVERIFY(ds.Append());
    ds.FieldByName(QStringLiteral("Key")).setValue(QStringLiteral("k"));
    // setValue reports whether the value was taken, and that is compared with the accepted column.
    QCOMPARE(ds.FieldByName(QStringLiteral("F")).setValue(assigned), accepted);
    QVERIFY(ds.Post());
    // Read back from the table, not from what the dataset remembered.
    ds.Refresh();
    QCOMPARE(ds.FieldByName(QStringLiteral("F")).Value(), expected);
}

// A post makes its row current from the values written rather than reading it back: they
// must read exactly as the table gives them, also where SQLite or UTF-8 change a value.
void TestDataSet::postedRowReadsAsTheTableReadsIt_data()
{
    // The rows are values whose stored form can differ from the value assigned: a time zone,
    // milliseconds, signed zero, NaN, infinity, unpaired or leading special UTF-16 code units, and
    // raw bytes.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("assigned");
    const auto k = [](FieldKind kind) { return int(kind); };
    QTest::newRow("date-time in UTC")
        << k(FieldKind::DateTime) << QVariant(QDateTime(QDate(2005, 3, 14), QTime(8, 30), QTimeZone::utc()));
    QTest::newRow("date-time with milliseconds")
        << k(FieldKind::DateTime) << QVariant(QDateTime(QDate(2005, 3, 14), QTime(8, 30, 15, 123)));
    QTest::newRow("date") << k(FieldKind::Date) << QVariant(QDate(1899, 12, 29));
    QTest::newRow("negative zero") << k(FieldKind::Money) << QVariant(-0.0);
    QTest::newRow("whole money") << k(FieldKind::Money) << QVariant(5.0);
    QTest::newRow("not a number") << k(FieldKind::Float) << QVariant(std::nan(""));
    QTest::newRow("infinity") << k(FieldKind::Float) << QVariant(HUGE_VAL);
    QTest::newRow("lone surrogate") << k(FieldKind::Memo) << QVariant(QString(QChar(0xD800)) + u'x');
    QTest::newRow("byte order mark first") << k(FieldKind::Memo) << QVariant(QString(QChar(0xFEFF)) + u'x');
    QTest::newRow("boolean") << k(FieldKind::Boolean) << QVariant(true);
    QTest::newRow("int64") << k(FieldKind::Int64) << QVariant(qint64(1) << 50);
    QTest::newRow("picture") << k(FieldKind::Picture) << QVariant(QByteArray("\0\1\2", 3));
}

// Posts the value twice as inserts and once as an update. It then checks that the row the dataset
// holds after posting matches a fresh read of the table in value, type and, for date-times, time
// spec.
void TestDataSet::postedRowReadsAsTheTableReadsIt()
{
    QFETCH(int, kind);
    QFETCH(QVariant, assigned);
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = {field(QStringLiteral("Id"), FieldKind::AutoInc),
                           FieldDef{QStringLiteral("F"), FieldKind(kind), 0, false}};
    QVERIFY(ds.CreateDataSet());
    // Two inserts give the table more than one row, so the Edit below updates a row other than the
    // first one posted.
    for (int copy = 0; copy < 2; ++copy) {
        QVERIFY(ds.Append());
        QVERIFY(ds.FieldByName(QStringLiteral("F")).setValue(assigned));
        QVERIFY(ds.Post());
    }
    QVERIFY(ds.Edit()); // an update as well as an insert
    QVERIFY(ds.FieldByName(QStringLiteral("F")).setValue(assigned));
    QVERIFY(ds.Post());
    // The values are captured before Refresh, since Refresh replaces them with what the table
    // holds.
    const QVariantList posted{ds.FieldAt(0).Value(), ds.FieldAt(1).Value()};
    const QString text = ds.FieldAt(1).AsString();
    ds.Refresh(); // read from the table
    for (int i = 0; i < 2; ++i) {
        const QVariant read = ds.FieldAt(i).Value();
        QCOMPARE(posted.at(i).typeId(), read.typeId());
        QCOMPARE(posted.at(i), read);
        // QDateTime equality compares instants only, so the time spec is compared on its own to
        // catch UTC turning into local time.
        if (read.typeId() == QMetaType::QDateTime)
            QCOMPARE(posted.at(i).toDateTime().timeSpec(), read.toDateTime().timeSpec());
    }
    // The text form must survive the reread as well as the value does.
    QCOMPARE(text, ds.FieldAt(1).AsString());
}

// Shows that the dataset does not tell empty text from NULL. Empty text is written as NULL, and
// rows that SQL inserts with '' or NULL read as null either way.
void TestDataSet::emptyTextAndNullReadAlike()
{
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = {strField(QStringLiteral("S")), field(QStringLiteral("M"), FieldKind::Memo)};
    QVERIFY(ds.CreateDataSet());
    QVERIFY(ds.Append());
    QVERIFY(ds.FieldByName(QStringLiteral("S")).setValue(QLatin1String("")));
    QVERIFY(ds.FieldByName(QStringLiteral("M")).setValue(QStringLiteral("x")));
    QVERIFY(ds.Post());
    QCOMPARE(stored(mdb, QStringLiteral("SELECT S FROM T")), QStringLiteral("null"));

    // The two rows are inserted behind the dataset's back. notifyChangedTables is what makes the
    // dataset see them.
    QVERIFY(mdb.exec(QStringLiteral("INSERT INTO T VALUES ('', ''), (NULL, NULL)")));
    mdb.notifyChangedTables();
    QCOMPARE(ds.RecordCount(), 3);
    for (int row = 0; row < 3; ++row) {
        ds.MoveTo(row);
        QVERIFY(ds.FieldByName(QStringLiteral("S")).IsNull());
        QCOMPARE(ds.FieldByName(QStringLiteral("S")).AsString(), QString());
    }
    // The current row at this point is the last one, which was inserted with NULL in M.
    QVERIFY(ds.FieldByName(QStringLiteral("M")).IsNull());
}

// Texts that look like numbers must come back character for character. Stored as numbers, they
// would lose the leading zero, the trailing zero or the exponent form.
void TestDataSet::memoKeepsTextThatLooksNumeric()
{
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = {field(QStringLiteral("M"), FieldKind::Memo)};
    QVERIFY(ds.CreateDataSet());
    for (const char *text : {"0123", "12.50", "1e5"}) {
        QVERIFY(ds.Append());
        ds.FieldByName(QStringLiteral("M")).setValue(QLatin1String(text));
        QVERIFY(ds.Post());
        ds.Refresh();
        QCOMPARE(ds.FieldByName(QStringLiteral("M")).AsString(), QLatin1String(text));
    }
}

// AutoInc numbering. Numbers of deleted rows are not handed out again, an assigned number is kept
// and later numbers go above it, a number already taken is refused at post, and an existing row's
// number is read-only.
void TestDataSet::autoInc()
{
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = personFields();
    QVERIFY(ds.CreateDataSet());
    TField id = ds.FieldByName(QStringLiteral("Id"));
    QVERIFY(addPerson(ds, QStringLiteral("a")));
    QVERIFY(addPerson(ds, QStringLiteral("b")));
    QCOMPARE(id.AsInteger(), 2);

    // A number of a deleted row is never given again.
    QVERIFY(ds.Delete());
    QVERIFY(addPerson(ds, QStringLiteral("c")));
    QCOMPARE(id.AsInteger(), 3);

    // An assigned number is kept (copying a table); later rows go above it.
    QVERIFY(ds.Append());
    QVERIFY(id.setValue(10));
    QVERIFY(ds.Post());
    QCOMPARE(id.AsInteger(), 10);
    QVERIFY(addPerson(ds, QStringLiteral("d")));
    QCOMPARE(id.AsInteger(), 11);

    // A taken number is refused at post, and an existing row's number cannot change.
    QVERIFY(ds.Append());
    id.setValue(3);
    // Id 3 belongs to "c", so the post fails. Cancel leaves Insert state.
    QVERIFY(!ds.Post());
    ds.Cancel();
    QVERIFY(ds.Edit());
    // setValue on an existing row's Id fails even in Edit state.
    QVERIFY(!id.setValue(20));
    ds.Cancel();
    // Four rows remain: a (1), c (3), the row numbered 10, and d (11).
    QCOMPARE(ds.RecordCount(), 4);
}

// Each row gives the index field names and the names expected from a walk in that order. Field
// names are separated by semicolons and matched with spaces trimmed and letter case ignored.
void TestDataSet::indexOrder_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QStringList>("expected");
    // Rows in insertion order: (Name, Grp, Age) = (b,x,2) (A,y,1) (c,x,1) (a,,3)
    QTest::newRow("insertion order") << QString() << QStringList({"b", "A", "c", "a"});
    QTest::newRow("one text field, case-insensitive, ties by insertion")
        << QStringLiteral("Name") << QStringList({"A", "a", "b", "c"});
    // The empty Grp of "a" sorts first. Within "x", Age orders c (1) before b (2), and "y" with A
    // comes last.
    QTest::newRow("two fields, empty first")
        << QStringLiteral("grp;AGE") << QStringList({"a", "c", "b", "A"});
    // Age 1 holds A and c, and the second key, Name, puts A first. Age 2 is b and Age 3 is a.
    QTest::newRow("number then text") << QStringLiteral(" Age ; Name") << QStringList({"A", "c", "b", "a"});
    // Nope is skipped with a warning and Age alone decides. Its tie between A and c falls back to
    // insertion order, which gives the same list as the row above.
    QTest::newRow("unknown field ignored") << QStringLiteral("Nope;Age") << QStringList({"A", "c", "b", "a"});
}

// Keys of far rowids go to a hash; the vector later grows past them and must not hide them.
void TestDataSet::sortKeysKeepEveryRowid()
{
    // 5000 and -3 are inserted before the dense run from 1 to 6000 passes them.
    SortKeys keys;
    keys.insert(5000, "far");
    keys.insert(-3, "negative");
    for (qint64 rowid = 1; rowid <= 6000; ++rowid) {
        // The loop skips 5000, so "far" is kept unless the growing storage hides or overwrites it.
        if (rowid != 5000) keys.insert(rowid, QByteArray::number(rowid));
    }
    QVERIFY(keys.find(5000) && keys.find(-3));
    QCOMPARE(*keys.find(5000), QByteArray("far"));
    QCOMPARE(*keys.find(4999), QByteArray("4999"));
    // Inserting again under an existing rowid replaces the key.
    keys.insert(5000, "moved");
    QCOMPARE(*keys.find(5000), QByteArray("moved"));
    keys.remove(5000);
    keys.remove(-3);
    // 7000 was never inserted, so its absence is checked along with the two removed rowids.
    QVERIFY(!keys.find(5000) && !keys.find(-3) && !keys.find(7000));
    keys.clear();
    QVERIFY(!keys.find(1));
}

// Builds four rows, applies the row's index, and compares the walk with the expected order.
void TestDataSet::indexOrder()
{
    QFETCH(QString, index);
    QFETCH(QStringList, expected);
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = personFields();
    QVERIFY(ds.CreateDataSet());
    QVERIFY(addPerson(ds, QStringLiteral("b"), QStringLiteral("x"), 2));
    QVERIFY(addPerson(ds, QStringLiteral("A"), QStringLiteral("y"), 1));
    QVERIFY(addPerson(ds, QStringLiteral("c"), QStringLiteral("x"), 1));
    QVERIFY(addPerson(ds, QStringLiteral("a"), QString(), 3));
    // Only the row with an unknown field expects the warning, and ignoreMessage makes the test
    // fail unless the warning appears.
    if (index.contains(QLatin1String("Nope")))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("index field .*Nope")));
    ds.setIndexFieldNames(index);
    QCOMPARE(names(ds), expected);
}

// Posting places rows by order and filter without reading the table again; the result must
// be what reading it again gives.
void TestDataSet::postedRowsKeepOrderAndFilter()
{
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = personFields();
    QVERIFY(ds.CreateDataSet());
    ds.setIndexFieldNames(QStringLiteral("Grp;Name"));
    // The callback hides rows whose Age is a multiple of 3. With Age drawn from 0 to 9 below, many
    // edits move rows in or out of view.
    ds.OnFilterRecord = [](TDataSet &d) { return d.FieldByName(QStringLiteral("Age")).AsInteger() % 3 != 0; };
    ds.setFiltered(true);
    // Names that are prefixes of each other, in every letter case.
    for (const char *name : {"Lin", "Li", "LING", "l", "li", "Lina"})
        QVERIFY(addPerson(ds, QString::fromLatin1(name), QStringLiteral("G1"), 1));
    // A fixed seed with a linear congruential step makes the 200 operations the same on every run.
    // The shift keeps the upper bits of each value.
    quint32 seed = 7;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int i = 0; i < 200; ++i) {
        // A letter from a to e and a digit from 0 to 6 give at most 35 names, so equal keys and
        // ties are common.
        const QString name = QString(QChar(u'a' + int(next() % 5))) + QString::number(next() % 7);
        // About one group in four is empty, which exercises the order of empty values.
        const QString group = next() % 4 == 0 ? QString() : QStringLiteral("G%1").arg(next() % 3);
        // About one operation in three edits a visible row picked at random, and the rest append.
        // Edits are only tried while some row is visible.
        if (i % 3 == 2 && !ds.IsEmpty()) {
            ds.MoveTo(int(next() % uint(ds.RecordCount())));
            QVERIFY(ds.Edit());
        } else {
            QVERIFY(ds.Append());
        }
        ds.FieldByName(QStringLiteral("Name")).setValue(name);
        ds.FieldByName(QStringLiteral("Grp")).setValue(group);
        ds.FieldByName(QStringLiteral("Age")).setValue(int(next() % 10));
        QVERIFY(ds.Post());
    }
    const QStringList placed = names(ds);
    const int count = ds.RecordCount();
    // Refresh rebuilds the order and filter from the table. Count and walk must match what posting
    // produced one row at a time.
    ds.Refresh();
    QCOMPARE(ds.RecordCount(), count);
    QCOMPARE(names(ds), placed);
}

// An expression filter and a callback filter combine. The rows that stay visible must pass both.
void TestDataSet::filterExpressionAndCallback()
{
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = personFields();
    QVERIFY(ds.CreateDataSet());
    QVERIFY(addPerson(ds, QStringLiteral("a"), QStringLiteral("x"), 1));
    QVERIFY(addPerson(ds, QStringLiteral("b"), QStringLiteral("y"), 2));
    QVERIFY(addPerson(ds, QStringLiteral("c"), QStringLiteral("x"), 3));
    QVERIFY(addPerson(ds, QStringLiteral("d"), QStringLiteral("x"), 4));

    ds.setFilter(QStringLiteral("grp = 'x'"));
    // setFilter has no effect until Filtered is turned on.
    QCOMPARE(ds.RecordCount(), 4); // not filtered yet
    ds.setFiltered(true);
    QCOMPARE(names(ds), QStringList({"a", "c", "d"}));
    ds.OnFilterRecord = [](TDataSet &d) { return d.FieldByName(QStringLiteral("Age")).AsInteger() != 3; };
    // A changed OnFilterRecord takes effect at the next Refresh. Here it also drops "c", whose Age
    // is 3.
    ds.Refresh();
    QCOMPARE(names(ds), QStringList({"a", "d"}));

    // A row posted out of the filter leaves the visible rows; one posted into it joins them.
    ds.First();
    QVERIFY(ds.Edit());
    ds.FieldByName(QStringLiteral("Grp")).setValue(QStringLiteral("y"));
    QVERIFY(ds.Post());
    QCOMPARE(ds.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("d"));
    // "e" is posted into group "y", so it stays hidden and "d" remains current.
    QVERIFY(addPerson(ds, QStringLiteral("e"), QStringLiteral("y"), 5));
    QCOMPARE(ds.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("d"));
    QVERIFY(addPerson(ds, QStringLiteral("f"), QStringLiteral("x"), 6));
    QCOMPARE(names(ds), QStringList({"d", "f"}));

    // Turning Filtered off shows all six rows again.
    ds.setFiltered(false);
    QCOMPARE(ds.RecordCount(), 6);

    // An expression that cannot be read hides nothing.
    ds.OnFilterRecord = nullptr;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("filter of .* ignored")));
    ds.setFilter(QStringLiteral("Grp = = 'x'"));
    ds.setFiltered(true);
    QCOMPARE(ds.RecordCount(), 6);
}

// Rows give the field list, values, case mode, and the name of the row expected to become current.
// The fixture rows are émile (x, 3), Bob (x, 2, born 2005-03-14) and 张三 (empty group, 1), ordered
// by Age.
void TestDataSet::locate_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QString>("found"); // name of the row found; empty when none

    QTest::newRow("exact text") << QStringLiteral("Name") << QVariantList{QStringLiteral("Bob")} << false
                                << QStringLiteral("Bob");
    QTest::newRow("text differs in case")
        << QStringLiteral("Name") << QVariantList{QStringLiteral("bob")} << false << QString();
    QTest::newRow("case-insensitive")
        << QStringLiteral("name") << QVariantList{QStringLiteral("BOB")} << true << QStringLiteral("Bob");
    QTest::newRow("case-insensitive beyond ASCII")
        << QStringLiteral("Name") << QVariantList{QStringLiteral("ÉMILE")} << true << QStringLiteral("émile");
    QTest::newRow("two fields") << QStringLiteral("Grp;Age") << QVariantList{QStringLiteral("x"), 3} << false
                                << QStringLiteral("émile");
    // QString() matches the null Grp of 张三, in line with empty text and NULL reading alike.
    QTest::newRow("empty text finds the empty field")
        << QStringLiteral("Grp") << QVariantList{QString()} << false << QStringLiteral("张三");
    QTest::newRow("a date") << QStringLiteral("Born") << QVariantList{QStringLiteral("2005-3-14")} << false
                            << QStringLiteral("Bob");
    // Both Bob and émile are in "x". Bob comes first in Age order, so Locate searches in index
    // order.
    QTest::newRow("first in index order")
        << QStringLiteral("Grp") << QVariantList{QStringLiteral("x")} << false << QStringLiteral("Bob");
    // "old" cannot be an Integer, so nothing matches and the current row stays.
    QTest::newRow("value the field cannot hold")
        << QStringLiteral("Age") << QVariantList{QStringLiteral("old")} << false << QString();
    QTest::newRow("unknown field") << QStringLiteral("Nope") << QVariantList{1} << false << QString();
}

// Fills the rows, orders them by Age and makes émile current with Last. It then checks whether
// Locate succeeds and which row is current afterwards.
void TestDataSet::locate()
{
    QFETCH(QString, fields);
    QFETCH(QVariantList, values);
    QFETCH(bool, caseInsensitive);
    QFETCH(QString, found);

    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = personFields();
    QVERIFY(ds.CreateDataSet());
    QVERIFY(addPerson(ds, QStringLiteral("émile"), QStringLiteral("x"), 3));
    QVERIFY(addPerson(ds, QStringLiteral("Bob"), QStringLiteral("x"), 2));
    // The edit lands on Bob, the row just posted, and gives him the Born date the date row looks
    // for.
    QVERIFY(ds.Edit());
    ds.FieldByName(QStringLiteral("Born")).setValue(QDate(2005, 3, 14));
    QVERIFY(ds.Post());
    QVERIFY(addPerson(ds, QStringLiteral("张三"), QString(), 1));
    ds.setIndexFieldNames(QStringLiteral("Age"));
    ds.Last();

    const bool located = ds.Locate(fields.split(u';'), values, caseInsensitive);
    QCOMPARE(located, !found.isEmpty());
    // A failed Locate leaves the current row alone, so émile, made current by Last, is still
    // there.
    QCOMPARE(ds.FieldByName(QStringLiteral("Name")).AsString(),
             found.isEmpty() ? QStringLiteral("émile") : found);
}

// Calculated fields are not stored in the table. OnCalcFields works them out from the stored
// fields, and they cannot be assigned from outside that callback.
void TestDataSet::calculatedFields()
{
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = {field(QStringLiteral("Price"), FieldKind::Money),
                           field(QStringLiteral("Num"), FieldKind::Integer),
                           calcField(QStringLiteral("Value"), FieldKind::Money)};
    int calls = 0;
    ds.OnCalcFields = [&calls](TDataSet &d) {
        ++calls;
        d.FieldByName(QStringLiteral("Value"))
            .setValue(d.FieldByName(QStringLiteral("Price")).AsFloat() *
                      d.FieldByName(QStringLiteral("Num")).AsInteger());
    };
    QVERIFY(ds.CreateDataSet());
    QCOMPARE(ds.Fields().size(), 3);
    // The table has only two columns against three fields, because Value has no column.
    QCOMPARE(stored(mdb, QStringLiteral("SELECT count(*) FROM pragma_table_info('T')")), QStringLiteral("2"));

    TField value = ds.FieldByName(QStringLiteral("Value"));
    QVERIFY(ds.Append());
    ds.FieldByName(QStringLiteral("Price")).setValue(2.5);
    ds.FieldByName(QStringLiteral("Num")).setValue(4);
    // The value is recalculated as soon as Price and Num change: 2.5 times 4 gives 10.
    QCOMPARE(value.AsFloat(), 10.0); // the buffer is calculated as fields change
    // Outside OnCalcFields, setValue on a calculated field is refused.
    QVERIFY(!value.setValue(1.0));   // only the callback sets it
    QVERIFY(ds.Post());
    QCOMPARE(value.AsFloat(), 10.0);
    QCOMPARE(ds.valueAt(0, 2).toDouble(), 10.0);

    // Grids read each row once, not each cell.
    calls = 0;
    // Nine cell reads of the one row after the post must not call OnCalcFields again.
    for (int pass = 0; pass < 3; ++pass) {
        for (int column = 0; column < 3; ++column)
            ds.valueAt(0, column);
    }
    QCOMPARE(calls, 0);
}

// Changes made by SQL outside the dataset. They stay unseen until notifyChangedTables. They then
// arrive in one dataChanged, and the current row is kept by identity rather than by position.
void TestDataSet::refreshAfterExternalChange()
{
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = personFields();
    QVERIFY(ds.CreateDataSet());
    for (const char *name : {"a", "b", "c"})
        QVERIFY(addPerson(ds, QLatin1String(name)));
    ds.MoveTo(1);
    // The lookup of a dataset by table name ignores letter case: "t" finds T.
    QCOMPARE(mdb.dataSet(QStringLiteral("t")), &ds);

    QSignalSpy changed(&ds, &TDataSet::dataChanged);
    QVERIFY(mdb.exec(QStringLiteral("UPDATE T SET Name = 'B' WHERE Id = 2; DELETE FROM T WHERE Id = 1; "
                                    "INSERT INTO T(Name) VALUES ('d')")));
    QCOMPARE(ds.RecordCount(), 3); // not seen before the notification
    mdb.notifyChangedTables();
    QCOMPARE(changed.count(), 1);
    // One row is deleted and one inserted, so the count is still 3.
    QCOMPARE(ds.RecordCount(), 3);
    QCOMPARE(ds.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("B"));
    // The current row is still Id 2, now named "B". It moves from position 1 to 0 because Id 1 is
    // gone.
    QCOMPARE(ds.RecNo(), 0);
    QCOMPARE(names(ds), QStringList({"B", "c", "d"}));

    // A row deleted behind an edit makes the post fail; no other row takes its values.
    ds.First();
    QVERIFY(ds.Edit());
    ds.FieldByName(QStringLiteral("Name")).setValue(QStringLiteral("lost"));
    // The row being edited disappears behind the edit. The dataset keeps Edit state, and Post
    // fails rather than writing to another row.
    QVERIFY(mdb.exec(QStringLiteral("DELETE FROM T WHERE Name = 'B'")));
    mdb.notifyChangedTables();
    QCOMPARE(ds.State(), DataSetState::Edit);
    QVERIFY(!ds.Post());
    ds.Cancel();
    QCOMPARE(names(ds), QStringList({"c", "d"}));

    // Emptying a table without a where clause skips SQLite's update hook; it is seen too.
    QVERIFY(mdb.exec(QStringLiteral("DELETE FROM T")));
    mdb.notifyChangedTables();
    QVERIFY(ds.IsEmpty());
}

// Each statement changes the 100-row table in a different way relative to the Name order and the
// filter on Grp = 'in'.
void TestDataSet::externalChangesKeepOrderAndFilter_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("a row moves within the order") << "UPDATE T SET Name = 'zz' WHERE Name = 'n03'";
    QTest::newRow("a row leaves the filter") << "UPDATE T SET Grp = 'out' WHERE Name = 'n05'";
    QTest::newRow("rows join the filter") << "UPDATE T SET Grp = 'in' WHERE Grp = 'out'";
    QTest::newRow("rows sort in between") << "INSERT INTO T(Name, Grp) VALUES ('n045', 'in'), ('N02', 'in')";
    QTest::newRow("rows go") << "DELETE FROM T WHERE Name IN ('n00', 'n07', 'n09')";
    // The statement changes every row. The other rows change only a few.
    QTest::newRow("more rows than are placed one by one") << "UPDATE T SET Name = 'm' || Name";
    QTest::newRow("every row goes") << "DELETE FROM T";
}

// Rows that statements change are placed where order and filter put them, whether a few
// are placed one by one or the table is read again: as reading it afresh would show them.
void TestDataSet::externalChangesKeepOrderAndFilter()
{
    // Names run from n00 to n99, and every third row (i % 3 == 2) is in group "out".
    QFETCH(QString, statement);
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = personFields();
    QVERIFY(ds.CreateDataSet());
    for (int i = 0; i < 100; ++i) {
        const QString group = i % 3 == 2 ? QStringLiteral("out") : QStringLiteral("in");
        QVERIFY(addPerson(ds, QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')), group));
    }
    ds.setIndexFieldNames(QStringLiteral("Name"));
    ds.setFilter(QStringLiteral("Grp = 'in'"));
    ds.setFiltered(true);
    // n04 is in group "in", so it is visible and becomes current before the statement runs.
    QVERIFY(ds.Locate(QStringLiteral("Name"), QStringLiteral("n04")));

    QVERIFY(mdb.exec(statement));
    mdb.notifyChangedTables();
    const QString current = ds.FieldByName(QStringLiteral("Name")).AsString();
    const QStringList seen = names(ds);
    ds.Refresh();
    QCOMPARE(seen, names(ds));
    // If n04 is still visible after the change, it must still be the current row.
    if (seen.contains(QStringLiteral("n04"))) QCOMPARE(current, QStringLiteral("n04"));
}

// Runs the scan once unordered and once with an index.
void TestDataSet::scanRowsReadsTheVisibleRowsInOrder_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("table order") << QString();
    QTest::newRow("index order") << QStringLiteral("Age");
}

// A scan shows what a walk shows (order, filter, an edit in progress), reads only the fields
// asked for and leaves the current row alone.
void TestDataSet::scanRowsReadsTheVisibleRowsInOrder()
{
    // Four people are aged 40, 20, 30 and 10, and "c" is filtered out. Row 1 is "b" in table order
    // (a, b, d) and in Age order (d, b, a) alike. "b" is then put in Edit state with a changed
    // Grp.
    QFETCH(QString, order);
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = personFields();
    ds.FieldDefinitions.append(calcField(QStringLiteral("Label"), FieldKind::String, 20));
    ds.OnCalcFields = [](TDataSet &d) {
        d.FieldByName(QStringLiteral("Label"))
            .setValue(d.FieldByName(QStringLiteral("Name")).AsString() + u'!');
    };
    QVERIFY(ds.CreateDataSet());
    const QList<std::pair<const char *, int>> people{{"a", 40}, {"b", 20}, {"c", 30}, {"d", 10}};
    for (const auto &[name, age] : people)
        QVERIFY(addPerson(ds, QLatin1String(name), QStringLiteral("g"), age));
    ds.setIndexFieldNames(order);
    ds.setFilter(QStringLiteral("Name <> 'c'"));
    ds.setFiltered(true);
    ds.MoveTo(1);
    const QString current = ds.FieldByName(QStringLiteral("Name")).AsString();
    QVERIFY(ds.Edit());
    ds.FieldByName(QStringLiteral("Grp")).setValue(QStringLiteral("edited"));

    const int name = ds.FieldIndex(QStringLiteral("Name"));
    const int group = ds.FieldIndex(QStringLiteral("Grp"));
    const int age = ds.FieldIndex(QStringLiteral("Age"));
    QStringList seen;
    int agesRead = 0;
    // Only Name and Grp are asked for. Age is counted to show that scanned rows leave unrequested
    // fields null.
    ds.ScanRows({name, group}, [&] {
        seen.append(ds.FieldAt(name).AsString() + u'/' + ds.FieldAt(group).AsString());
        agesRead += ds.FieldAt(age).IsNull() ? 0 : 1;
    });
    QStringList walked;
    // The walk uses valueAt, which does not move the current row, so both sides see the unposted
    // Grp edit.
    for (int i = 0; i < ds.RecordCount(); ++i)
        walked.append(ds.valueAt(i, name).toString() + u'/' + ds.valueAt(i, group).toString());
    QCOMPARE(seen, walked);
    QVERIFY(seen.contains(current + QStringLiteral("/edited")));
    // Only the row being edited shows Age, because its whole edit buffer is used instead of a
    // partial read.
    QCOMPARE(agesRead, 1); // the row being edited shows its whole edit
    QCOMPARE(ds.State(), DataSetState::Edit);
    QCOMPARE(ds.FieldByName(QStringLiteral("Name")).AsString(), current);

    // A calculated field asked for is worked out from the row scanned.
    ds.Cancel();
    QStringList labels;
    ds.ScanRows({ds.FieldIndex(QStringLiteral("Label"))},
                [&] { labels.append(ds.FieldByName(QStringLiteral("Label")).AsString()); });
    // Three rows are visible, and each gets its label from its own Name. The filtered-out "c" gets
    // none.
    QCOMPARE(labels.size(), 3);
    QVERIFY(labels.contains(QStringLiteral("a!")));
    QVERIFY(!labels.contains(QStringLiteral("c!")));
}

// Changes the dataset makes itself are not reported back to it. After a post, a setRowValue and a
// delete, notifyChangedTables emits no dataChanged.
void TestDataSet::ownChangesAreNotReported()
{
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = personFields();
    QVERIFY(ds.CreateDataSet());
    QVERIFY(addPerson(ds, QStringLiteral("a")));
    QVERIFY(ds.Edit());
    ds.FieldByName(QStringLiteral("Name")).setValue(QStringLiteral("b"));
    QVERIFY(ds.Post());
    QVERIFY(ds.setRowValue(2, QStringLiteral("grp")));
    QVERIFY(ds.Delete());
    // The spy is created after the changes, so it only counts signals caused by
    // notifyChangedTables.
    QSignalSpy changed(&ds, &TDataSet::dataChanged);
    mdb.notifyChangedTables();
    QCOMPARE(changed.count(), 0);
}

// Recreate replaces the stored fields with the loaded ones, keeps the calculated fields after
// them, and runs the fill callback on the new table. It emits structureChanged once.
void TestDataSet::recreate()
{
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = {strField(QStringLiteral("Old")),
                           calcField(QStringLiteral("Calc"), FieldKind::Integer)};
    QVERIFY(ds.CreateDataSet());
    QSignalSpy structure(&ds, &TDataSet::structureChanged);
    const FieldDefs loaded{field(QStringLiteral("N"), FieldKind::Integer), strField(QStringLiteral("S"), 3)};
    // The fill inserts two rows of two values each, the shape of the new N and S columns.
    QVERIFY(ds.Recreate(
        loaded, [&mdb] { return mdb.exec(QStringLiteral("INSERT INTO T VALUES (1, 'x'), (2, 'y')")); }));
    QCOMPARE(structure.count(), 1);
    QCOMPARE(ds.Fields().size(), 3);
    // Calc stays, placed after the two loaded fields, while the stored field Old is gone.
    QCOMPARE(ds.Fields().at(2).name, QStringLiteral("Calc"));
    QCOMPARE(ds.FieldIndex(QStringLiteral("Old")), -1);
    QCOMPARE(ds.RecordCount(), 2);
    QCOMPARE(ds.FieldByName(QStringLiteral("S")).AsString(), QStringLiteral("x"));

    // The dataset's own statements were prepared for the old shape; they must follow the new one.
    ds.Last();
    QVERIFY(ds.Edit());
    ds.FieldByName(QStringLiteral("S")).setValue(QStringLiteral("zzzz"));
    QVERIFY(ds.Post());
    // S holds 3, so "zzzz" is stored as "zzz". That shows the post used the new definitions.
    QCOMPARE(stored(mdb, QStringLiteral("SELECT S FROM T WHERE N = 2")), QStringLiteral("zzz"));
}

// A failing fill undoes the whole Recreate. The fields, rows and AutoInc counter stay as they
// were, and only one user table remains.
void TestDataSet::recreateFailureKeepsRows()
{
    MemoryDatabase mdb;
    TDataSet ds(mdb, QStringLiteral("T"));
    ds.FieldDefinitions = personFields();
    QVERIFY(ds.CreateDataSet());
    QVERIFY(addPerson(ds, QStringLiteral("a")));
    QVERIFY(addPerson(ds, QStringLiteral("b")));
    const Status failed = ds.Recreate({strField(QStringLiteral("X"))}, [&mdb] {
        (void)mdb.exec(QStringLiteral("INSERT INTO T VALUES ('half')")); // half a fill, then the failure
        return Status::error(QStringLiteral("damaged member"));
    });
    QCOMPARE(failed.message(), QStringLiteral("damaged member"));
    QCOMPARE(ds.Fields().size(), 5);
    QCOMPARE(names(ds), QStringList({"a", "b"}));
    // Numbering goes on from 3, so the counter was not reset by the attempt.
    QVERIFY(addPerson(ds, QStringLiteral("c")));
    QCOMPARE(ds.FieldByName(QStringLiteral("Id")).AsInteger(), 3);
    // sqlite_sequence is the table SQLite keeps for AUTOINCREMENT counters, so it is left out of
    // the count.
    QCOMPARE(
        stored(mdb,
               QStringLiteral(
                   "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'")),
        QStringLiteral("1"));
}

// Close drops the table, clears the fields and emits stateChanged once. FieldDefinitions survive,
// because CreateDataSet works again without setting them. Destroying the dataset also drops its
// table and removes it from the database's lookup.
void TestDataSet::closeDropsTable()
{
    MemoryDatabase mdb;
    {
        TDataSet ds(mdb, QStringLiteral("T"));
        ds.FieldDefinitions = personFields();
        QVERIFY(ds.CreateDataSet());
        QVERIFY(addPerson(ds, QStringLiteral("a")));
        QSignalSpy state(&ds, &TDataSet::stateChanged);
        ds.Close();
        QVERIFY(!ds.Active());
        QCOMPARE(state.count(), 1);
        QVERIFY(ds.Fields().isEmpty());
        QCOMPARE(ds.RecordCount(), 0);
        QVERIFY(!ds.FieldByName(QStringLiteral("Name")).isValid());
        QCOMPARE(stored(mdb, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'T'")),
                 QStringLiteral("0"));
        QVERIFY(ds.CreateDataSet());
        QVERIFY(ds.IsEmpty());
    }
    QCOMPARE(mdb.dataSet(QStringLiteral("T")), nullptr);
    QCOMPARE(stored(mdb, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'T'")),
             QStringLiteral("0"));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication and runs the test slots without a GUI. The moc
// include below is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDataSet)
#include "test_dataset.moc"
