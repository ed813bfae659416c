// The contact import and the batch modification over the shipped layout: reading lines
// (quotes, "<br>", encodings, bad input), the mapping and its templates, the import with
// its duplicate drop and its stop at a bad line, the condition text and the modification.
#include "AddrBookFixture.h"
#include "addressbook/AddrBatMod.h"
#include "addressbook/AddrCsv.h"
#include "addressbook/AddrExport.h"
#include "addressbook/AddrImport.h"
#include "addressbook/AddrSearch.h"
#include "addressbook/TableFile.h"
#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tessarin;

namespace
{

// Encodes the text as GBK before splitting, so the tests feed the importer the same bytes a
// GBK-encoded contact file would contain.
CsvText gbkText(const QString &text)
{
    return SplitCsvText(toGbk(text));
}

} // namespace

class TestAddrImport : public QObject
{
    Q_OBJECT
private:
    // A fresh temporary folder for each test holds that test's address book files; it is deleted
    // when reset.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<test::StagedFolder> m_staged; // the language files
    // The data module owning AddrBook and AddrMap, which is rebuilt for each test in init.
    std::unique_ptr<Tdm> m_dm;
    // Taken from the data module after setup, because the column list depends on the layout the
    // set-up book has.
    AddrColumns m_columns;
    TDataSet &book() { return m_dm->AddrBook; }
    // Reads a field of the current record, so a Locate must come before it.
    QString value(const char *field) { return book().FieldByName(QLatin1String(field)).AsString(); }

    Status import(const QString &file, AddrImportResult *result)
    {
        const CsvText text = gbkText(file);
        QString header;
        if (Status s = DecodeCsvLine(text, 0, &header); !s) return s;
        return ImportAddrLines(book(), text, ImportTargets(BuildAddrMap(header, m_columns), m_columns),
                               result);
    }

private Q_SLOTS:
    // Every test starts with a default session, the English language file, and a new data module
    // set up inside a new temporary folder.
    void init()
    {
        session() = Session();
        m_folder = std::make_unique<QTemporaryDir>();
        m_staged = std::make_unique<test::StagedFolder>();
        OpenLangFile(QStringLiteral("English.ini"));
        m_dm = std::make_unique<Tdm>();
        QVERIFY(test::setUpAddrBook(*m_dm, m_folder->path()));
        m_columns = test::shippedColumns(*m_dm);
    }
    // The data module is released before its folder, so the folder is not deleted while the module
    // still refers to it.
    void cleanup()
    {
        m_dm.reset();
        m_folder.reset();
    }

    void splitLine_data()
    {
        QTest::addColumn<QString>("line");
        // A limit of -1 means no limit; any other value caps how many values are returned, as in
        // the last row.
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("plain") << "a,b,c" << -1 << QStringList{"a", "b", "c"};
        // A trailing comma yields an empty last value rather than being dropped.
        QTest::newRow("with the export's last comma") << "a,b," << -1 << QStringList{"a", "b", ""};
        QTest::newRow("quoted comma") << "\"北京,海淀\",x" << -1 << QStringList{"北京,海淀", "x"};
        // The literal "<br>" inside a value becomes a CRLF line break.
        QTest::newRow("line break") << "第一行<br>第二行,x" << -1 << QStringList{"第一行\r\n第二行", "x"};
        // After a value's closing quote, text is dropped up to a quote followed by a comma, as
        // these two rows show: "ab"c",d gives ab and d, and "ab"c,d",e gives ab and e.
        QTest::newRow("quote inside a quoted value") << "\"ab\"c\",d" << -1 << QStringList{"ab", "d"};
        QTest::newRow("quoted value not followed by a comma")
            << "\"ab\"c,d\",e" << -1 << QStringList{"ab", "e"};
        QTest::newRow("values beyond the targets") << "a,b,c,d" << 2 << QStringList{"a", "b"};
    }
    void splitLine()
    {
        QFETCH(QString, line);
        QFETCH(int, limit);
        QFETCH(QStringList, values);
        QStringList got;
        // The 2 is the line number the function reports in its errors; badInputNamesTheLine checks
        // this with 7.
        QVERIFY_OK(SplitCsvLine(line, 2, &got, limit));
        QCOMPARE(got, values);
    }

