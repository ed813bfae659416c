// The grid model over a dataset.
#include "storage/DataSet.h"
#include "storage/MemoryDatabase.h"
#include "storage/TableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace tessarin;

class TestTableModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void modelIsSound();
    void roles_data();
    void roles();
    void columnsAndTitles();
    void followsTheDataset();
    void editsGoThroughTheDataset();

private:
    // Made in init and deleted in cleanup for each test. modelIsSound deletes the dataset itself
    // and sets the pointer to null, so cleanup's delete then does nothing.
    MemoryDatabase *m_mdb = nullptr;
    TDataSet *m_ds = nullptr;
};

// Two rows: row 0 has every field set, and row 1 has only Num = 8. Row 1's other fields are
// therefore null for the unset and null cases of roles.
void TestTableModel::init()
{
    m_mdb = new MemoryDatabase;
    m_ds = new TDataSet(*m_mdb, QStringLiteral("T"));
    // Name holds at most 10, which editsGoThroughTheDataset relies on to cut a longer text.
    m_ds->FieldDefinitions = {
        strField(QStringLiteral("Name"), 10), field(QStringLiteral("Num"), FieldKind::Integer),
        field(QStringLiteral("Day"), FieldKind::Date), field(QStringLiteral("Done"), FieldKind::Boolean),
        field(QStringLiteral("Price"), FieldKind::Money)};
    QVERIFY(m_ds->CreateDataSet());
    QVERIFY(m_ds->Append());
    m_ds->FieldByName(QStringLiteral("Name")).setValue(QStringLiteral("张三"));
    m_ds->FieldByName(QStringLiteral("Num")).setValue(7);
    m_ds->FieldByName(QStringLiteral("Day")).setValue(QDate(2005, 3, 4));
    m_ds->FieldByName(QStringLiteral("Done")).setValue(true);
    m_ds->FieldByName(QStringLiteral("Price")).setValue(12.5);
    QVERIFY(m_ds->Post());
    QVERIFY(m_ds->Append());
    m_ds->FieldByName(QStringLiteral("Num")).setValue(8);
    QVERIFY(m_ds->Post());
}

void TestTableModel::cleanup()
{
    delete m_ds;
    delete m_mdb;
}

void TestTableModel::modelIsSound()
{
    TableModel model(m_ds);
    // The tester checks the model's signals and answers after every change below, so each kind of
    // dataset change must reach the model in a consistent way.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 5);

    // Changes of every kind go through the tester's checks.
    QVERIFY(m_ds->Append());
    m_ds->FieldByName(QStringLiteral("Name")).setValue(QStringLiteral("x"));
    QVERIFY(m_ds->Post());
    // Sorts by Name, then deletes the first row in that order. The filter then leaves only rows
    // with Num = 8.
    m_ds->setIndexFieldNames(QStringLiteral("Name"));
    m_ds->First();
    QVERIFY(m_ds->Delete());
    m_ds->setFilter(QStringLiteral("Num = 8"));
    m_ds->setFiltered(true);
    m_ds->Close();
    // A closed dataset shows as an empty model with no columns, and creating it again restores the
    // five columns.
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    QVERIFY(m_ds->CreateDataSet());
    QCOMPARE(model.columnCount(), 5);
    // The model outlives the dataset and must then report no rows.
    delete m_ds;
    m_ds = nullptr;
    QCOMPARE(model.rowCount(), 0);
}

void TestTableModel::roles_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    // DisplayRole gives the shown text: a date without zero padding and money with two decimals.
    // EditRole gives the typed value, a QDate or a double.
    QTest::newRow("text") << 0 << QStringLiteral("Name") << int(Qt::DisplayRole)
                          << QVariant(QStringLiteral("张三"));
    QTest::newRow("number") << 0 << QStringLiteral("Num") << int(Qt::DisplayRole) << QVariant(7);
    QTest::newRow("date shown short")
        << 0 << QStringLiteral("Day") << int(Qt::DisplayRole) << QVariant(QStringLiteral("2005-3-4"));
    QTest::newRow("date edited as a date")
        << 0 << QStringLiteral("Day") << int(Qt::EditRole) << QVariant(QDate(2005, 3, 4));
    QTest::newRow("money shown with cents")
        << 0 << QStringLiteral("Price") << int(Qt::DisplayRole) << QVariant(QStringLiteral("12.50"));
    QTest::newRow("money edited as a number")
        << 0 << QStringLiteral("Price") << int(Qt::EditRole) << QVariant(12.5);
    QTest::newRow("boolean as a check")
        << 0 << QStringLiteral("Done") << int(Qt::CheckStateRole) << QVariant(Qt::Checked);
    QTest::newRow("unset boolean unchecked")
        << 1 << QStringLiteral("Done") << int(Qt::CheckStateRole) << QVariant(Qt::Unchecked);
    // Row 1's unset Name displays as an empty QVariant, not as an empty string.
    QTest::newRow("null text shows nothing")
        << 1 << QStringLiteral("Name") << int(Qt::DisplayRole) << QVariant();
    QTest::newRow("numbers align right") << 1 << QStringLiteral("Num") << int(Qt::TextAlignmentRole)
                                         << QVariant(Qt::AlignRight | Qt::AlignVCenter);
}

