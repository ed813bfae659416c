/*
 * Checks the data module's table and query declarations, how it opens, closes and writes tables in
 * a staged folder, and how the language switch moves tables between their own members. It also
 * checks the reference archive the build stages, and the command-line tool that builds, lists and
 * dumps that archive. Most tests build a fresh Tdm on an empty staged folder through placeIn. The
 * reference tests run on the staged archive or call the tool as a separate process, and are
 * skipped when either is absent.
 */
#include "platform/Gbk.h"
#include "platform/Pinyin.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTest>

using namespace tessarin;

namespace
{

// Points every database of the module into a fresh folder.
void placeIn(Tdm &m, const QString &folder)
{
    // The folder path is joined to "dat" and "dat/Tom" with no separator between them, so it must
    // end in one; the dat folder is made first so the user database has a folder to live in.
    m.setProgramFolder(folder);
    QDir().mkpath(folder + QStringLiteral("dat"));
    m.UserDB.DatabaseFile = folder + QStringLiteral("dat/Tom");
    m.UserDB.password = QStringLiteral("tessarinuT");
}

// Names in declared order, for comparing a declaration with an opened table.
QStringList fieldNames(const FieldDefs &defs)
{
    QStringList names;
    for (const FieldDef &d : defs)
        names.append(d.name);
    return names;
}

// The fields of an open table as the table lists them: stored ones first, then calculated.
QStringList openedFieldNames(const FieldDefs &declared)
{
    QStringList stored, calculated;
    for (const FieldDef &d : declared)
        (d.calculated ? calculated : stored).append(d.name);
    return stored + calculated;
}

// Every row's value of one field as text, walked from the first row; the cursor is left at the
// end.
QStringList column(TDataSet &ds, const QString &field)
{
    QStringList values;
    for (ds.First(); !ds.Eof(); ds.Next())
        values.append(ds.FieldByName(field).AsString());
    return values;
}

// The columns the windows and the synchronisation bind by name in every reference layout.
const QStringList kCardColumns{
    "userid",   "name",     "nickname", "sex",          "workdate",  "Birthday", "age",     "chnchar",
    "WestStar", "relate",   "grpname",  "CardSelected", "photo",     "LvlNo",    "HomeTel", "Otel",
    "Email",    "Mobil",    "company",  "memo",         "duty",      "ofax",     "dept",    "opostcode",
    "ostreet",  "InfoSrc",  "favor",    "oicq",         "province",  "city",     "street",  "postcode",
    "nation",   "relation", "hpage",    "specialty",    "icq",       "pager",    "hfax",    "consort",
    "child",    "daytype",  "mdaytype", "MemoDay",      "BankName",  "BankAcnt", "office",  "oProvince",
    "ocity",    "onation",  "opage",    "oBankName",    "oBankAcnt", "TaxNo",    "DayOff"};

// zipcode.csv with each empty CityAlias (the sixth column) given the initials of city (the fifth).
QByteArray withPlaceInitials(const QByteArray &csv)
{
    QList<QByteArray> lines = csv.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QList<QByteArray> fields = lines[i].split(',');
        if (fields.size() < 6 || !fields[5].isEmpty()) continue;
        fields[5] = PinyinInitials(QString::fromUtf8(fields[4])).toUtf8();
        lines[i] = fields.join(',');
    }
    // Joining with the same separator keeps a final line break and leaves every untouched line
    // byte for byte.
    return lines.join('\n');
}

} // namespace