    void badInputNamesTheLine()
    {
        QStringList values;
        // An unclosed quote fails, and the message carries the line number passed in.
        const Status open = SplitCsvLine(QStringLiteral("a,\"never closed"), 7, &values);
        QVERIFY(!open.ok());
        QVERIFY2(open.message().contains(u'7'), qPrintable(open.message()));

        // The explicit length keeps the NUL byte, which would otherwise end the literal. The
        // header line decodes, but the line holding the NUL is refused as not text.
        CsvText binary = SplitCsvText(QByteArray("姓名\r\nab\0cd\r\n", 14));
        QString line;
        QVERIFY_OK(DecodeCsvLine(binary, 0, &line));
        const Status notText = DecodeCsvLine(binary, 1, &line);
        QVERIFY(!notText.ok());
        QVERIFY(notText.message().contains(u'2'));

        CsvText huge = SplitCsvText("name\n" + QByteArray(10 * 1024 * 1024, 'x') + "\n");
        const Status tooLong = DecodeCsvLine(huge, 1, &line);
        QVERIFY(!tooLong.ok());
        QVERIFY(tooLong.message().contains(u'2'));
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        // The three rows cover GBK with CRLF, UTF-8 with LF, and UTF-8 with a byte-order mark and
        // no final newline. Every row must give two lines, and the mark must not appear in the
        // first decoded line.
        QTest::newRow("GBK") << toGbk(QStringLiteral("姓名,手机\r\n张三,139\r\n")) << "GBK";
        QTest::newRow("UTF-8") << QStringLiteral("姓名,手机\n张三,139\n").toUtf8() << "UTF-8";
        QTest::newRow("UTF-8 with a mark")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("姓名,手机\n张三,139").toUtf8() << "UTF-8";
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        const CsvText text = SplitCsvText(bytes);
        QCOMPARE(text.encoding, encoding);
        // Two lines in every row, so a final newline does not add an empty line.
        QCOMPARE(text.lines.size(), 2);
        QString line;
        QVERIFY_OK(DecodeCsvLine(text, 0, &line));
        QCOMPARE(line, QStringLiteral("姓名,手机"));
        QVERIFY_OK(DecodeCsvLine(text, 1, &line));
        QCOMPARE(line, QStringLiteral("张三,139"));
    }

