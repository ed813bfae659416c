// Record events of the notebook and the delete-button feed, on tables in memory.
#include "storage/DataEvents.h"
#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"

#include <QTest>

using namespace tessarin;

namespace
{

// An auto-numbered Id, the Group and workdate that a new note takes from the window, and a Title.
FieldDefs noteBookFields()
{
    return {field(QStringLiteral("Id"), FieldKind::AutoInc),
            field(QStringLiteral("Group"), FieldKind::Integer),
            field(QStringLiteral("workdate"), FieldKind::Date), strField(QStringLiteral("Title"), 100)};
}

} // namespace

class TestDataEvents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // installNoteBookEvents ties new notebook rows to the window's selectedGroup and selectedDate;
    // the first Append happens before either of them is set.
    void newNoteTakesWindowSelection()
    {
        MemoryDatabase mdb;
        TGnTbl noteBook(mdb, QStringLiteral("NoteBook"));
        noteBook.FieldDefinitions = noteBookFields();
        QVERIFY(noteBook.CreateDataSet());
        NoteBookWindow window;
        installNoteBookEvents(noteBook, window);

        // No window: the new note gets nothing and stays unposted.
        QVERIFY(noteBook.Append());
        QCOMPARE(noteBook.State(), DataSetState::Insert);
        QVERIFY(noteBook.FieldByName(QStringLiteral("Group")).IsNull());
        noteBook.Cancel();
        QCOMPARE(noteBook.RecordCount(), 0);

        // Once both are set, Append fills Group and workdate and posts the row at once: the table
        // counts it and gives it an Id. The row is then left in Edit, and the later Post keeps the
        // change without adding a second row.
        window.selectedGroup = [] { return 3; };
        window.selectedDate = [] { return QDate(2024, 2, 29); };
        QVERIFY(noteBook.Append());
        QCOMPARE(noteBook.State(), DataSetState::Edit);
        QCOMPARE(noteBook.RecordCount(), 1);
        QVERIFY(!noteBook.FieldByName(QStringLiteral("Id")).IsNull());
        QCOMPARE(noteBook.FieldByName(QStringLiteral("Group")).AsInteger(), 3);
        QCOMPARE(noteBook.FieldByName(QStringLiteral("workdate")).AsDate(), QDate(2024, 2, 29));
        QVERIFY(noteBook.FieldByName(QStringLiteral("Title")).setValue(QStringLiteral("t")));
        QVERIFY(noteBook.Post());
        QCOMPARE(noteBook.RecordCount(), 1);
    }

    // connectDeleteButton reports whether the table has a row to delete, once on connecting and
    // again as rows are posted or deleted and when the table closes.
    void deleteButtonFollowsRows()
    {
        MemoryDatabase mdb;
        TGnTbl noteBook(mdb, QStringLiteral("NoteBook"));
        noteBook.FieldDefinitions = noteBookFields();
        QVERIFY(noteBook.CreateDataSet());
        QObject window;
        QList<bool> seen;
        connectDeleteButton(noteBook, &window, [&seen](bool enabled) { seen << enabled; });
        QCOMPARE(seen.last(), false);

        QVERIFY(noteBook.Append());
        QVERIFY(noteBook.Post());
        QCOMPARE(seen.last(), true);
        QVERIFY(noteBook.Delete());
        QCOMPARE(seen.last(), false);
        // A window that is gone hears nothing more.
        auto *gone = new QObject;
        int goneCalls = 0;
        // Connecting to the empty table calls the new receiver once with false; deleting the
        // receiver stops further calls, so goneCalls stays 1 while the first receiver still sees
        // true.
        connectDeleteButton(noteBook, gone, [&goneCalls](bool) { ++goneCalls; });
        delete gone;
        QVERIFY(noteBook.Append());
        QVERIFY(noteBook.Post());
        QCOMPARE(seen.last(), true);
        QCOMPARE(goneCalls, 1);

        noteBook.Close();
        QCOMPARE(seen.last(), false);
    }
};

QTEST_GUILESS_MAIN(TestDataEvents)
#include "test_dataevents.moc"
