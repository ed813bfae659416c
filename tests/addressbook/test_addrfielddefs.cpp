// Address card field definitions: which type words make which column, in every interface
// language, and the column list a definition table makes.
#include "addressbook/AddrFieldDefs.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/DataSet.h"
#include "storage/MemoryDatabase.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace tessarin;

namespace
{

// Each language name is used twice: as the session's LangName and, with ".ini" appended, as the
// language file that useLanguage opens.
const QString kChinese = QStringLiteral("中文(中国)");
const QString kTraditional = QStringLiteral("中文(繁體)");
const QString kEnglish = QStringLiteral("English");

// Sets both the session language and the open language file, because AddrBookColumn reads its type
// words from the language file. cleanup undoes both, so each data row starts from a default
// session.
void useLanguage(const QString &name)
{
    session().LangName = name;
    OpenLangFile(name + QStringLiteral(".ini"));
}

// Keeps the definition order, so a whole column layout can be checked with one QCOMPARE against a
// list of names.
QStringList names(const FieldDefs &defs)
{
    QStringList result;
    for (const FieldDef &def : defs)
        result << def.name;
    return result;
}

} // namespace

class TestAddrFieldDefs : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, so the shipped language files stay staged for every row
    // and test.
    test::StagedFolder m_folder; // the shipped language files

