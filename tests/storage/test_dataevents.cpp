// Record events of the notebook, the delete-button feed and the accounts and mail tables,
// on tables in memory.
#include "storage/DataEvents.h"
#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"

#include <QTest>

using namespace tessarin;

namespace
{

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
        connectDeleteButton(noteBook, gone, [&goneCalls](bool) { ++goneCalls; });
        delete gone;
        QVERIFY(noteBook.Append());
        QVERIFY(noteBook.Post());
        QCOMPARE(seen.last(), true);
        QCOMPARE(goneCalls, 1);

        noteBook.Close();
        QCOMPARE(seen.last(), false);
    }

    void numberText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal") << QStringLiteral("12.5") << true << 12.5;
        QTest::newRow("negative with blanks") << QStringLiteral(" -3 ") << true << -3.0;
        QTest::newRow("exponent") << QStringLiteral("1e3") << true << 1000.0;
        QTest::newRow("letters") << QStringLiteral("12a") << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("group separator") << QStringLiteral("1,000") << false << 0.0;
        QTest::newRow("not a number") << QStringLiteral("nan") << false << 0.0;
        QTest::newRow("infinity") << QStringLiteral("inf") << false << 0.0;
    }

    void numberText()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(double, value);
        const NumberEntry entry = ProfdnumSetText(text);
        QCOMPARE(entry.value.has_value(), accepted);
        if (accepted) {
            QCOMPARE(*entry.value, value);
            QVERIFY(entry.errorKey.isEmpty());
        } else {
            QCOMPARE(entry.errorKey, QStringLiteral("PleaseInputValidNum"));
        }
    }

    void closeDate_data()
    {
        QTest::addColumn<QDate>("tranDate");
        QTest::addColumn<int>("fixdays");
        QTest::addColumn<QDate>("closeDate");
        QTest::newRow("one year") << QDate(2004, 3, 15) << 12 << QDate(2005, 3, 15);
        QTest::newRow("31 January, leap year") << QDate(2004, 1, 31) << 1 << QDate(2004, 2, 29);
        QTest::newRow("31 January, common year") << QDate(2005, 1, 31) << 1 << QDate(2005, 2, 28);
        QTest::newRow("31 August + 3") << QDate(2005, 8, 31) << 3 << QDate(2005, 11, 30);
        QTest::newRow("no term") << QDate(2004, 3, 15) << 0 << QDate();
        QTest::newRow("1930") << QDate(1930, 12, 31) << 3 << QDate();
        QTest::newRow("1931") << QDate(1931, 1, 1) << 3 << QDate(1931, 4, 1);
        QTest::newRow("no start") << QDate() << 3 << QDate();
    }

    void closeDate()
    {
        QFETCH(QDate, tranDate);
        QFETCH(int, fixdays);
        QFETCH(QDate, closeDate);

        MemoryDatabase mdb;
        TGnTbl fixSave(mdb, QStringLiteral("FixSave"));
        fixSave.FieldDefinitions = {field(QStringLiteral("TranDate"), FieldKind::Date),
                                    field(QStringLiteral("fixdays"), FieldKind::Integer),
                                    calcField(QStringLiteral("CloseDate"), FieldKind::Date)};
        QVERIFY(fixSave.CreateDataSet());
        installFixSaveEvents(fixSave);
        QVERIFY(fixSave.Append());
        QVERIFY(fixSave.FieldByName(QStringLiteral("TranDate"))
                    .setValue(tranDate.isValid() ? QVariant(tranDate) : QVariant()));
        QVERIFY(fixSave.FieldByName(QStringLiteral("fixdays")).setValue(fixdays));
        QVERIFY(fixSave.Post());
        fixSave.First();
        QCOMPARE(fixSave.FieldByName(QStringLiteral("CloseDate")).AsDate(), closeDate);
        QCOMPARE(FixSaveCloseDateGetText(fixSave),
                 closeDate.isValid() ? closeDate.toString(QStringLiteral("yyyy-M-d")) : QString());
    }

    void articleValuesInMoney()
    {
        MemoryDatabase mdb;
        TGnTbl artList(mdb, QStringLiteral("ArtList"));
        artList.FieldDefinitions = {field(QStringLiteral("Id"), FieldKind::AutoInc),
                                    field(QStringLiteral("Price"), FieldKind::Money),
                                    field(QStringLiteral("Num"), FieldKind::Integer),
                                    calcField(QStringLiteral("Value"), FieldKind::Money),
                                    field(QStringLiteral("CurPrice"), FieldKind::Money),
                                    calcField(QStringLiteral("CurValue"), FieldKind::Money)};
        QVERIFY(artList.CreateDataSet());
        installArtListEvents(artList);
        const auto add = [&artList](const QVariant &price, int num, const QVariant &curPrice) {
            QVERIFY(artList.Append());
            QVERIFY(artList.FieldByName(QStringLiteral("Price")).setValue(price));
            QVERIFY(artList.FieldByName(QStringLiteral("Num")).setValue(num));
            QVERIFY(artList.FieldByName(QStringLiteral("CurPrice")).setValue(curPrice));
            QVERIFY(artList.Post());
        };
        add(0.1, 3, 1.23456);     // 3 × 0.1 is 0.3 in money; curPrice holds 1.2346
        add(QVariant(), 2, 1e15); // no price reads as 0; beyond money's range gives no value
        artList.First();
        QCOMPARE(artList.FieldByName(QStringLiteral("Value")).AsFloat(), 0.3);
        QCOMPARE(artList.FieldByName(QStringLiteral("CurValue")).AsFloat(), 3.7038);
        artList.Next();
        QCOMPARE(artList.FieldByName(QStringLiteral("Value")).AsFloat(), 0.0);
        QVERIFY(artList.FieldByName(QStringLiteral("CurValue")).IsNull());
    }

    void mailConditionJoinsItsCabinet()
    {
        MemoryDatabase mdb;
        TGnTbl mailCab(mdb, QStringLiteral("MailCAB"));
        mailCab.FieldDefinitions = {field(QStringLiteral("Id"), FieldKind::AutoInc),
                                    strField(QStringLiteral("CabName"), 50)};
        TGnTbl cabCond(mdb, QStringLiteral("CabCond"));
        cabCond.FieldDefinitions = {field(QStringLiteral("id"), FieldKind::Integer),
                                    field(QStringLiteral("no"), FieldKind::AutoInc),
                                    strField(QStringLiteral("sender"), 256)};
        QVERIFY(mailCab.CreateDataSet());
        QVERIFY(cabCond.CreateDataSet());
        installCabCondEvents(mailCab, cabCond);
        cabCond.setIndexFieldNames(QStringLiteral("no"));

        QVERIFY(mailCab.Append());
        QVERIFY(mailCab.FieldByName(QStringLiteral("CabName")).setValue(QStringLiteral("work")));
        const auto addCondition = [&cabCond](const QString &sender) {
            QVERIFY(cabCond.Append());
            QCOMPARE(cabCond.State(), DataSetState::Edit);
            QVERIFY(cabCond.FieldByName(QStringLiteral("sender")).setValue(sender));
            QVERIFY(cabCond.Post());
        };
        addCondition(QStringLiteral("a")); // posts the new cabinet first
        QCOMPARE(mailCab.State(), DataSetState::Browse);
        QCOMPARE(mailCab.RecordCount(), 1);
        const int cabId = mailCab.FieldByName(QStringLiteral("Id")).AsInteger();
        addCondition(QStringLiteral("b"));
        addCondition(QStringLiteral("c"));

        // With the first condition gone, "row count + 1" is number 3, which is taken.
        cabCond.First();
        QVERIFY(cabCond.Delete());
        addCondition(QStringLiteral("d"));

        QList<int> numbers;
        for (cabCond.First(); !cabCond.Eof(); cabCond.Next()) {
            QCOMPARE(cabCond.FieldByName(QStringLiteral("id")).AsInteger(), cabId);
            numbers << cabCond.FieldByName(QStringLiteral("no")).AsInteger();
        }
        QCOMPARE(numbers.size(), 3);
        QCOMPARE(numbers.mid(0, 2), (QList<int>{2, 3}));
        QVERIFY(numbers[2] > 3);
    }
};

QTEST_GUILESS_MAIN(TestDataEvents)
#include "test_dataevents.moc"