class TestDatamod : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every declared table needs a database, and a member name unless it is one of the four that
    // have none. Once opened on empty files it must have no rows, and its declared fields with the
    // calculated ones moved last. AddrBook and tmpTbl are the only tables allowed to have no
    // fields yet.
    void everyTableOpensEmptyWithItsFields()
    {
        test::StagedFolder folder(false);
        Tdm m;
        placeIn(m, folder.path());
        // These counts fix how many tables and queries the module lists, so adding or dropping one
        // must change them.
        QCOMPARE(m.tables().size(), 55);
        QCOMPARE(m.queries().size(), 28);
        const QSet<QString> withoutMember{"AddrMap", "tmpTbl", "ProfSum", "DealLeft"};
        for (TGnTbl *t : m.tables()) {
            QVERIFY2(t->Database, qPrintable(t->name()));
            QCOMPARE(t->FileName.isEmpty(), withoutMember.contains(t->name()));
            if (t->FieldDefinitions.isEmpty()) { // filled at run time
                QVERIFY2(t == &m.AddrBook || t == &m.tmpTbl, qPrintable(t->name()));
                continue;
            }
            QVERIFY_OK(t->OpenTable());
            QCOMPARE(t->RecordCount(), 0);
            if (t == &m.Task) // tools read the declaration without a module
                QCOMPARE(fieldNames(Tdm::declaredFields(&Tdm::Task)), fieldNames(t->FieldDefinitions));
            QCOMPARE(fieldNames(t->Fields()), openedFieldNames(t->FieldDefinitions));
        }
        // After DataModuleDestroy no table of the module is left open.
        QVERIFY_OK(m.DataModuleDestroy());
        for (TGnTbl *t : m.tables())
            QVERIFY2(!t->Active(), qPrintable(t->name()));
    }

    // Members and fields where a table differs from the one it is modelled on.
    void declaredStructure_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("size");
        // Each row names a table, the member it is stored in, and one field with its kind and, for
        // strings, its size; the kind travels as an int because the data column is int.
        const auto row = [](const char *name, const char *table, const char *member, const char *field,
                            FieldKind kind, int size) {
            QTest::newRow(name) << table << member << field << int(kind) << size;
        };
        row("Users path", "Users", "Users", "DatabasePath", FieldKind::String, 200);
        row("zip codes", "ZipCode", "zipcode", "PostZip", FieldKind::String, 10);
        row("NowTask id is plain", "NowTask", "NowTask", "TaskID", FieldKind::Integer, 0);
        row("NowTask ends at TaskColor", "NowTask", "NowTask", "TaskColor", FieldKind::Int64, 0);
        row("user field list", "UAddrFld", "UAddrFld", "align", FieldKind::String, 1);
        row("user items", "IoItem", "SubInfo", "fullname", FieldKind::String, 256);
        row("new mail accounts", "MailAcnt", "NewMailAcnt", "LockActive", FieldKind::Boolean, 0);
        row("old mail hosts", "OldMailHost", "EMailHost", "HostName", FieldKind::String, 16);
        row("old mail list", "OldMailList", "MailList", "MailSize", FieldKind::Int64, 0);
        row("mail query log", "MailQryLog", "MaiQryLog", "id", FieldKind::AutoInc, 0);
        row("proxies", "Proxy", "Proxys", "ProxyID", FieldKind::AutoInc, 0);
        row("sms bodies share a member", "SmsBody", "SentSms", "MsgTxt", FieldKind::Memo, 0);
        row("address groups share a member", "AddrBookGrp", "AddrGrp", "GrpCond", FieldKind::Memo, 0);
        row("favourite icons", "Favorite", "Favorite", "IconData", FieldKind::Picture, 0);
        row("stock focus", "StkFocus", "StkFocus", "ShareSum", FieldKind::Word, 0);
        row("default string size", "Task", "Task", "TimeType", FieldKind::String, 20);
    }
    void declaredStructure()
    {
        QFETCH(QString, table);
        QFETCH(QString, member);
        QFETCH(QString, field);
        QFETCH(int, kind);
        QFETCH(int, size);
        // The module is built without placeIn: only declarations are read and no file is opened.
        Tdm m;
        TGnTbl *t = m.table(table);
        QVERIFY(t);
        QCOMPARE(t->FileName, member);
        const FieldDefs &defs = t->FieldDefinitions;
        const auto it =
            std::find_if(defs.begin(), defs.end(), [&](const FieldDef &d) { return d.name == field; });
        QVERIFY(it != defs.end());
        QCOMPARE(int(it->kind), kind);
        // Size is compared only for strings; other kinds are checked by kind alone, which is why
        // their size column is 0.
        if (it->kind == FieldKind::String) QCOMPARE(it->size, size);
    }

    // Checks on a fresh module before placeIn: NowTask repeats Task's first 33 field names in
    // order, FixSave ends in a calculated field and ArtList's eighth field is the calculated
    // Value. Three tables carry an index order, AddrMap is already open and tmpTbl is read-only.
    void calculatedFieldsAndOrders()
    {
        Tdm m;
        QCOMPARE(fieldNames(m.NowTask.FieldDefinitions), fieldNames(m.Task.FieldDefinitions).mid(0, 33));
        QVERIFY(m.FixSave.FieldDefinitions.last().calculated);
        QCOMPARE(m.ArtList.FieldDefinitions.at(7).name, QStringLiteral("Value"));
        QVERIFY(m.ArtList.FieldDefinitions.at(7).calculated);
        QCOMPARE(m.AddrFld.IndexFieldNames(), QStringLiteral("FldNo"));
        QCOMPARE(m.Task.IndexFieldNames(), QStringLiteral("TaskID"));
        QCOMPARE(m.MailDocs.IndexFieldNames(), QStringLiteral("RecvTime"));
        QVERIFY2(m.AddrMap.Active(), "the import mapping is open from the start");
        QVERIFY(m.tmpTbl.ReadOnly);
    }

    // TaskWatch lists Task and NowTask as its tables. SysQry lists only sysdef, so a statement on
    // Task fails there even while Task is open, and the same statement on sysdef opens.
    void queriesNameOnlyTheirTables()
    {
        test::StagedFolder folder(false);
        Tdm m;
        placeIn(m, folder.path());
        QCOMPARE(m.TaskWatch.Tables, (QStringList{"Task", "NowTask"}));
        QVERIFY_OK(m.Task.OpenTable());
        QVERIFY_OK(m.sysdef.OpenTable());
        QVERIFY_OK(m.TaskQry.OpenSql("select * from Task"));
        QVERIFY2(!m.SysQry.OpenSql("select * from Task").ok(), "SysQry knows only sysdef");
        QVERIFY_OK(m.SysQry.OpenSql("select * from sysdef"));
    }

    // setLanguageMembers(false) points the tables to their English members and true points them
    // back; IoItem shares SubInfo's member. UAddrFld gets one row per language, each written and
    // closed before the switch, and each member later shows only its own row, so a switch never
    // carries rows across.
    void languageMembersKeepTheirOwnContent()
    {
        test::StagedFolder folder(false);
        Tdm m;
        placeIn(m, folder.path());

        m.setLanguageMembers(false);
        QCOMPARE(m.AddrFld.FileName, QStringLiteral("AddrFlden"));
        QCOMPARE(m.SubInfo.FileName, QStringLiteral("SubInfoEn"));
        QCOMPARE(m.IoItem.FileName, QStringLiteral("SubInfoEn"));
        QVERIFY_OK(m.UAddrFld.OpenTable());
        QVERIFY_OK(m.UAddrFld.Append());
        m.UAddrFld.FieldByName("Title").setValue("Name");
        QVERIFY_OK(m.UAddrFld.Post());
        QVERIFY_OK(m.UAddrFld.CloseTable());

        m.setLanguageMembers(true);
        QCOMPARE(m.UAddrFld.FileName, QStringLiteral("UAddrFld"));
        QVERIFY_OK(m.UAddrFld.OpenTable());
        // The Chinese member starts empty even though the English one was just written.
        QCOMPARE(m.UAddrFld.RecordCount(), 0);
        QVERIFY_OK(m.UAddrFld.Append());
        m.UAddrFld.FieldByName("Title").setValue("姓名");
        QVERIFY_OK(m.UAddrFld.Post());
        QVERIFY_OK(m.UAddrFld.CloseTable());

        m.setLanguageMembers(false);
        QVERIFY_OK(m.UAddrFld.OpenTable());
        QCOMPARE(column(m.UAddrFld, "Title"), QStringList{"Name"});
        QVERIFY_OK(m.UAddrFld.CloseTable());
        m.setLanguageMembers(true);
        QVERIFY_OK(m.UAddrFld.OpenTable());
        QCOMPARE(column(m.UAddrFld, "Title"), QStringList{"姓名"});
    }

    // CloseDb must close the user's tables in exactly the expected order, seen as structureChanged
    // with the table no longer active. It must also release DataSync, and leave Users and ZipCode
    // open until DataModuleDestroy.
    void closeDbClosesInOrder()
    {
        test::StagedFolder folder(false);
        QStringList closed; // outlives the module, whose destruction closes tables too
        Tdm m;
        placeIn(m, folder.path());
        // AddrBook and tmpTbl have no fields until run time, so each gets one here to make it
        // openable.
        m.AddrBook.FieldDefinitions = {strField("name", 20)};
        m.tmpTbl.FieldDefinitions = m.AddrBook.FieldDefinitions;
        const QList<TGnTbl *> expected{&m.tmpTbl,  &m.User,    &m.UAddrFld, &m.AddrFld,  &m.AddrBook,
                                       &m.ComMail, &m.sysdef,  &m.NoteGrp,  &m.NoteBook, &m.Task,
                                       &m.NowTask, &m.LinkNet, &m.MailList};
        for (TGnTbl *t : m.tables()) {
            // Only an emission after which the table is inactive counts as a close, so the opens
            // below add nothing to the list.
            connect(t, &TDataSet::structureChanged, this, [t, &closed] {
                if (!t->Active()) closed.append(t->name());
            });
        }
        for (TGnTbl *t : std::as_const(expected))
            QVERIFY_OK(t->OpenTable());
        QVERIFY_OK(m.Users.OpenTable());
        QVERIFY_OK(m.ZipCode.OpenTable());
        // Any object in DataSync lets the check below see that CloseDb resets it.
        m.DataSync = std::make_unique<QObject>();

        QVERIFY_OK(m.CloseDb());

        QStringList names;
        for (TGnTbl *t : expected)
            names.append(t->name());
        QCOMPARE(closed, names);
        QVERIFY2(!m.DataSync, "the synchronisation object is released");
        QVERIFY2(m.Users.Active() && m.ZipCode.Active(), "CloseDb keeps the installation's tables");
        QVERIFY_OK(m.DataModuleDestroy());
        QVERIFY(!m.Users.Active() && !m.ZipCode.Active());
    }

    // tmpTbl views the stored address book; however it is closed, the cards on disk are
    // the address book's.
    void tmpTblNeverWrites()
    {
        test::StagedFolder folder(false);
        Tdm m;
        placeIn(m, folder.path());
        m.AddrBook.FieldDefinitions = {strField("name", 20)};
        QVERIFY_OK(m.AddrBook.OpenTable());
        QVERIFY_OK(m.AddrBook.Append());
        m.AddrBook.FieldByName("name").setValue("张三");
        QVERIFY_OK(m.AddrBook.Post());
        QVERIFY_OK(m.AddrBook.SaveTable());

        // tmpTbl reads the same member as AddrBook, which was saved with one card first.
        m.tmpTbl.FileName = m.AddrBook.FileName;
        m.tmpTbl.FieldDefinitions = m.AddrBook.FieldDefinitions;
        QVERIFY_OK(m.tmpTbl.OpenTable());
        QCOMPARE(column(m.tmpTbl, "name"), QStringList{"张三"});
        // The row appended to tmpTbl stays in memory only: AddrBook, given 李四 and closed before
        // tmpTbl closes, reads back both of its own cards and not "stale".
        QVERIFY_OK(m.tmpTbl.Append());
        m.tmpTbl.FieldByName("name").setValue("stale");
        QVERIFY_OK(m.tmpTbl.Post());

        QVERIFY_OK(m.AddrBook.Append());
        m.AddrBook.FieldByName("name").setValue("李四");
        QVERIFY_OK(m.AddrBook.Post());
        QVERIFY_OK(m.AddrBook.CloseTable());
        QVERIFY_OK(m.tmpTbl.CloseTable());

        QVERIFY_OK(m.AddrBook.OpenTable());
        QCOMPARE(column(m.AddrBook, "name"), (QStringList{"张三", "李四"}));
    }

    // A change of user: the first module, in its own scope, adds one row to Task and Favorite,
    // calls CloseDb and is destroyed. A second module on the same folder must find each row, which
    // shows CloseDb wrote them.
    void closeDbWritesUserTables()
    {
        test::StagedFolder folder(false);
        {
            Tdm m;
            placeIn(m, folder.path());
            for (TGnTbl *t : {&m.Task, &m.Favorite}) {
                QVERIFY_OK(t->OpenTable());
                QVERIFY_OK(t->Append());
                // Field 1 of each table takes the value 1; any posted row is enough for the count.
                t->FieldAt(1).setValue(1);
                QVERIFY_OK(t->Post());
            }
            QVERIFY_OK(m.CloseDb());
            QVERIFY2(!m.Favorite.Active(), "no table of one user outlives a change of user");
        }
        Tdm m;
        placeIn(m, folder.path());
        for (TGnTbl *t : {&m.Task, &m.Favorite}) {
            QVERIFY_OK(t->OpenTable());
            QCOMPARE(t->RecordCount(), 1);
        }
    }

    // The reference archive the build stages.
    void referenceArchive()
    {
        test::StagedFolder folder;
        // Skipped unless the build placed public.gdb in the staged folder's dat directory.
        if (!QFile::exists(folder.path() + "dat/public.gdb")) QSKIP("no staged reference archive");
        Tdm m;
        m.setProgramFolder(folder.path());
        const QStringList typeWords{"日期", "字符", "图片", "备注", "逻辑", "整数",
                                    "Date", "Text", "Pict", "Memo", "Bool", "Int"};
        // Both language members of AddrFld and SubInfo must meet the same rules. Card columns are
        // matched ignoring case, each type word is one of the listed Chinese or English words, and
        // the last FldNo equals the number of fields.
        for (const bool chinese : {true, false}) {
            m.setLanguageMembers(chinese);
            QVERIFY_OK(m.AddrFld.OpenTable());
            const QStringList names = column(m.AddrFld, "Name");
            QCOMPARE(names.first(), QStringLiteral("userid"));
            for (const QString &c : kCardColumns)
                QVERIFY2(names.contains(c, Qt::CaseInsensitive), qPrintable(c));
            for (const QString &type : column(m.AddrFld, "type"))
                QVERIFY2(typeWords.contains(type), qPrintable(type));
            QCOMPARE(column(m.AddrFld, "FldNo").last().toInt(), names.size());
            QVERIFY_OK(m.AddrFld.CloseTable());

            QVERIFY_OK(m.SubInfo.OpenTable());
            const QStringList ids = column(m.SubInfo, "ID");
            // Each SubInfo row's parent is 0 or the ID of a row in the same member.
            for (const QString &parent : column(m.SubInfo, "PId"))
                QVERIFY2(parent == "0" || ids.contains(parent), qPrintable(parent));
            QVERIFY(m.SubInfo.RecordCount() > 20);
            QVERIFY_OK(m.SubInfo.CloseTable());
        }
        QVERIFY_OK(m.ComTel.OpenTable());
        const QStringList numbers = column(m.ComTel, "TelNo");
        for (const char *n : {"110", "119", "120", "122", "114", "12315", "12121", "12117"})
            QVERIFY2(numbers.contains(n), n);
        QVERIFY_OK(m.ZipCode.OpenTable());
        // Locate moves to the row found, so TelZip is read from that row.
        QVERIFY(m.ZipCode.Locate("PostZip", "100000"));
        QCOMPARE(m.ZipCode.FieldByName("TelZip").AsString(), QStringLiteral("010"));
        QVERIFY_OK(m.Province.OpenTable());
        QVERIFY(m.Province.RecordCount() >= 30);
    }

    // Each source is a small CSV the build must refuse, paired with a part of the message expected
    // on standard error.
    void buildReferenceRefusesBadSources_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("text too long") << "ComTel.csv"
                                       << "No,Usage,TelNo\n1,消费者权益保护投诉举报,12315\n"
                                       << "more than the 18";
        QTest::newRow("unknown column") << "ComTel.csv"
                                        << "No,Purpose\n1,x\n"
                                        << "no field 'Purpose'";
        QTest::newRow("not a number") << "ComTel.csv"
                                      << "No,Usage\none,x\n"
                                      << "ComTel.csv:2";
        QTest::newRow("ids out of order") << "SubInfo.csv"
                                          << "ID,PId,subname\n2,0,收入\n"
                                          << "number the rows";
        QTest::newRow("unknown member") << "Cities.csv"
                                        << "a\n1\n"
                                        << "not a member";
    }
    // An earlier public.gdb holding "previous" is written first. After the refused build the tool
    // must exit with 1 and print the expected message, leave that file's content unchanged and
    // leave no other file in the output folder.
    void buildReferenceRefusesBadSources()
    {
        QFETCH(QString, file);
        QFETCH(QString, content);
        QFETCH(QString, error);
        // The tool runs as its own process, so the test is skipped where its path is unknown.
        if (test::toolPath().isEmpty()) QSKIP("tessarin-tool is not known");
        QTemporaryDir dir;
        QFile f(dir.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
        f.close();
        const QString output = dir.filePath("out/public.gdb");
        QDir().mkpath(dir.filePath("out"));
        QFile old(output);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous");
        old.close();

        QProcess tool;
        tool.start(test::toolPath(), {"build-reference", dir.path(), output});
        // Waits up to 60 seconds; a tool still running then fails the test.
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY2(QString::fromUtf8(tool.readAllStandardError()).contains(error), qPrintable(error));
        QVERIFY2(old.open(QIODevice::ReadOnly) && old.readAll() == "previous",
                 "a failed build keeps the old archive");
        QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files), QStringList{"public.gdb"});
    }

    // Uses the archive under TESSARIN_STAGE_DIR: list must name each of the listed members, and
    // the dump of each of the seven source files' members must print that file byte for byte.
    void toolListsAndDumpsTheReference()
    {
        const QString archive = qEnvironmentVariable("TESSARIN_STAGE_DIR") + "/dat/public.gdb";
        if (test::toolPath().isEmpty() || !QFile::exists(archive)) QSKIP("no staged reference archive");
        QProcess list;
        list.start(test::toolPath(), {"archive", "list", archive});
        QVERIFY(list.waitForFinished(60000));
        QCOMPARE(list.exitCode(), 0);
        const QString members = QString::fromUtf8(list.readAllStandardOutput());
        for (const char *member :
             {"zipcode", "Province", "ComTel", "AddrFld", "AddrFlden", "SubInfo", "SubInfoEn"})
            QVERIFY2(members.contains(member), member);

        // Every member holds exactly the rows of its reviewed source, the places with the
        // pinyin initials of their names where the source leaves them out.
        const QDir sources(test::fixture("../../data/reference"));
        const QStringList files = sources.entryList({"*.csv"}, QDir::Files);
        QCOMPARE(files.size(), 7);
        for (const QString &file : files) {
            QProcess dump;
            // The member name is the file name without its extension, e.g. zipcode.csv dumps the
            // member zipcode.
            dump.start(test::toolPath(), {"archive", "dump", archive, QFileInfo(file).completeBaseName()});
            QVERIFY(dump.waitForFinished(60000));
            QCOMPARE(dump.exitCode(), 0);
            QFile source(sources.filePath(file));
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QByteArray rows = source.readAll();
            // zipcode.csv is compared after withPlaceInitials, because the archive fills the
            // aliases the source leaves empty; the other files must match unchanged.
            QCOMPARE(dump.readAllStandardOutput(), file == "zipcode.csv" ? withPlaceInitials(rows) : rows);
        }
    }
};

QTEST_GUILESS_MAIN(TestDatamod)
#include "test_datamod.moc"