void TestTableModel::roles()
{
    QFETCH(int, row);
    QFETCH(QString, field);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    TableModel model(m_ds);
    // The column index equals FieldIndex because, by default, the model shows every field in field
    // order.
    const QVariant actual = model.data(model.index(row, m_ds->FieldIndex(field)), role);
    // Check states are compared as ints and alignments as flags, so the result does not depend on
    // the type the model puts in the QVariant.
    if (expected.typeId() == QMetaType::fromType<Qt::CheckState>().id())
        QCOMPARE(actual.toInt(), expected.toInt());
    else if (expected.typeId() == QMetaType::fromType<Qt::Alignment>().id())
        QCOMPARE(actual.value<Qt::Alignment>(), expected.value<Qt::Alignment>());
    else
        QCOMPARE(actual, expected);
}

void TestTableModel::columnsAndTitles()
{
    TableModel model(m_ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Names match without regard to case ("price" is Price), and the unknown "Missing" is dropped,
    // leaving Price then Name.
    model.setColumns({QStringLiteral("price"), QStringLiteral("Missing"), QStringLiteral("Name")});
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.fieldIndexOfColumn(0), 4);
    QCOMPARE(model.fieldIndexOfColumn(1), 0);
    // A column beyond the last gives -1.
    QCOMPARE(model.fieldIndexOfColumn(2), -1);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
    // Title names also match without regard to case, and exactly one headerDataChanged is sent.
    model.setTitle(QStringLiteral("NAME"), QStringLiteral("姓名"));
    QCOMPARE(header.count(), 1);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("姓名"));
    // Rows are numbered from 1 in the vertical header.
    QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("张三"));
}

void TestTableModel::followsTheDataset()
{
    TableModel model(m_ds);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    m_ds->First();
    QVERIFY(m_ds->Edit());
    m_ds->FieldByName(QStringLiteral("Name")).setValue(QStringLiteral("李四"));
    // While the dataset edits row 0, the model shows the edited value before it is posted.
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("李四")); // the row being edited
    QVERIFY(m_ds->Post());
    // The post resets the model once.
    QCOMPARE(reset.count(), 1);

    // A change made with SQL, not through the dataset, reaches the model only after
    // notifyChangedTables, which resets it again.
    QVERIFY(m_mdb->exec(QStringLiteral("UPDATE T SET Num = 9 WHERE Num = 8")));
    m_mdb->notifyChangedTables();
    QCOMPARE(reset.count(), 2);
    QCOMPARE(model.data(model.index(1, 1)).toInt(), 9);
}

// An editable grid writes as a user does: the dataset's row, edit and post (and the
// dataset's rules, such as cutting a text to its field); read-only is the default.
void TestTableModel::editsGoThroughTheDataset()
{
    TableModel model(m_ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex name = model.index(1, 0);
    // Read-only by default: no editable flag, and setData is refused.
    QVERIFY(!(model.flags(name) & Qt::ItemIsEditable));
    QVERIFY(!model.setData(name, QStringLiteral("李四")));

    model.setEditable(true);
    QVERIFY(model.flags(name) & Qt::ItemIsEditable);
    QVERIFY(model.flags(model.index(0, 3)) & Qt::ItemIsUserCheckable);
    // Six characters of two GBK bytes each make 12 bytes, so the 10-byte field keeps five.
    QVERIFY(model.setData(name, QStringLiteral("李四李四李四")));
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("李四李四李")); // 10 GBK bytes
    // setData posts at once, leaving the dataset in Browse.
    QCOMPARE(m_ds->State(), DataSetState::Browse);
    // The boolean column takes check states through CheckStateRole.
    QVERIFY(model.setData(model.index(0, 3), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(model.index(0, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // setData refuses DisplayRole.
    QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("x"), Qt::DisplayRole));

    // An alignment set for a field replaces the one the model would otherwise give.
    model.setAlignment(QStringLiteral("Name"), Qt::AlignCenter);
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}

QTEST_GUILESS_MAIN(TestTableModel)
#include "test_tablemodel.moc"