private Q_SLOTS:
    // Assigning a default Session and closing the language file after each row means a row never
    // inherits the language of the row before it.
    void cleanup()
    {
        session() = Session();
        CloseLangFile();
    }

    void typeWords_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("typeWord");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("len");
        QTest::addColumn<int>("kind"); // -1: no column
        QTest::addColumn<int>("size");
        // size defaults to 0 because typeWords compares it only when the column is a String; for
        // every other kind the value is ignored.
        const auto row = [](const char *title, const QString &language, const char *word, const char *name,
                            int len, int kind, int size = 0) {
            QTest::newRow(title) << language << QString::fromUtf8(word) << QString::fromUtf8(name) << len
                                 << kind << size;
        };
        row("date", kChinese, "日期", "Birthday", 10, int(FieldKind::Date));
        row("text of len bytes", kChinese, "字符", "name", 20, int(FieldKind::String), 20);
        row("picture", kChinese, "图片", "face", 10, int(FieldKind::Picture));
        row("memo", kChinese, "备注", "memo", 40, int(FieldKind::Memo));
        row("boolean", kChinese, "逻辑", "CardSelected", 2, int(FieldKind::Boolean));
        row("integer", kChinese, "整数", "age", 3, int(FieldKind::Integer));
        // An Integer type word on a column named userid makes an AutoInc card number instead of a
        // plain integer. The next row shows that the name is matched without regard to case.
        row("userid is the card number", kChinese, "整数", "userid", 6, int(FieldKind::AutoInc));
        row("UserId in any case", kChinese, "整数", "UserId", 6, int(FieldKind::AutoInc));
        // The AutoInc rule needs an integer type word as well as the name, so a userid defined as
        // text stays a String column of its own length, 6.
        row("userid as text stays text", kChinese, "字符", "userid", 6, int(FieldKind::String), 6);
        // Type words are recognised whatever interface language is open: Chinese words work under
        // English, English words work under Chinese, and simplified words work under traditional.
        row("Chinese word, English interface", kEnglish, "日期", "Birthday", 10, int(FieldKind::Date));
        row("English word, English interface", kEnglish, "Text", "name", 20, int(FieldKind::String), 20);
        row("English word, Chinese interface", kChinese, "Memo", "memo", 40, int(FieldKind::Memo));
        row("English USERID, Chinese interface", kChinese, "Int", "USERID", 6, int(FieldKind::AutoInc));
        row("traditional word", kTraditional, "字元", "name", 20, int(FieldKind::String), 20);
        row("simplified word, traditional interface", kTraditional, "逻辑", "CardSelected", 2,
            int(FieldKind::Boolean));
        // These rows all make no column: an unknown word, a word with a trailing blank (not
        // trimmed), an English word in other case (matched case-sensitively), an empty word, a
        // text word with length 0, and an empty name.
        row("unknown word", kChinese, "数字", "age", 3, -1);
        row("word with a blank", kChinese, "字符 ", "name", 20, -1);
        row("word in other case", kEnglish, "text", "name", 20, -1);
        row("empty word", kEnglish, "", "name", 20, -1);
        row("text without size", kChinese, "字符", "name", 0, -1);
        row("no name", kChinese, "字符", "", 20, -1);
    }
    void typeWords()
    {
        QFETCH(QString, language);
        QFETCH(QString, typeWord);
        QFETCH(QString, name);
        QFETCH(int, len);
        QFETCH(int, kind);
        QFETCH(int, size);
        useLanguage(language);
        const std::optional<FieldDef> column = AddrBookColumn(name, typeWord, len);
        // A row with kind -1 passes only when no column is made; any other kind requires one.
        QCOMPARE(column.has_value(), kind >= 0);
        if (!column) return;
        QCOMPARE(column->name, name);
        QCOMPARE(int(column->kind), kind);
        // The size is compared for String columns only. The date row, for example, passes len 10,
        // but the resulting column's size is not checked.
        if (column->kind == FieldKind::String) QCOMPARE(column->size, size);
    }

    // Columns come in FldNo order; a definition that makes no column or repeats a name is
    // left out and the others still form the layout.
    void columnsFollowDefinitions()
    {
        useLanguage(kChinese);
        MemoryDatabase mdb;
        // The in-memory table has the four columns AddrBookColumns reads: FldNo for order, Name,
        // type word and len.
        TDataSet defs(mdb, QStringLiteral("UAddrFld"));
        defs.FieldDefinitions = {field(QStringLiteral("FldNo"), FieldKind::Integer),
                                 strField(QStringLiteral("Name"), 16), strField(QStringLiteral("type"), 4),
                                 field(QStringLiteral("len"), FieldKind::Integer)};
        QVERIFY(defs.CreateDataSet().ok());
        // The rows are appended out of FldNo order. FldNo 4 uses a type word that makes no column,
        // and FldNo 5 "Name" repeats FldNo 2 "name" apart from case, so only FldNo 1, 2, 3 and 6
        // remain.
        const struct {
            int fldNo;
            const char *name, *type;
            int len;
        } rows[] = {{3, "Birthday", "日期", 10}, {1, "userid", "整数", 6}, {4, "Mobil", "电话", 20},
                    {2, "name", "字符", 20},     {5, "Name", "字符", 30},  {6, "memo", "备注", 40}};
        for (const auto &r : rows) {
            QVERIFY(defs.Append().ok());
            defs.FieldByName(QStringLiteral("FldNo")).setValue(r.fldNo);
            defs.FieldByName(QStringLiteral("Name")).setValue(QString::fromUtf8(r.name));
            defs.FieldByName(QStringLiteral("type")).setValue(QString::fromUtf8(r.type));
            defs.FieldByName(QStringLiteral("len")).setValue(r.len);
            QVERIFY(defs.Post().ok());
        }
        // The cursor is put on a known record so the final check can prove that AddrBookColumns
        // leaves the record position as it found it.
        defs.MoveTo(2);

        const FieldDefs columns = AddrBookColumns(defs);
        QCOMPARE(names(columns), QStringList({"userid", "name", "Birthday", "memo"}));
        // Column 1 comes from FldNo 2 (len 20), not from the dropped duplicate with len 30, so the
        // first definition of a name wins.
        QCOMPARE(columns.at(1).size, 20);
        QCOMPARE(defs.RecNo(), 2);
    }
};

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestAddrFieldDefs)
#include "test_addrfielddefs.moc"
