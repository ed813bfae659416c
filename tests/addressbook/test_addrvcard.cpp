// vCards in and out of the address book: reading the forms phones write (folding,
// quoted-printable, charsets, BASE64 photos), refusing malformed files by line, a phone's
// export, the round trip of every column and of a lunar birthday, the duplicate rule, and
// the tessarin-tool vcard commands on a user's archive.
#include "AddrBookFixture.h"
#include "addressbook/AddrVCard.h"
#include "addressbook/VCard.h"
#include "notebook/MemberStore.h"
#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/FieldValue.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tessarin;

namespace
{

// Returns an empty array when the file cannot be opened, so callers checking contents simply fail.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every stored column of the current card but its number and change stamp, as text.
QMap<QString, QString> cardTexts(TDataSet &book)
{
    QMap<QString, QString> texts;
    // Column names are lowercased, so two books whose column names differ only in case still
    // compare equal.
    for (int f = 0; f < book.Fields().size(); ++f) {
        const QString name = book.Fields().at(f).name.toLower();
        if (name != u"userid" && name != u"workdate") texts[name] = fieldValueText(book.FieldAt(f).Value());
    }
    return texts;
}

// The photo bytes used in these tests; they are only ever compared for equality after a store or a
// round trip.
const QByteArray Jpeg = QByteArray::fromBase64(
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAoHBwgHBgoICAgLCgoLDhgQDg0NDh0VFhEYIx8lJCIfIiEmKzcvJik0KSEiMEExNDk7Pj4+"
    "JS5ESUM8SDc9Pjv/2wBDAQoLCw4NDhwQEBw7KCIoOzs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7"
    "Ozv/wAARCAAEAAQDASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAX/xAAUEAEAAAAAAAAAAAAAAAAAAAAA/8QAFQEBAQAAAAAA"
    "AAAAAAAAAAAABQb/xAAUEQEAAAAAAAAAAAAAAAAAAAAA/9oADAMBAAIRAxEAPwCUANWb/9k=");

} // namespace

class TestAddrVCard : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<test::StagedFolder> m_staged;
    std::unique_ptr<Tdm> m_dm;
    TGnTbl &book() { return m_dm->AddrBook; }
    QString value(const char *field) { return book().FieldByName(QLatin1String(field)).AsString(); }
    // Moves the current record to the card with that name and returns false when there is none, so
    // the value() calls after it read that card.
    bool locate(const QString &name) { return book().Locate(QStringLiteral("name"), name); }

