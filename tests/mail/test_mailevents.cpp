// Record rules of the mail tables, on tables in memory.
#include "mail/MailEvents.h"
#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"

#include <QTest>

using namespace tessarin;

class TestMailEvents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Appending a condition while its new cabinet is still unposted is expected to post the
    // cabinet first, to give every condition that cabinet's Id, and to keep condition numbers
    // unique after a delete.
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
        // Ordering by "no" makes First() reach the lowest number, so the deleted row is number 1
        // and the loop below reads numbers in ascending order.
        cabCond.setIndexFieldNames(QStringLiteral("no"));

        QVERIFY(mailCab.Append());
        QVERIFY(mailCab.FieldByName(QStringLiteral("CabName")).setValue(QStringLiteral("work")));
        const auto addCondition = [&cabCond](const QString &sender) {
            QVERIFY(cabCond.Append());
            // The test expects Edit after Append, not Insert.
            QCOMPARE(cabCond.State(), DataSetState::Edit);
            QVERIFY(cabCond.FieldByName(QStringLiteral("sender")).setValue(sender));
            QVERIFY(cabCond.Post());
        };
        addCondition(QStringLiteral("a")); // posts the new cabinet first
        QCOMPARE(mailCab.State(), DataSetState::Browse);
        QCOMPARE(mailCab.RecordCount(), 1);
        // Read only after the first condition has posted the cabinet, whose AutoInc Id is then in
        // place.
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
        // Rows 2 and 3 remain; the fourth condition must land above 3, at whatever number the
        // events choose.
        QCOMPARE(numbers.mid(0, 2), (QList<int>{2, 3}));
        QVERIFY(numbers[2] > 3);
    }
};

QTEST_GUILESS_MAIN(TestMailEvents)
#include "test_mailevents.moc"