    void mapping_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("target");
        // Matching rules: an exact title; a title contained in the header, so "手机号码" maps to "手机";
        // blanks inside the header ignored; a header contained in a longer title; and no match,
        // which gives an empty target.
        QTest::newRow("exact title") << "手机"
                                     << "手机";
        QTest::newRow("title inside the name") << "手机号码"
                                               << "手机";
        QTest::newRow("blank inside") << "手 机"
                                      << "手机";
        QTest::newRow("name inside a title") << "开户行"
                                             << "单位开户行";
        QTest::newRow("nothing") << "Fax number"
                                 << "";
    }
    void mapping()
    {
        QFETCH(QString, header);
        QFETCH(QString, target);
        // The header is joined as "姓名", an empty piece, then the case's header. The empty piece
        // gets no row, yet the third piece's number still counts the empty piece, as the check for
        // 2 shows.
        const AddrMapRows rows = BuildAddrMap(QStringLiteral("姓名,,") + header, m_columns);
        QCOMPARE(rows.size(), 2); // the empty piece gets no row
        QCOMPARE(rows.at(1).no, 2);
        QCOMPARE(rows.at(1).tagName, target);
    }

    void exportMapsEveryColumnAndReadsBack()
    {
        // Values with a comma, a CRLF and a date exercise the export's quoting, its line-break
        // handling and date text.
        QVERIFY(test::addCard(book(), {{"name", QStringLiteral("张三")},
                                       {"city", QStringLiteral("北京,海淀")},
                                       {"memo", QStringLiteral("a\r\nb")},
                                       {"Birthday", QStringLiteral("1980-2-3")}}));
        const QByteArray file = ExportAddrBookBytes(book(), m_columns);
        QString header;
        QVERIFY_OK(DecodeCsvLine(SplitCsvText(file), 0, &header));
        const AddrMapRows rows = BuildAddrMap(header, m_columns);
        // Each exported header piece maps back to its own column title, in column order, so a file
        // exported here can be re-imported without editing the mapping.
        QCOMPARE(rows.size(), m_columns.size());
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.at(i).tagName, m_columns.at(i).title);

        // The card is deleted first; otherwise re-importing it would be dropped as equal to the
        // card already in the book.
        QVERIFY(book().Locate(QStringLiteral("name"), QStringLiteral("张三")));
        QVERIFY_OK(book().Delete());
        AddrImportResult result;
        // The whole file is passed, header included, and added is 1, so the header line is not
        // imported as a card.
        QVERIFY_OK(ImportAddrLines(book(), SplitCsvText(file), ImportTargets(rows, m_columns), &result));
        QCOMPARE(result.added, 1);
        QCOMPARE(value("city"), QStringLiteral("北京,海淀"));
        QCOMPARE(value("memo"), QStringLiteral("a\r\nb"));
        QCOMPARE(book().FieldByName(QStringLiteral("Birthday")).AsDate(), QDate(1980, 2, 3));
    }

    void shortLongAndTwinLines()
    {
        AddrImportResult result;
        QVERIFY_OK(
            import(QStringLiteral(
                       "姓名,手机,城市\r\n张三,139\r\n李四,138,上海,多余,更多\r\n王五,1,2\r\n王五,1,2\r\n"),
                   &result));
        QCOMPARE(result.lines, 4);
        QCOMPARE(result.added, 4);
        QCOMPARE(test::visibleNames(book()), (QStringList{"张三", "李四", "王五", "王五"}));
        QVERIFY(book().Locate(QStringLiteral("name"), QStringLiteral("张三")));
        QVERIFY(value("city").isEmpty());
        QVERIFY(book().Locate(QStringLiteral("name"), QStringLiteral("李四")));
        QCOMPARE(value("city"), QStringLiteral("上海"));
    }

    void sameCardAsBeforeIsDropped()
    {
        // workdate keeps the day only: a card stamped today equals a new one of today.
        QVERIFY(test::addCard(book(), {{"name", QStringLiteral("张三")}, {"Mobil", QStringLiteral("139")}}));
        AddrImportResult result;
        // The first line equals the card already in the book and is dropped. The second differs in
        // the mobile number and is added, so the book ends with 2 cards.
        QVERIFY_OK(import(QStringLiteral("姓名,手机\n张三,139\n张三,137\n"), &result));
        QCOMPARE(result.dropped, 1);
        QCOMPARE(result.added, 1);
        QCOMPARE(book().RecordCount(), 2);
    }

    void badLineKeepsTheCardsBeforeIt()
    {
        QVERIFY(test::addCard(book(), {{"name", QStringLiteral("老朋友")}, {"Mobil", QStringLiteral("1")}}));
        AddrImportResult result;
        const Status s = import(QStringLiteral("姓名,手机\n张三,139\n李四,\"138\n王五,137\n"), &result);
        QVERIFY(!s.ok());
        QVERIFY2(s.message().contains(u'3'), qPrintable(s.message()));
        QCOMPARE(result.added, 1);
        QCOMPARE(test::visibleNames(book()), (QStringList{"老朋友", "张三"}));
        QVERIFY(book().Locate(QStringLiteral("name"), QStringLiteral("老朋友")));
        QCOMPARE(value("Mobil"), QStringLiteral("1"));
        QCOMPARE(book().State(), DataSetState::Browse);
    }

    void templateReadsBackExactly()
    {
        // "Fax" maps to no column, so the saved template also holds a row with an empty target.
        const AddrMapRows rows = BuildAddrMap(QStringLiteral("姓名,手机号码,Fax,备注"), m_columns);
        WriteAddrMap(m_dm->AddrMap, rows);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mine.iat"));
        QVERIFY_OK(SaveTableFile(m_dm->AddrMap, path));
        // The map is emptied before reading back, so the matching values can only have come from
        // the saved file.
        WriteAddrMap(m_dm->AddrMap, {});
        QVERIFY_OK(ReadTableFile(m_dm->AddrMap, path));
        const AddrMapRows back = ReadAddrMap(m_dm->AddrMap);
        QCOMPARE(back.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(back.at(i).srcName, rows.at(i).srcName);
            QCOMPARE(back.at(i).tagName, rows.at(i).tagName);
        }
        // A file that is not a template fails to read and leaves the map as it was, with the same
        // number of rows.
        QFile junk(dir.filePath(QStringLiteral("junk.iat")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a template");
        junk.close();
        QVERIFY(!ReadTableFile(m_dm->AddrMap, junk.fileName()).ok());
        QCOMPARE(ReadAddrMap(m_dm->AddrMap).size(), rows.size());
    }

    void conditions_data()
    {
        // The join word in the third cell links a row to the rows before it: "或者" writes "or",
        // "并且" writes "and", and empty on the first row writes nothing.
        QTest::addColumn<QStringList>("rows"); // city|relate|linerelate
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QStringList>("selected");
        // One row with every cell empty gives an empty condition, which selects all four cards.
        QTest::newRow("no condition")
            << QStringList{"||"} << QString() << QStringList{"甲", "乙", "丙", "丁"};
        QTest::newRow("one row, two tests")
            << QStringList{"北京|同事|"} << "(relate like '%同事%') and (city like '%北京%')"
            << QStringList{"甲"};
        // Card 甲 is the only 同事 card in 北京, and the "or" row adds both 上海 cards.
        QTest::newRow("or adds cards")
            << QStringList{"北京|同事|", "上海||或者"}
            << "(relate like '%同事%') and (city like '%北京%') or (city like '%上海%')"
            << QStringList{"甲", "丙", "丁"};
        // The rows become a flat text, and in SQL "and" binds tighter, so it reads as 北京 or (上海
        // and 朋友). That selects 甲 and 乙 from 北京 plus 丁, the 上海 朋友 card.
        QTest::newRow("and binds first")
            << QStringList{"北京||", "上海||或者", "|朋友|并且"}
            << "(city like '%北京%') or (city like '%上海%') and (relate like '%朋友%')"
            << QStringList{"甲", "乙", "丁"};
        // The quote is doubled inside the SQL literal, so the preview statement still runs; no
        // card matches.
        QTest::newRow("a quote in a value")
            << QStringList{"O'Hare||"} << "(city like '%O''Hare%')" << QStringList{};
    }
    void conditions()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, condition);
        QFETCH(QStringList, selected);
        // Four cards covering each pairing of two cities and two relations, so every condition
        // selects a distinct set.
        for (const auto &[name, city, relate] : {std::tuple{"甲", "北京", "同事"},
                                                 {"乙", "北京", "朋友"},
                                                 {"丙", "上海", "同事"},
                                                 {"丁", "上海", "朋友"}})
            QVERIFY(test::addCard(book(), {{"name", QString::fromUtf8(name)},
                                           {"city", QString::fromUtf8(city)},
                                           {"relate", QString::fromUtf8(relate)}}));
        TDataSet conditions(m_dm->mdb, QStringLiteral("CondTbl"));
        // The condition table is created to match the book, so its city and relate columns match
        // the book's fields.
        QVERIFY_OK(CreateConditionTable(conditions, book()));
        for (const QString &row : rows) {
            const QStringList cells = row.split(u'|');
            QVERIFY_OK(conditions.Append());
            QVERIFY(conditions.FieldByName(QStringLiteral("city")).setValue(cells.at(0)));
            QVERIFY(conditions.FieldByName(QStringLiteral("relate")).setValue(cells.at(1)));
            // lineRelateField names the column holding the row's join word to the rows above.
            QVERIFY(conditions.FieldByName(lineRelateField()).setValue(cells.at(2)));
            QVERIFY_OK(conditions.Post());
        }
        const QString text = ConditionText(conditions);
        QCOMPARE(text, condition);
        TQuery preview(m_dm->mdb, QStringLiteral("Preview"), {QStringLiteral("AddrBook")});
        QVERIFY_OK(preview.OpenSql(PreviewStatement(QStringLiteral("addrbook"), text)));
        QStringList names;
        for (preview.First(); !preview.Eof(); preview.Next())
            names << preview.FieldByName(QStringLiteral("name")).AsString();
        // Both lists are sorted because the preview's row order is not part of what is checked.
        std::sort(names.begin(), names.end());
        std::sort(selected.begin(), selected.end());
        QCOMPARE(names, selected);
    }

    void groupConditionsApplyToGrpname()
    {
        TDataSet conditions(m_dm->mdb, QStringLiteral("CondTbl"));
        // A condition column named "group" is written against the book's grpname column, while
        // other columns such as memo keep their own names.
        conditions.FieldDefinitions = {strField(QStringLiteral("group"), 20),
                                       strField(QStringLiteral("memo"), 20), strField(lineRelateField(), 8)};
        QVERIFY_OK(conditions.CreateDataSet());
        QVERIFY_OK(conditions.Append());
        QVERIFY(conditions.FieldByName(QStringLiteral("group")).setValue(QStringLiteral("A")));
        QVERIFY(conditions.FieldByName(QStringLiteral("memo")).setValue(QStringLiteral("my group")));
        QVERIFY_OK(conditions.Post());
        QCOMPARE(ConditionText(conditions),
                 QStringLiteral("(grpname like '%A%') and (memo like '%my group%')"));
    }

    void modificationKeepsValuesExactly()
    {
        QVERIFY(test::addCard(book(), {{"name", QStringLiteral("甲")}, {"relate", QStringLiteral("同事")}}));
        QVERIFY(test::addCard(book(), {{"name", QStringLiteral("乙")}, {"relate", QStringLiteral("朋友")}}));
        // The view now shows only 朋友 cards. The modification below still reaches 甲, which lies
        // outside the view, and leaves the view as it was.
        ShowRelationGroup(book(), QStringLiteral("朋友"), QStringLiteral("*"));
        int changed = 0;
        // The typed value contains quotes and what looks like a second assignment; it must land in
        // company verbatim and leave relate untouched.
        const QString typed = QStringLiteral("O'Neil', relate = 'x");
        QVERIFY_OK(ModifyCards(book(), QStringLiteral("(relate like '%同事%')"), QStringLiteral("company"),
                               typed, &changed));
        QCOMPARE(changed, 1);
        QCOMPARE(test::visibleNames(book()), QStringList{"乙"}); // the view stays
        ShowAllCards(book());
        QVERIFY(book().Locate(QStringLiteral("name"), QStringLiteral("甲")));
        QCOMPARE(value("company"), typed);
        QCOMPARE(value("relate"), QStringLiteral("同事"));
        // The modified card gets a valid workdate stamp.
        QVERIFY(book().FieldByName(QStringLiteral("workdate")).AsDate().isValid());
        QVERIFY(book().Locate(QStringLiteral("name"), QStringLiteral("乙")));
        QVERIFY(value("company").isEmpty());

        // An empty condition changes every card, 2 here.
        QVERIFY_OK(ModifyCards(book(), QString(), QStringLiteral("LvlNo"), QStringLiteral("5"), &changed));
        QCOMPARE(changed, 2);
        // Text that is not a date fails for a date column, and changed, which was 2, drops to 0.
        QVERIFY(
            !ModifyCards(book(), QString(), QStringLiteral("Birthday"), QStringLiteral("no date"), &changed)
                 .ok());
        QCOMPARE(changed, 0);
    }
};

QTEST_GUILESS_MAIN(TestAddrImport)
#include "test_addrimport.moc"