private Q_SLOTS:
    // UserDataPath ends with a slash and is set before the data module is built. The round trip
    // later switches it, and the photo archive follows it.
    void init()
    {
        session() = Session();
        m_folder = std::make_unique<QTemporaryDir>();
        m_staged = std::make_unique<test::StagedFolder>();
        session().UserDataPath = m_folder->path() + u'/';
        session().CurUserName = QStringLiteral("Tom");
        OpenLangFile(QStringLiteral("中文(中国).ini"));
        m_dm = std::make_unique<Tdm>();
        QVERIFY(test::setUpAddrBook(*m_dm, m_folder->path()));
    }
    void cleanup()
    {
        m_dm.reset();
        m_folder.reset();
    }

    void readsTheFormsPhonesWrite_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("text");
        // A continuation line loses one leading whitespace character, so "  def" joins as " def",
        // giving "abc def".
        QTest::newRow("folded line")
            << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nNOTE:abc\r\n  def\r\nEND:VCARD\r\n") << "NOTE"
            << "abc def";
        // The backslash escapes for comma, semicolon, newline and backslash are undone in the
        // text.
        QTest::newRow("escapes") << QByteArray("BEGIN:VCARD\nNOTE:a\\, b\\; c\\nd\\\\\nEND:VCARD\n") << "NOTE"
                                 << "a, b; c\nd\\";
        // A "=" at the end of a line is a soft break, so the encoded bytes continue on the next
        // line.
        QTest::newRow("quoted-printable with a soft break")
            << QByteArray("BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0=\n"
                          "=E4=B8=89\nEND:VCARD\n")
            << "FN"
            << "张三";
        // A version 2.1 card may name QUOTED-PRINTABLE as a bare parameter without ENCODING=. The
        // bytes are built by percent-encoding the GBK text and turning "%" into "=".
        QTest::newRow("bare 2.1 quoted-printable in GB2312")
            << (QByteArray("BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=GB2312;QUOTED-PRINTABLE:") +
                toGbk(QStringLiteral("王五")).toPercentEncoding().replace('%', '=') + "\nEND:VCARD\n")
            << "FN"
            << "王五";
        // A whole file in GBK, with no charset parameter at all, still decodes correctly.
        QTest::newRow("a whole file in GBK")
            << (QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:") + toGbk(QStringLiteral("赵六")) + "\nEND:VCARD\n")
            << "FN"
            << "赵六";
        // A group prefix such as "item1." is stripped from the property name.
        QTest::newRow("group prefix") << QByteArray("BEGIN:VCARD\nitem1.EMAIL:a@b.cn\nEND:VCARD\n") << "EMAIL"
                                      << "a@b.cn";
    }
    void readsTheFormsPhonesWrite()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, property);
        QFETCH(QString, text);
        QList<VCard> cards;
        QVERIFY_OK(ReadVCards(file, &cards));
        QCOMPARE(cards.size(), 1);
        QVERIFY(cards[0].first(property));
        QCOMPARE(cards[0].first(property)->text(), text);
    }

    // In 2.1, Base64 continuation lines need no indent, and an empty line ends the block. The bare
    // type CELL is returned lowercased as "cell".
    void unindentedBase64BlockOf21()
    {
        const QByteArray b64 = Jpeg.toBase64();
        const QByteArray file = "BEGIN:VCARD\r\nVERSION:2.1\r\nPHOTO;ENCODING=BASE64;JPEG:" + b64.left(60) +
                                "\r\n" + b64.mid(60, 60) + "\r\n" + b64.mid(120) +
                                "\r\n\r\nTEL;CELL:123\r\nEND:VCARD\r\n";
        QList<VCard> cards;
        QVERIFY_OK(ReadVCards(file, &cards));
        QCOMPARE(cards[0].first(QStringLiteral("PHOTO"))->data, Jpeg);
        QCOMPARE(cards[0].first(QStringLiteral("TEL"))->types, QStringList{QStringLiteral("cell")});
    }

    void malformedFileNamesTheLineAndChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error");
        // Line numbers in the messages count from one. An unfinished card is reported at its BEGIN
        // line, 4, and an empty input reports "no vCard" instead of a line.
        QTest::newRow("a line without a colon")
            << QByteArray("BEGIN:VCARD\nFN:a\nEND:VCARD\nBEGIN:VCARD\nFN b\nEND:VCARD\n") << "line 5:";
        QTest::newRow("a card that does not end")
            << QByteArray("BEGIN:VCARD\nFN:a\nEND:VCARD\nBEGIN:VCARD\nFN:b\n") << "line 4:";
        QTest::newRow("text outside a card") << QByteArray("FN:a\n") << "line 1:";
        QTest::newRow("no card at all") << QByteArray("") << "no vCard";
        QTest::newRow("a card inside a card") << QByteArray("BEGIN:VCARD\nBEGIN:VCARD\n") << "line 2:";
    }
    void malformedFileNamesTheLineAndChangesNothing()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        QVERIFY(test::addCard(book(), {{"name", QStringLiteral("老朋友")}}));
        VCardImportResult result;
        // The file's valid first card is not added either, so a malformed file leaves the book
        // exactly as it was.
        const Status s = ImportVCardBytes(book(), file, &result);
        QVERIFY(!s.ok());
        QVERIFY2(s.message().contains(error), qPrintable(s.message()));
        QCOMPARE(test::visibleNames(book()), QStringList{QStringLiteral("老朋友")});
        QCOMPARE(result.added, 0);
    }

    void phoneExportFixture()
    {
        VCardImportResult result;
        QVERIFY_OK(
            ImportVCardFile(book(), test::fixture(QStringLiteral("vcard/phone-export-3.0.vcf")), &result));
        QCOMPARE(result.cards, 2);
        QCOMPARE(result.added, 2);
        QCOMPARE(result.simplified, 1); // a second mobile number, kept in the memo
        QVERIFY(locate(QStringLiteral("张伟")));
        QCOMPARE(value("nickname"), QStringLiteral("阿伟"));
        QCOMPARE(value("Mobil"), QStringLiteral("138 0013 8000"));
        QCOMPARE(value("Otel"), QStringLiteral("010-6552 1234"));
        QCOMPARE(value("HomeTel"), QStringLiteral("010-8888 1234"));
        QCOMPARE(value("Email"), QStringLiteral("zhangwei@example.com"));
        QCOMPARE(value("company"), QStringLiteral("北京星辰科技有限公司"));
        QCOMPARE(value("dept"), QStringLiteral("研发部"));
        QCOMPARE(value("duty"), QStringLiteral("工程师"));
        QCOMPARE(value("street"), QStringLiteral("朝阳区建国路88号"));
        QCOMPARE(value("city"), QStringLiteral("北京"));
        QCOMPARE(value("province"), QStringLiteral("北京市"));
        QCOMPARE(value("postcode"), QStringLiteral("100022"));
        QCOMPARE(value("nation"), QStringLiteral("中国"));
        QCOMPARE(book().FieldByName(QStringLiteral("Birthday")).AsDate(), QDate(1985, 9, 23));
        QCOMPARE(value("chnchar"), QStringLiteral("牛")); // derived by the post, as for any card
        QCOMPARE(value("relate"), QStringLiteral("同学;篮球队"));
        // The second mobile number has no column of its own, so it is appended to the memo as "TEL
        // types: number", with CRLF between memo lines.
        QCOMPARE(value("memo"), QStringLiteral("大学同学\r\n喜欢打篮球\r\nTEL cell,voice: 139 0000 1111"));
        const QString photo = value("photo");
        // The photo gets a file name that begins with the card's name and ends in .jpg, and its
        // bytes are stored in the photo archive under that name.
        QVERIFY(photo.startsWith(QStringLiteral("张伟")) && photo.endsWith(QStringLiteral(".jpg")));
        QByteArray stored;
        QVERIFY(MemberStore::LoadFromZip(PhotoArchiveName(), photo, &stored));
        QCOMPARE(stored, Jpeg);

        QVERIFY(locate(QStringLiteral("李娜")));
        QCOMPARE(value("Mobil"), QStringLiteral("13912345678"));
        QCOMPARE(value("HomeTel"), QStringLiteral("021-12345678"));
        QCOMPARE(value("memo"), QStringLiteral("第一行\r\n第二行"));
    }

    void roundTripKeepsEveryColumnAndSkipsEqualCards()
    {
        // Every column is filled, with commas, semicolons, a backslash and a CRLF in values, so
        // the export's escaping is checked on the way back.
        QVERIFY(test::addCard(book(), {{"name", QStringLiteral("陈静")},
                                       {"nickname", QStringLiteral("静静")},
                                       {"sex", QStringLiteral("女")},
                                       {"relate", QStringLiteral("同事;朋友")},
                                       {"grpname", QStringLiteral("研发,测试;")},
                                       {"Mobil", QStringLiteral("13800000001")},
                                       {"HomeTel", QStringLiteral("010-1")},
                                       {"Otel", QStringLiteral("010-2")},
                                       {"hfax", QStringLiteral("010-3")},
                                       {"ofax", QStringLiteral("010-4")},
                                       {"Email", QStringLiteral("chen@example.cn")},
                                       {"oicq", QStringLiteral("10001")},
                                       {"company", QStringLiteral("星辰, 有限公司")},
                                       {"dept", QStringLiteral("研发;一部")},
                                       {"duty", QStringLiteral("经理")},
                                       {"Birthday", QStringLiteral("1990-10-3")},
                                       {"daytype", QStringLiteral("农历")},
                                       {"MemoDay", QStringLiteral("2015-5-20")},
                                       {"mdaytype", QStringLiteral("阳历")},
                                       {"street", QStringLiteral("海淀区中关村大街1号")},
                                       {"city", QStringLiteral("北京")},
                                       {"office", QStringLiteral("1201室")},
                                       {"ostreet", QStringLiteral("知春路2号")},
                                       {"favor", QStringLiteral("围棋")},
                                       {"LvlNo", QStringLiteral("3")},
                                       {"memo", QStringLiteral("第一行\r\n第二行, 还有\\反斜线")}}));
        // The ";" inside the URL must survive as part of the value rather than being split.
        QVERIFY(test::addCard(
            book(), {{"name", QStringLiteral("Li Lei")}, {"hpage", QStringLiteral("http://x.cn/a;b")}}));
        // The photo is stored in the archive before the card is pointed at it, so the export can
        // read its bytes.
        QVERIFY_OK(MemberStore::SaveToZip(PhotoArchiveName(), QStringLiteral("陈静face.jpg"), Jpeg));
        QVERIFY(locate(QStringLiteral("陈静")));
        QVERIFY_OK(book().Edit());
        QVERIFY_OK(book().FieldByName(QStringLiteral("photo")).Assign(QStringLiteral("陈静face.jpg")));
        QVERIFY_OK(book().Post());
        // Taken after Post, so columns the post derives are part of the snapshot.
        const QMap<QString, QString> chen = cardTexts(book());

        const QByteArray file = ExportVCardBytes(book());
        QVERIFY(file.contains("VERSION:4.0\r\n"));
        QVERIFY(file.contains("PHOTO:data:image/jpeg;base64,"));
        // A birthday marked 农历 gives both a Gregorian BDAY and the lunar extension. MemoDay is
        // marked 阳历, so no lunar anniversary is written.
        QVERIFY(file.contains("BDAY:19901003\r\n"));
        QVERIFY(file.contains("X-TESSARIN-LUNAR-BDAY:1990-08-15\r\n")); // 八月十五 of 1990
        QVERIFY(!file.contains("X-TESSARIN-LUNAR-ANNIVERSARY"));
        for (const QByteArray &line : file.split('\n'))
            QVERIFY2(line.size() <= 76, line.constData()); // folded at 75 octets plus CR

        // Into another user's book the cards come back whole, photo included.
        QTemporaryDir otherFolder;
        Tdm other;
        QVERIFY(test::setUpAddrBook(other, otherFolder.path()));
        // Switching UserDataPath sends the imported photo into the other user's archive, where it
        // is then looked up.
        session().UserDataPath = otherFolder.path() + u'/';
        VCardImportResult result;
        QVERIFY_OK(ImportVCardBytes(other.AddrBook, file, &result));
        QCOMPARE(result.added, 2);
        QCOMPARE(result.simplified, 0);
        QVERIFY(other.AddrBook.Locate(QStringLiteral("name"), QStringLiteral("陈静")));
        // Every column other than userid and workdate comes back equal to the snapshot.
        QCOMPARE(cardTexts(other.AddrBook), chen);
        QByteArray photo;
        QVERIFY(MemberStore::LoadFromZip(PhotoArchiveName(), QStringLiteral("陈静face.jpg"), &photo));
        QCOMPARE(photo, Jpeg);
        QVERIFY(other.AddrBook.Locate(QStringLiteral("name"), QStringLiteral("Li Lei")));
        QCOMPARE(other.AddrBook.FieldByName(QStringLiteral("hpage")).AsString(),
                 QStringLiteral("http://x.cn/a;b"));

        // Equal cards already in the book are skipped.
        session().UserDataPath = m_folder->path() + u'/';
        VCardImportResult again;
        QVERIFY_OK(ImportVCardBytes(book(), file, &again));
        // Re-importing into the original book finds both cards already there, so both are skipped
        // and none added.
        QCOMPARE(again.skipped, 2);
        QCOMPARE(again.added, 0);
    }

    void importIntoAFilteredViewTouchesNoOtherCard()
    {
        QVERIFY(
            test::addCard(book(), {{"name", QStringLiteral("张三")}, {"relate", QStringLiteral("同事")}}));
        // The view is filtered to 同事 cards; the imported cards are still added, and the filter is
        // still on afterwards.
        session().RelateFilter = QStringLiteral("同事");
        book().setFiltered(true);
        VCardImportResult result;
        QVERIFY_OK(
            ImportVCardFile(book(), test::fixture(QStringLiteral("vcard/phone-export-3.0.vcf")), &result));
        QCOMPARE(result.added, 2);
        QCOMPARE(result.skipped, 0);
        QVERIFY(book().Filtered());
        book().setFiltered(false);
        // With the filter off, the book holds the existing card plus the two imported ones, and
        // the existing card is still there.
        QCOMPARE(book().RecordCount(), 3);
        QVERIFY(locate(QStringLiteral("张三")));
    }

    void lunarBirthdayFromAnotherProgram()
    {
        // Only the extension property: the Gregorian day is worked out from the lunar date.
        const QByteArray file =
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:王芳\r\nX-TESSARIN-LUNAR-BDAY:1990-08-15\r\n"
            "END:VCARD\r\n";
        VCardImportResult result;
        QVERIFY_OK(ImportVCardBytes(book(), file, &result));
        QVERIFY(locate(QStringLiteral("王芳")));
        // The lunar 1990-08-15 is turned into 1990-10-03, the same pair the round trip writes, and
        // daytype is set to 农历.
        QCOMPARE(book().FieldByName(QStringLiteral("Birthday")).AsDate(), QDate(1990, 10, 3));
        QCOMPARE(value("daytype"), QStringLiteral("农历"));
    }

    void toolExportsAndImportsAUsersArchive()
    {
        QVERIFY(test::addCard(book(),
                              {{"name", QStringLiteral("周杰")}, {"Mobil", QStringLiteral("13600000000")}}));
        // Both the field definitions and the book are saved, so the separate tool process reading
        // the archive sees the card.
        QVERIFY_OK(m_dm->UAddrFld.SaveTable());
        QVERIFY_OK(book().SaveTable());
        // The tool works on the saved archive file, not on this process's in-memory tables.
        const QString archive = m_dm->UserDB.archivePath();
        const QString vcf = m_folder->path() + QStringLiteral("/out.vcf");
        // Runs the tool with the staged home folder and the vcard command, waits up to 60 s, and
        // returns its exit code. stdout and stderr are joined, so both success and error text can
        // be checked.
        const auto run = [&](const QStringList &args, QString *out) {
            QProcess tool;
            tool.start(test::toolPath(),
                       QStringList{QStringLiteral("--home"), m_staged->path(), QStringLiteral("vcard")} +
                           args + QStringList{QStringLiteral("--password"), QStringLiteral("secret")});
            tool.waitForFinished(60000);
            *out = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
            return tool.exitCode();
        };
        QString out;
        QVERIFY2(run({QStringLiteral("export"), archive, vcf}, &out) == 0, qPrintable(out));
        QCOMPARE(out, QStringLiteral("exported 1 cards\n"));
        QVERIFY(fileBytes(vcf).contains("FN:周杰"));
        QVERIFY2(run({QStringLiteral("import"), archive, vcf}, &out) == 0, qPrintable(out));
        // Importing the file just exported finds the same card already there: skipped 1.
        QCOMPARE(out, QStringLiteral("added 0, merged 0, skipped 1, simplified 0\n"));
        QVERIFY2(run({QStringLiteral("import"), archive,
                      test::fixture(QStringLiteral("vcard/phone-export-3.0.vcf"))},
                     &out) == 0,
                 qPrintable(out));
        // The phone fixture gives the same counts as phoneExportFixture: two added and one
        // simplified.
        QCOMPARE(out, QStringLiteral("added 2, merged 0, skipped 0, simplified 1\n"));

        QFile bad(m_folder->path() + QStringLiteral("/bad.vcf"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("BEGIN:VCARD\r\nFN:x\r\nNOT A PROPERTY\r\nEND:VCARD\r\n");
        bad.close();
        // Recorded before the failing run so the check after it proves the archive file was not
        // rewritten.
        const QString stamp = test::writeStamp(archive);
        QVERIFY2(run({QStringLiteral("import"), archive, bad.fileName()}, &out) == 1, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("line 3:")), qPrintable(out));
        QCOMPARE(test::writeStamp(archive), stamp); // the archive was not written

        // --help exits with 0 and lists the vcard usage line.
        QVERIFY2(run({QStringLiteral("--help")}, &out) == 0, qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("vcard import|export ARCHIVE FILE")));

        // The book as the tool left it: the first card and the phone's two.
        m_dm.reset();
        // A new data module reads the archive as the tool left it: the first card plus the phone's
        // two, with nothing from the failed import.
        Tdm reread;
        QVERIFY(test::setUpAddrBook(reread, m_folder->path()));
        QCOMPARE(reread.AddrBook.RecordCount(), 3);
    }
};

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestAddrVCard)
#include "test_addrvcard.moc"
