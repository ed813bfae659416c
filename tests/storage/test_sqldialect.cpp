// The SQL dialect and the query objects, tested as two tables: the system's statements with
// the rows they give or change, and statements with the errors they raise. Fixtures are
// small tables declared with the data model's fields; rows are checked with plain SQLite
// over the connection, bypassing the dialect.
//
// Dates of the fixtures as day numbers: 38399 = 2005-2-16, 38410 = 2005-2-27,
// 38412 = 2005-3-1, 38418 = 2005-3-7, 38425 = 2005-3-14 (a Monday), 38430 = 2005-3-19,
// 38431 = 2005-3-20, 38442 = 2005-3-31.
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"
#include "storage/SqlDialect.h"

#include "platform/DateValue.h"

#include <QTest>
#include <map>
#include <memory>
#include <sqlite3.h>

using namespace tessarin;

namespace
{

// Builds a text field definition by passing a Latin-1 name and a size to strField. The row "text
// cut to GBK bytes" shows that this size limits the stored text: UserName, declared with 16, keeps
// at most 16 GBK bytes.
FieldDef s(const char *name, int size)
{
    return strField(QString::fromLatin1(name), size);
}
// Builds a definition of any non-text kind by passing a Latin-1 name and the kind to field.
FieldDef f(const char *name, FieldKind kind)
{
    return field(QString::fromLatin1(name), kind);
}
// Short aliases for the kinds the tables below use, so that each table's field list fits in a few
// lines.
constexpr FieldKind Int = FieldKind::Integer, Bool = FieldKind::Boolean, Date = FieldKind::Date,
                    DateTime = FieldKind::DateTime, Auto = FieldKind::AutoInc;

// Declares the task fields. Task passes Auto, so its rows number themselves 1 to 7 in the order
// the fixture lists them. NowTask passes Int, so the reminder pass can copy TaskID values from
// Task into it.
FieldDefs taskFields(FieldKind idKind, bool withRun)
{
    FieldDefs defs{f("TaskID", idKind),       f("TaskType", Int),    f("TaskGrpNames", Int),
                   s("TaskContacters", 300),  f("Icon", Int),        f("TaskDate", Date),
                   s("BegTime", 18),          s("EndTime", 18),      f("priority", Int),
                   s("TimeType", 20),         s("TaskDesc", 1024),   s("finished", 20),
                   f("RmdNeed", Bool),        f("RmdTime", Int),     s("RmdUnit", 8),
                   f("RmdLead", Bool),        s("RmdType", 12),      f("CycNeed", Bool),
                   s("CycNums", 50),          s("CycUnit", 10),      s("CycDayType", 16),
                   f("CycType", Int),         f("RngBegDate", Date), f("RngEndType", Int),
                   f("RngRepeat", Int),       f("RngEndDate", Date), f("PrgRate", Int),
                   f("finishDate", DateTime), s("Status", 16),       f("NextRmdTime", DateTime),
                   f("IsDeleted", Bool),      s("Spot", 30),         f("TaskColor", FieldKind::Int64)};
    // Only Task takes the two run fields, so the two tables' columns differ. Statements that copy
    // from one to the other therefore list their columns.
    if (withRun) defs << f("RunNeed", Bool) << s("RunCommand", 255);
    return defs;
}

// AddrBook and tmpTbl both use these fields; tmpTbl is the copy that the synchronisation row cuts
// by date. userid is AutoInc, so the five AddrBook contacts get userid 1 to 5 in the order listed,
// e.g. 王五 is 3.
FieldDefs addrBookFields()
{
    return {f("userid", Auto),   s("name", 20),      s("nickname", 20),      s("sex", 4),
            s("relate", 50),     s("grpname", 100),  s("company", 60),       s("dept", 30),
            s("duty", 20),       s("email", 60),     s("mobil", 20),         s("HomeTel", 20),
            s("OTel", 20),       s("street", 60),    s("ostreet", 60),       s("Province", 16),
            s("Oprovince", 16),  s("city", 16),      s("Ocity", 16),         s("InfoSrc", 20),
            f("birthday", Date), f("memoday", Date), f("workdate", DateTime)};
}

// MailList takes an Integer size and OldMailList an Int64 one. The migration row copies the Int64
// value 12345678901 into the Integer column and reads it back whole.
FieldDefs mailListFields(FieldKind sizeKind)
{
    return {
        f("AcntID", Int),        f("MailID", Auto),       s("Sender", 50),         s("Title", 100),
        f("MailSize", sizeKind), f("SendTime", DateTime), f("RecvTime", DateTime), f("DeleTime", DateTime),
        s("Priority", 1),        f("HaveAttach", Bool),   f("Deleted", Bool),      f("read", Bool),
        f("reply", Bool),        f("OutMail", Bool),      f("Finished", Bool),     f("Blocked", Bool)};
}

// The old account table has no AcntAlias or LockActive. Migrating accounts therefore leaves
// AcntAlias NULL in MailAcnt, as the expected row shows.
FieldDefs mailAcntFields(bool old)
{
    FieldDefs defs{f("AcntID", Int),  s("AcntName", 80), s("UserName", 30), s("Password", 50),
                   s("HostName", 50), f("Active", Bool), s("dispname", 50)};
    if (!old) defs << s("AcntAlias", 50) << f("LockActive", Bool);
    return defs;
}

// Old hosts keep names up to 16 and new ones up to 50. The migrated name x.cn fits both.
FieldDefs mailHostFields(int hostNameSize)
{
    return {s("HostName", hostNameSize),
            s("UseType", 15),
            s("Pop3Host", 30),
            s("SmtpHost", 30),
            s("HtmlHost", 80),
            s("UserFlag", 80),
            s("PassFlag", 80),
            s("NewFlag", 80),
            s("ToFlag", 80),
            s("TitleFlag", 80),
            s("BodyFlag", 80),
            s("SendFlag", 80),
            s("NextNew", 20),
            s("MainMenu", 20),
            s("Logout", 20),
            s("ProxyID", 2),
            f("SmtpLogin", Bool),
            f("Active", Bool)};
}

// One fixture table. rows are bound cell by cell to the columns named in columns, and each row
// needs one cell per listed column. Fields left out of the list are not given a value, and AutoInc
// keys count up from 1.
struct FixtureTable {
    const char *name;
    FieldDefs fields;
    const char *columns; // the columns the rows below fill
    // A default-constructed QVariant in a row binds as SQL NULL, as the checks reading NULL back
    // show.
    QList<QVariantList> rows;
};

// Builds the fixture afresh on every call. The column lists go into plain SQLite inserts as
// written, without the dialect. That is why key-word columns such as Group, Desc, User and no
// carry their own double quotes there.
QList<FixtureTable> fixtureTables()
{
    // A default QVariant, used for the NULL cells below.
    const QVariant null;
    return {
        {"Users",
         {s("UserName", 16), f("IsDefault", Bool), f("KeepPassword", Bool), s("DatabasePath", 200)},
         "UserName,IsDefault,KeepPassword,DatabasePath",
         // Eve's path is an empty text as an old archive may hold it.
         {{"张三", 1, 0, null}, {"Bob", 1, 0, "/home/bob/abcdefghijkl"}, {"Eve", 0, 0, ""}}},
        {"User", {s("UserName", 16), s("password", 30)}, "UserName,password", {{"超级密码", null}}},
        {"sysdef",
         {s("FldName", 60), f("FldBVol", Bool), s("FldSVal", 255), f("FldIVal", Int),
          f("FldFVol", FieldKind::Float)},
         "FldName,FldBVol,FldIVal",
         {{"ShowTip", 1, null}, {"Days", null, 7}}},
        {"Task",
         taskFields(Auto, true),
         "TaskType,TaskContacters,TaskDate,BegTime,TaskDesc,Status,priority,CycNeed,RngEndDate",
         {{1, "张三", 38425.0, "09:00", "北京会议", "未完成", 1, 0, null},
          {1, null, 38418.0, "08:00", "周会", null, 0, 1, null},
          {2, null, 38412.0, "10:00", "三月计划", "已完成", 2, 0, 38442.0},
          {3, null, 38425.0, "12:00", "备注", null, 0, 0, null},
          {null, null, 38430.0, null, "旧任务", null, null, null, null},
          {1, null, 38399.0, "07:00", "过期例会", null, 0, 1, 38410.0},
          {4, "qavrelo", 38425.0, null, "李四*生日", null, 0, 0, null}}},
        {"NowTask",
         taskFields(Int, false),
         "TaskID,TaskType,BegTime,TaskDate",
         {{1, 1, "09:00", 38425.0}, {2, 1, "08:00", 38418.0}, {3, 2, "10:00", 38412.0}}},
        {"AddrBook",
         addrBookFields(),
         "name,nickname,sex,relate,grpname,company,duty,InfoSrc,email,birthday,memoday",
         {{"张三", "老张", "男", "朋友;同事", "大学,公司", "北京公司", "经理", "名片", null, 25276.0, null},
          {"李四", null, null, "朋友", "大学", null, null, "网络", null, null, 38425.0},
          {"王五", "小王", null, null, null, "上海", "经理", null, null, null, null},
          {"O'Brien", null, null, "同事", null, null, null, null, "ob@example.com", 30000.0, null},
          {"赵六", null, null, "朋友", null, null, null, null, null, null, null}}},
        {"tmpTbl",
         addrBookFields(),
         "name,birthday,memoday,workdate",
         {{"张三", 25276.0, null, 38420.5},
          {"李四", null, 38425.0, 38400.0},
          {"王五", null, null, null},
          {"O'Brien", 30000.0, null, 38410.0}}},
        {"UAddrFld",
         {f("FldNo", Int), s("Name", 16), s("align", 1), s("type", 4), f("len", Int), f("Input", Bool),
          f("Sort", Bool), f("List", Bool), s("Title", 12)},
         "FldNo,Name,align,type,len,Title",
         {{1, "name", "L", "字符", 20, "姓名"}, {2, "birthday", "L", "日期", 10, "生日"}}},
        {"NoteBook",
         {f("Id", Auto), f("Group", Int), f("workdate", Date), f("OldDate", DateTime), f("NewDate", DateTime),
          s("Title", 100), f("body", FieldKind::Memo), f("HaveLink", Bool), f("IsDeleted", Bool)},
         "\"Group\",workdate,Title,NewDate",
         {{1, 38425.0, "Meeting ABC", null}, {1, 38430.0, "日记", 38000.0}, {2, 38425.0, "abc notes", null}}},
        {"MailList",
         mailListFields(Int),
         "AcntID,Title,Deleted,read",
         {{1, "gone", 1, 0}, {1, "kept", null, 1}}},
        {"OldMailList",
         mailListFields(FieldKind::Int64),
         "AcntID,Sender,Title,MailSize,SendTime,RecvTime,Priority,HaveAttach,Deleted,read,reply,OutMail,"
         "Finished,"
         "Blocked",
         {{1, "s@x.cn", "标题", Q_INT64_C(12345678901), 38425.5, 38425.75, "H", 1, 0, 1, 0, 0, 0, 0}}},
        {"MailAcnt", mailAcntFields(false), "AcntID", {}},
        {"OldMailAcnt",
         mailAcntFields(true),
         "AcntID,AcntName,UserName,Password,HostName,Active,dispname",
         {{7, "工作", "me", "pw", "mail.x.cn", 1, "我"}}},
        {"MailHost", mailHostFields(50), "HostName", {}},
        {"OldMailHost",
         mailHostFields(16),
         "HostName,UseType,Pop3Host,SmtpHost,HtmlHost,ProxyID,SmtpLogin,Active",
         {{"x.cn", "pop3", "pop.x.cn", "smtp.x.cn", "www.x.cn", "1", 1, 0}}},
        {"ZipCode",
         {s("Nation", 8), s("Area", 16), s("Province", 16), s("Zone", 8), s("city", 12), s("CityAlias", 8),
          s("TelZip", 10), s("PostZip", 10)},
         "Area,Province,Zone,city,CityAlias,TelZip,PostZip",
         {{"华北", "北京", "海淀", "北京", "京", "010", "100080"},
          {"华北", "河北", "石家庄", "石家庄", "石", "0311", "050000"},
          {"华东", "上海", "浦东", "上海", "沪", "021", "200120"}}},
        // Tables of other modules, for their field names that are SQLite key words.
        {"StkAct",
         {f("GrpNo", Int), f("ActNo", Int), s("ActName", 12), s("SHNo", 18), s("SzNo", 18), s("FundNo", 18),
          s("Desc", 200)},
         "ActNo,ActName,\"Desc\"",
         {{1, "A", "长期"}, {2, "B", "短线"}, {3, "C", null}}},
        {"ArtList",
         {f("Id", Auto), s("Class", 30), s("Name", 50), f("Price", FieldKind::Money), f("Num", Int),
          calcField(QStringLiteral("Value"), FieldKind::Money), s("User", 30), f("Deleted", Bool)},
         "Class,Name,Price,Num,\"User\"",
         {{"家电", "电视", 3000.5, 1, "妈妈"}, {"家具", "沙发", 2000.0, 2, "爸爸"}}},
        {"MailCAB",
         {f("Id", Auto), f("no", Int), s("CabName", 50), f("workdate", Date), f("num", Int)},
         "\"no\",CabName,num",
         {{1, "收件箱", 3}, {2, "垃圾", 0}}},
    };
}

// The query objects of the data module with the tables each may name. Favorite, IoItem,
// SubInfo, AddrFld, LinkNet and MailDocs are bound but not open in the fixture.
const std::map<QString, QStringList> &queryTables()
{
    // Maps each query object to the table names it may read or write. A statement naming any other
    // table fails as unknown, even when the table exists. OrdQry's one entry is TmpQry, another
    // query, whose current result it reads as a table.
    static const std::map<QString, QStringList> queries{
        {QStringLiteral("TmpQry"),
         {"User", "Users", "IoItem", "SubInfo", "Task", "AddrBook", "NoteBook", "Favorite", "UAddrFld",
          "AddrFld", "LinkNet"}},
        {QStringLiteral("TmpQry2"), {"User", "Users", "IoItem", "SubInfo", "Task", "Favorite", "tmpTbl"}},
        {QStringLiteral("OrdQry"), {"TmpQry"}},
        {QStringLiteral("SysQry"), {"sysdef"}},
        {QStringLiteral("TaskQry"), {"Task"}},
        {QStringLiteral("TmpTask"), {"Task"}},
        {QStringLiteral("TaskDayEvent"), {"Task"}},
        {QStringLiteral("TaskWatch"), {"Task", "NowTask"}},
        {QStringLiteral("StkQry"), {"StkAct"}},
        {QStringLiteral("ArtGrp"), {"ArtList"}},
        {QStringLiteral("MailTmp"), {"MailCAB"}},
        {QStringLiteral("MailQry"),
         {"MailList", "OldMailList", "MailDocs", "OldMailHost", "OldMailAcnt", "MailHost", "MailAcnt"}},
    };
    // Built once on first use and shared by every test run, since the map is never changed.
    return queries;
}

// Rows of a plain SQLite select, cells joined by "|", NULL as "NULL", numbers as the
// shortest text that reads back.
QStringList rawRows(sqlite3 *db, const QString &sql)
{
    // Runs a check without the dialect and renders each row as text, so a test can compare a plain
    // QStringList.
    sqlite3_stmt *stmt = nullptr;
    // A statement SQLite cannot prepare comes back as a single row starting with ERROR and
    // SQLite's message. A broken check then shows as a visible mismatch instead of an empty list.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return {QStringLiteral("ERROR ") + QString::fromUtf8(sqlite3_errmsg(db))};
    QStringList rows;
    // Stepping ends on SQLITE_DONE or on an error. Either way the rows read so far are returned.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cells;
        // The column count is asked each pass but does not change within one statement.
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // Each cell is rendered by the type SQLite stored, not by the declared field kind. An
            // integer 4000 prints as 4000, and a real with a time part prints through
            // dayNumberText, e.g. 38425.5.
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL:
                cells << QStringLiteral("NULL");
                break;
            case SQLITE_INTEGER:
                cells << QString::number(sqlite3_column_int64(stmt, i));
                break;
            // A real such as 38425.75 is rendered by dayNumberText, which gives the shortest text
            // that reads back as the same number.
            case SQLITE_FLOAT:
                cells << dayNumberText(sqlite3_column_double(stmt, i));
                break;
            // Text and blobs are read as UTF-8, using the byte count SQLite reports. Multi-byte
            // characters such as 北京会议 therefore come through whole.
            default:
                cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                           sqlite3_column_bytes(stmt, i));
            }
        }
        rows << cells.join(QLatin1Char('|'));
    }
    // Finalised after the loop, whether it stopped at the last row or on an error.
    sqlite3_finalize(stmt);
    return rows;
}

} // namespace

// Tests the dialect through TQuery objects over an in-memory database. QTest calls init before,
// and cleanup after, every test function and every data row. Each row therefore starts from the
// full fixture, and no row sees another row's inserts, updates or deletes.
class TestSqlDialect : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void statements_data();
    void statements();
    void errors_data();
    void errors();
    void queryOverQueryResult();
    void resultFieldsAndReadOnly();
    void quotedValueRoundTrip();
    void execRefreshesDataSets();
    void filterExpressions_data();
    void filterExpressions();

private:
    // Finds a query by name. std::map::at throws for a name missing from queryTables, so a
    // mistyped name in a data row cannot pass silently.
    TQuery &query(const QString &name) { return *m_queries.at(name); }
    // Runs plain SQLite on the same connection the queries use, so a check sees exactly what the
    // dialect stored.
    QStringList raw(const QString &sql) { return rawRows(m_mdb->handle(), sql); }

    // Owns the connection. The data sets and queries below are built over it, so cleanup drops
    // them first.
    std::unique_ptr<MemoryDatabase> m_mdb;
    // One data set per fixture table. They stay open so execRefreshesDataSets can see whether a
    // query's ExecSql reaches them.
    std::map<QString, std::unique_ptr<TDataSet>> m_tables;
    // One TQuery per entry of queryTables, keyed by the query's name.
    std::map<QString, std::unique_ptr<TQuery>> m_queries;
};

// Creates each table through its data set and fills it with parameterised plain inserts. It then
// refreshes the data set, and only after all tables exist does it build the queries.
void TestSqlDialect::init()
{
    m_mdb = std::make_unique<MemoryDatabase>();
    for (const FixtureTable &t : fixtureTables()) {
        const QString name = QString::fromLatin1(t.name);
        auto ds = std::make_unique<TDataSet>(*m_mdb, name);
        ds->FieldDefinitions = t.fields;
        // A table that cannot be created stops the test, with the table's name as the failure
        // message.
        QVERIFY2(ds->CreateDataSet(), t.name);
        const QStringList columns = QString::fromLatin1(t.columns).split(QLatin1Char(','));
        // One ? per listed column. For the four Users columns this gives ?,?,?,?, bound in order
        // to each row's four cells.
        const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','));
        for (const QVariantList &row : t.rows) {
            // The table name goes through quoteName because names such as User are SQLite key
            // words and would not parse bare.
            const Status st = m_mdb->exec(QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
                                              .arg(MemoryDatabase::quoteName(name), t.columns, marks),
                                          row);
            QVERIFY2(st, qPrintable(st.message()));
        }
        // The inserts went around the data set, so it is refreshed to hold them.
        // execRefreshesDataSets relies on Task showing all 7 rows here.
        ds->Refresh();
        m_tables[name] = std::move(ds);
    }
    // Built after every table exists. Each query gets its list of allowed table names.
    for (const auto &[name, tables] : queryTables())
        m_queries[name] = std::make_unique<TQuery>(*m_mdb, name, tables);
}

void TestSqlDialect::cleanup()
{
    // Queries and data sets are dropped before the database they were built over, so none outlives
    // its connection.
    m_queries.clear();
    m_tables.clear();
    m_mdb.reset();
}

// Each row runs one statement on the named query and then compares a plain SQLite check with the
// expected rows. A check naming the query reads its result as a table. A check naming a table
// reads what an insert, update or delete left there.
void TestSqlDialect::statements_data()
{
    QTest::addColumn<QString>("queryName");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("check"); // plain SQLite over the fixture or the query's result
    // Rows in the order the check returns them, with cells joined by | as rawRows renders them. An
    // empty list means the check finds no row.
    QTest::addColumn<QStringList>("expected");

    // Start-up migrations of the mail tables.
    QTest::newRow("migrate mail accounts")
        << "MailQry"
        << "insert into MailAcnt(AcntId,AcntName,UserName,Password,HostName,Active,DispName) (select "
           "AcntId,AcntName,UserName,Password,HostName,Active,DispName from OldMailAcnt)"
        << "SELECT AcntID, AcntName, UserName, Password, HostName, Active, dispname, AcntAlias FROM MailAcnt"
        << QStringList{"7|工作|me|pw|mail.x.cn|1|我|NULL"};
    // Every row runs on a fresh fixture, so this delete is checked on its own, not after the
    // migration above it.
    QTest::newRow("empty old mail accounts") << "MailQry"
                                             << "delete from OldMailAcnt"
                                             << "SELECT count(*) FROM OldMailAcnt" << QStringList{"0"};
    // smtpHost and ProxyId differ in case from the declared SmtpHost and ProxyID. Field names are
    // matched without regard to case.
    QTest::newRow("migrate mail hosts")
        << "MailQry"
        << "insert into MailHost(HostName, UseType,Pop3Host,smtpHost,HtmlHost,ProxyId,SmtpLogin,Active) "
           "(select "
           "HostName, UseType,Pop3Host,smtpHost,HtmlHost,ProxyId,SmtpLogin,Active from OldMailHost)"
        << "SELECT HostName, UseType, Pop3Host, SmtpHost, HtmlHost, ProxyID, SmtpLogin, Active FROM MailHost"
        << QStringList{"x.cn|pop3|pop.x.cn|smtp.x.cn|www.x.cn|1|1|0"};
    QTest::newRow("empty old mail hosts") << "MailQry"
                                          << "delete from OldMailHost"
                                          << "SELECT count(*) FROM OldMailHost" << QStringList{"0"};
    // MailList already holds MailIDs 1 and 2, so the migrated row is MailID 3. Its size
    // 12345678901 stays whole, and DeleTime, never set in the old row, stays NULL.
    QTest::newRow("migrate mail list, field read")
        << "MailQry"
        << "insert into MailList(AcntId,Sender,title,mailsize,sendtime,recvtime,deletime,priority,haveattach,"
           "deleted,read,reply,outmail,finished,blocked) (select "
           "AcntId,Sender,title,mailsize,sendtime,recvtime,"
           "deletime,priority,haveattach,deleted,read,reply,outmail,finished,blocked from OldMailList)"
        << "SELECT MailID, Sender, Title, MailSize, SendTime, RecvTime, DeleTime, HaveAttach, Deleted, read "
           "FROM "
           "MailList WHERE MailID = 3"
        << QStringList{"3|s@x.cn|标题|12345678901|38425.5|38425.75|NULL|1|0|1"};
    QTest::newRow("empty old mail list") << "MailQry"
                                         << "delete from OldMailList"
                                         << "SELECT count(*) FROM OldMailList" << QStringList{"0"};
    // gone has Deleted 1 and kept has Deleted NULL. Under not, a NULL boolean counts as false, so
    // kept is returned. In plain SQL, not NULL is NULL and would drop it.
    QTest::newRow("bare boolean under not, never set is false")
        << "MailQry"
        << "select Title from MailList where not deleted"
        << "SELECT Title FROM MailQry" << QStringList{"kept"};
    // read is used unquoted as a whole condition. Only kept has read set to 1.
    QTest::newRow("key word read as a bare boolean") << "MailQry"
                                                     << "select Title from MailList where read"
                                                     << "SELECT * FROM MailQry" << QStringList{"kept"};

    // Users and passwords; table User is an SQLite key word.
    QTest::newRow("super password row") << "TmpQry"
                                        << "select * from User where username = '超级密码'"
                                        << "SELECT * FROM TmpQry" << QStringList{"超级密码|NULL"};
    QTest::newRow("user by name") << "TmpQry"
                                  << "select * from Users where UserName = 'Bob'"
                                  << "SELECT UserName FROM TmpQry" << QStringList{"Bob"};
    // lower applies to the stored Bob, which then equals bob.
    QTest::newRow("user by lower-case name") << "TmpQry"
                                             << "select * from Users where lower(UserName) = 'bob'"
                                             << "SELECT UserName FROM TmpQry" << QStringList{"Bob"};
    // Only Bob's path changes. 张三's NULL and Eve's empty text were inserted without the dialect,
    // so they read back exactly as stored.
    QTest::newRow("store data folder")
        << "TmpQry"
        << "update Users set DatabasePath = '/data/bob/' where lower(UserName) = 'bob'"
        << "SELECT UserName, DatabasePath FROM Users" << QStringList{"张三|NULL", "Bob|/data/bob/", "Eve|"};
    // The only User row has a NULL password, so the first branch matches it.
    QTest::newRow("sign in without password")
        << "TmpQry"
        << "select * from User where (password is null) or (password = 'pw')"
        << "SELECT UserName FROM TmpQry" << QStringList{"超级密码"};
    // true and false are stored as 1 and 0. The new user is rowid 4, after the three fixture
    // users.
    QTest::newRow("new user, true and false")
        << "TmpQry"
        << "insert into Users(Username,isdefault,keeppassword,databasepath) "
           "values('王小明',true,false,'/data/wxm/')"
        << "SELECT * FROM Users WHERE rowid = 4" << QStringList{"王小明|1|0|/data/wxm/"};
    // An empty text assigned to a text field is stored as NULL, so the row still reads NULL
    // afterwards, not an empty string.
    QTest::newRow("empty password becomes null")
        << "TmpQry"
        << "update User Set Password = '' where password is null"
        << "SELECT UserName, password FROM User" << QStringList{"超级密码|NULL"};
    // The stored password is NULL, so the equality matches no row and the count is 0.
    QTest::newRow("old password check")
        << "TmpQry"
        << "select * from User where (username = '超级密码') and (Password = 'old')"
        << "SELECT count(*) FROM TmpQry" << QStringList{"0"};
    // The update reaches the User table, whose name is an SQLite key word, even though it is
    // written bare.
    QTest::newRow("change password") << "TmpQry"
                                     << "update User Set Password = 'new' where username = '超级密码'"
                                     << "SELECT password FROM User" << QStringList{"new"};
    // user in lower case still names the User table. The count is 0 because the password is NULL.
    QTest::newRow("restore password check") << "TmpQry"
                                            << "select * from user where password = 'entry'"
                                            << "SELECT count(*) FROM TmpQry" << QStringList{"0"};

    // Settings.
    QTest::newRow("read setting") << "SysQry"
                                  << "select * from sysdef where fldname = 'ShowTip'"
                                  << "SELECT FldName, FldBVol FROM SysQry" << QStringList{"ShowTip|1"};
    // A new setting takes rowid 3, after ShowTip and Days. true is stored as 1.
    QTest::newRow("insert bool setting")
        << "SysQry"
        << "insert into sysdef(fldname, fldbvol) values('Chime',true)"
        << "SELECT FldName, FldBVol FROM sysdef WHERE rowid = 3" << QStringList{"Chime|1"};
    QTest::newRow("update bool setting")
        << "SysQry"
        << "update sysdef set fldbvol = false where fldname = 'ShowTip'"
        << "SELECT FldBVol FROM sysdef WHERE FldName = 'ShowTip'" << QStringList{"0"};
    // The insert and update rows below use the same fixture, so each new setting is again rowid 3.
    QTest::newRow("insert int setting")
        << "SysQry"
        << "insert into sysdef(fldname, fldival) values('SyncDays',7)"
        << "SELECT FldName, FldIVal FROM sysdef WHERE rowid = 3" << QStringList{"SyncDays|7"};
    QTest::newRow("update int setting")
        << "SysQry"
        << "update sysdef set fldival = 30 where fldname = 'Days'"
        << "SELECT FldIVal FROM sysdef WHERE FldName = 'Days'" << QStringList{"30"};
    QTest::newRow("insert text setting")
        << "SysQry"
        << "insert into sysdef(fldname, fldsval) values('language','中文(中国)')"
        << "SELECT FldName, FldSVal FROM sysdef WHERE rowid = 3" << QStringList{"language|中文(中国)"};
    // The doubled quote in the literal stores one quote: O'Brien.
    QTest::newRow("update text setting with a quote")
        << "SysQry"
        << "update sysdef set fldsval = 'O''Brien' where fldname = 'Days'"
        << "SELECT FldSVal FROM sysdef WHERE FldName = 'Days'" << QStringList{"O'Brien"};

    // Task records.
    QTest::newRow("clear times of other kinds")
        << "TmpTask"
        << "update Task Set BegTime = '', EndTime = ''  where (TaskType <> 1) and (TaskType Is Not Null)"
        << "SELECT TaskID, BegTime FROM Task"
        << QStringList{"1|09:00", "2|08:00", "3|NULL", "4|NULL", "5|NULL", "6|07:00", "7|NULL"};
    // TaskID 8 follows the seven fixture tasks. The bare 38425 is taken as a day number for the
    // date field TaskDate.
    QTest::newRow("anniversary row")
        << "TmpTask"
        << "insert into Task(TaskContacters,TaskType,TaskDate,TaskDesc) values('qavrelo',4,38425,'张三*生日')"
        << "SELECT TaskID, TaskContacters, TaskType, TaskDate, TaskDesc FROM Task WHERE TaskID = 8"
        << QStringList{"8|qavrelo|4|38425|张三*生日"};
    // Only fixture task 7 has the contacter qavrelo, and it is the only task of type 4. After the
    // delete, the check finds nothing.
    QTest::newRow("remove anniversary rows") << "TmpTask"
                                             << "delete from task where taskcontacters = 'qavrelo'"
                                             << "SELECT TaskID FROM Task WHERE TaskType = 4" << QStringList{};
    // Removes one of the seven tasks by key.
    QTest::newRow("delete task") << "TmpTask"
                                 << "delete from task where TaskId = 2"
                                 << "SELECT count(*) FROM Task WHERE TaskID = 2" << QStringList{"0"};
    QTest::newRow("set status") << "TaskQry"
                                << "update Task set Status = '已完成' where TaskId = 1"
                                << "SELECT Status FROM Task WHERE TaskID = 1" << QStringList{"已完成"};
    // With no where clause, every Task row gets the same time, so DISTINCT returns one value.
    QTest::newRow("reset postponements") << "TaskWatch"
                                         << "update Task Set NextRmdTime = 38425.5"
                                         << "SELECT DISTINCT NextRmdTime FROM Task" << QStringList{"38425.5"};

    // Occurrence candidates: day view of 2005-3-14, F* = (1=1).
    QTest::newRow("day view appointments")
        << "TaskDayEvent"
        << "select * from Task where (TaskType = 1) and ((1=1)) and (((TaskDate <= 38425) and ((RngEndDate "
           "is null) "
           "and ((CycNeed) or (TaskDate >= 38425)) or (RngEndDate >= 38425)))) order by BegTime"
        << "SELECT TaskID FROM TaskDayEvent" << QStringList{"2", "1"};
    // Plans are type 2. Only task 3, dated 2005-3-1 with its range ending 2005-3-31, covers
    // 2005-3-14.
    QTest::newRow("day view plans") << "TaskDayEvent"
                                    << "select * from Task where (TaskType = 2) and ((1=1)) and ((TaskDate "
                                       "<= 38425) and ((RngEndDate is null) "
                                       "or (RngEndDate >= 38425))) order by TaskDate"
                                    << "SELECT TaskID FROM TaskDayEvent" << QStringList{"3"};
    // To-dos are type 3. Task 4 falls on the day itself. Since and binds tighter than or, the
    // CycNeed branch needs a date range only for to-dos dated on other days.
    QTest::newRow("day view to-dos")
        << "TaskDayEvent"
        << "select * from Task where (TaskType = 3) and ((1=1)) and ((TaskDate = 38425) or (CycNeed) and "
           "((TaskDate "
           "<= 38425) and ((RngEndDate is null) or (RngEndDate >= 38425)))) order by TaskDate"
        << "SELECT TaskID FROM TaskDayEvent" << QStringList{"4"};
    // Holidays are type 4. Task 7 is dated on the day and has no range end.
    QTest::newRow("day view holidays") << "TaskDayEvent"
                                       << "select * from Task where (TaskType = 4) and ((1=1)) and "
                                          "((TaskDate <= 38425) and ((RngEndDate is null) "
                                          "or (RngEndDate >= 38425))) order by TaskDate"
                                       << "SELECT TaskID FROM TaskDayEvent" << QStringList{"7"};
    // Untyped task 5 passes on the first branch. Appointments 2 (cyclic) and 1 (on the day) pass,
    // while 6 fails because its range ends at 38410. Types 2, 3 and 4 pass by date. Ordered by
    // type with the NULL type first, then by time, this gives 5, 2, 1, 3, 4, 7. The upper bound is
    // just under 38432, so the whole of 2005-3-20 counts.
    QTest::newRow("week view")
        << "TaskDayEvent"
        << "select * from Task where ((1 = 1)) and ((tasktype is null) or ((TaskType = 1) or (TaskType = 5)) "
           "and "
           "(TaskDate <= 38431.999999988426) and ((RngEndDate is null) and ((CycNeed) or (TaskDate >= "
           "38425)) or "
           "(RngEndDate >= 38425)) or ((TaskType = 2) or (TaskType = 3) or (TaskType = 4)) and (TaskDate <= "
           "38431.999999988426) and ((RngEndDate is null) or (RngEndDate >= 38425))) order by "
           "TaskType,BegTime,TaskDate"
        << "SELECT TaskID FROM TaskDayEvent" << QStringList{"5", "2", "1", "3", "4", "7"};
    // The first conjunct keeps unfinished rows whose type is neither 1 nor 2. Task 5 fails it
    // because TaskType <> 1 is NULL when the type is missing. That leaves to-do 4 and holiday 7.
    QTest::newRow("month view, unfinished other kinds")
        << "TaskDayEvent"
        << "select * from Task where (((Status <> '已完成') or (Status is null)) and ((Tasktype <> 1) and "
           "(TaskType "
           "<> 2))) and ((tasktype is null) or (TaskType = 1)  and (TaskDate <= 38442.999999988426) and "
           "((RngEndDate "
           "is null) and ((CycNeed) or (TaskDate >= 38412)) or (RngEndDate >= 38412)) or ((TaskType = 2) or "
           "(TaskType=3) or (TaskType = 4)) and (TaskDate <= 38442.999999988426) and ((RngEndDate is null) "
           "or "
           "(RngEndDate >= 38412))) order by TaskType,BegTime,TaskDate"
        << "SELECT TaskID FROM TaskDayEvent" << QStringList{"4", "7"};
    // Three rows of the copy have a birthday or memorial day. By name, the Latin O'Brien comes
    // first, then 李四 before 张三 in pinyin.
    QTest::newRow("birthdays of the address book copy")
        << "TmpQry2"
        << "select * from tmptbl where (BirthDay is not Null) or (MemoDay is not null) order by name"
        << "SELECT name FROM TmpQry2" << QStringList{"O'Brien", "李四", "张三"};
    // The same condition with different case for key words and field names returns the same rows.
    QTest::newRow("birthdays, calendar spelling")
        << "TmpQry2"
        << "select * from tmptbl where (birthday is not null) or (memoday is not null) order by name"
        << "SELECT name FROM TmpQry2" << QStringList{"O'Brien", "李四", "张三"};
    // The same three rows again, checked here only by count.
    QTest::newRow("birthdays, day view spelling")
        << "TmpQry2"
        << "select * from tmptbl where (birthday IS NOT NULL) or (MemoDay is not Null) order by name"
        << "SELECT count(*) FROM TmpQry2" << QStringList{"3"};

    // The reminder pass with T as a quoted short date.
    QTest::newRow("reminder candidates into NowTask")
        << "TaskWatch"
        << "insert into "
           "NowTask(Status,NextRmdTime,RmdTime,RmdUnit,RmdNeed,TaskId,TaskType,TaskDate,BegTime,Endtime,"
           "Priority,TaskDesc) (select "
           "Status,NextRmdtime,RmdTime,RmdUnit,RmdNeed,TaskId,TaskType,TaskDate,BegTime,"
           "Endtime,Priority,TaskDesc from Task where (tasktype is null) or (tasktype = 0) or (TaskType = 1) "
           " and "
           "(TaskDate <= '2005-3-14') and (((RngEndDate is null) or (RngEndDate = 0)) and ((CycNeed) or "
           "(TaskDate >= "
           "'2005-3-14')) or (RngEndDate >= '2005-3-14')) or (TaskType > 1) and (TaskDate <= '2005-3-14') "
           "and "
           "((RngEndDate is null) or (RngEndDate = 0) or (RngEndDate >= '2005-3-14')) order by "
           "TaskDate,BegTime)"
        << "SELECT TaskID, TaskDesc FROM NowTask WHERE rowid > 3"
        << QStringList{"3|三月计划", "2|周会", "7|李四*生日", "1|北京会议", "4|备注", "5|旧任务"};
    // NowTask holds only its three fixture rows here, because the reminder row above ran on its
    // own fixture. That row placed its candidates after rowid 3 in date and time order: 3, 2, then
    // 7 with no time, 1 and 4, then untyped 5; task 6 failed its range end. Here, by type then
    // time, the order is 2 at 08:00, 1 at 09:00, then plan 3.
    QTest::newRow("prompt list") << "TaskWatch"
                                 << "select * from NowTask order by TaskType,BegTime,TaskDate"
                                 << "SELECT TaskID FROM TaskWatch" << QStringList{"2", "1", "3"};

    // Contacts of a task.
    QTest::newRow("relations in pinyin order")
        << "TmpQry"
        << "select distinct relate from addrbook order by relate"
        << "SELECT * FROM TmpQry" << QStringList{"NULL", "朋友", "朋友;同事", "同事"};
    // Text is ordered by pinyin rather than by code point: li, wang, zhang, zhao, after the Latin
    // name. The row above orders relations the same way: NULL, then 朋友 and 朋友;同事, then 同事.
    QTest::newRow("names in pinyin order")
        << "TmpQry"
        << "select name from addrbook order by name"
        << "SELECT * FROM TmpQry" << QStringList{"O'Brien", "李四", "王五", "张三", "赵六"};
    // Only exact matches count: 张三's 朋友;同事 is not equal to 朋友.
    QTest::newRow("names of a relation") << "TmpQry"
                                         << "select name from addrbook where relate = '朋友' order by name"
                                         << "SELECT * FROM TmpQry" << QStringList{"李四", "赵六"};

    // Schedule window.
    QTest::newRow("calendar bold marks")
        << "TaskQry"
        << "select * from Task where (((1=1)) and ((tasktype is null) or (TaskType = 1)  and (TaskDate <= "
           "38442.999999988426) and ((RngEndDate is null) and ((CycNeed) or (TaskDate >= 38412)) or "
           "(RngEndDate >= "
           "38412)) or ((TaskType = 2) or (TaskType=3) or (TaskType = 4)) and (TaskDate <= "
           "38442.999999988426) and "
           "((RngEndDate is null) or (RngEndDate >= 38412)))) and (priority > 0) order by "
           "TaskType,BegTime,TaskDate"
        << "SELECT TaskID FROM TaskQry" << QStringList{"1", "3"};
    // Only plan 3 is finished, and it lies inside the March window.
    QTest::newRow("list of finished plans")
        << "TaskQry"
        << "select * from Task where ((Status = '已完成') and (Tasktype = 2)) and ((tasktype is null) or "
           "(TaskType = "
           "1)  and (TaskDate <= 38442.999999988426) and ((RngEndDate is null) and ((CycNeed) or (TaskDate "
           ">= "
           "38412)) or (RngEndDate >= 38412)) or ((TaskType = 2) or (TaskType=3) or (TaskType = 4)) and "
           "(TaskDate "
           "<= 38442.999999988426) and ((RngEndDate is null) or (RngEndDate >= 38412))) order by TaskType, "
           "TaskDate,BegTime, Priority"
        << "SELECT TaskID FROM TaskQry" << QStringList{"3"};

    // Task search.
    QTest::newRow("search with every part") << "TaskQry"
                                            << "select * from Task where ((Taskdesc like '%会议%') or  "
                                               "(Taskdesc like '%北京%')) and ((TaskContacters "
                                               "like '%张三%')) and ( Status = '未完成') and ( TaskType = 1) "
                                               "and ( (TaskDate is null) or (TaskDate >= "
                                               "38411.5)) and ((TaskDate <= 38441.5) and (TaskType <> 2) or "
                                               "(RngEndDate is null) and (TaskType = 2) or "
                                               "(RngEndDate <= 38441.5)) order by TaskDate,BegTime"
                                            << "SELECT TaskID FROM TaskQry" << QStringList{"1"};
    // Tasks dated from 38425 on, or undated. By date and then time: 7 with no time, 1 at 09:00, 4
    // at 12:00, then 5 on 38430.
    QTest::newRow("search from a start date")
        << "TaskQry"
        << "select * from Task where ( (TaskDate is null) or (TaskDate >= 38425)) order by TaskDate,BegTime"
        << "SELECT TaskID FROM TaskQry" << QStringList{"7", "1", "4", "5"};

    // Address book.
    QTest::newRow("remove null nicknames")
        << "TmpQry"
        << "update AddrBook set NickName = '' where NickName is null"
        << "SELECT count(*) FROM AddrBook WHERE nickname = ''" << QStringList{"0"};
    // No contact has a NULL name, so the update changes nothing and the check finds no NULL.
    QTest::newRow("remove null names")
        << "TmpQry"
        << "update addrBook set Name = '' where Name is null"
        << "SELECT count(*) FROM AddrBook WHERE name IS NULL" << QStringList{"0"};
    // The empty sex assigned to NULL rows is stored as NULL again, so 张三's 男 is still the only
    // non-NULL sex.
    QTest::newRow("remove null sexes")
        << "TmpQry"
        << "update AddrBook set Sex = '' where Sex is null"
        << "SELECT userid, sex FROM AddrBook WHERE sex IS NOT NULL" << QStringList{"1|男"};
    // The grouping goes through the dialect, but the check orders with plain SQLite by code point.
    // There 同事 comes before 朋友, the reverse of the pinyin order used above.
    QTest::newRow("relation counts") << "TmpQry"
                                     << "select relate, count(*) as nn from addrbook group by relate"
                                     << "SELECT relate, nn FROM TmpQry ORDER BY relate"
                                     << QStringList{"NULL|1", "同事|1", "朋友|2", "朋友;同事|1"};
    // like '%朋友%' also finds the word inside 朋友;同事. There is no order by, and the rows come back
    // in insert order.
    QTest::newRow("groups of a relation")
        << "TmpQry"
        << "select relate, grpname from AddrBook where relate like '%朋友%'"
        << "SELECT * FROM TmpQry" << QStringList{"朋友;同事|大学,公司", "朋友|大学", "朋友|NULL"};
    // The pattern bri finds O'Brien despite its upper-case B. Fields that are NULL simply fail
    // their like.
    QTest::newRow("keyword search, like ignores ASCII case")
        << "TmpQry"
        << "select * from addrbook where (name like '%bri%') or (company like '%bri%') or (relate like "
           "'%bri%') or "
           "(dept like '%bri%') or (nickname like '%bri%') or (email like '%bri%') or (mobil like '%bri%') "
           "or "
           "(HomeTel like '%bri%') or (OTel like '%bri%') or (street like '%bri%') or (ostreet like '%bri%') "
           "or "
           "(Province like '%bri%') or (Oprovince like '%bri%') or (city like '%bri%') or (Ocity like "
           "'%bri%')"
        << "SELECT name FROM TmpQry" << QStringList{"O'Brien"};
    // Exactly one contact has both the name 张三 and the nickname 老张.
    QTest::newRow("duplicate check")
        << "TmpQry"
        << "select count(*) as nn from addrbook where (name = '张三') and (nickname = '老张')"
        << "SELECT nn FROM TmpQry" << QStringList{"1"};
    // The relations row above in another case spelling: four distinct values, NULL among them.
    QTest::newRow("relations, other spelling") << "TmpQry"
                                               << "select distinct relate from AddrBook order by relate"
                                               << "SELECT count(*) FROM TmpQry" << QStringList{"4"};
    // Two contacts hold the duty 经理, and DISTINCT keeps it once, after NULL.
    QTest::newRow("duties") << "TmpQry"
                            << "select distinct Duty from AddrBook order by duty"
                            << "SELECT * FROM TmpQry" << QStringList{"NULL", "经理"};
    QTest::newRow("sources") << "TmpQry"
                             << "select distinct InfoSrc from AddrBook order by InfoSrc"
                             << "SELECT * FROM TmpQry" << QStringList{"NULL", "名片", "网络"};
    // UAddrFld maps the title 姓名 to field number 1, name.
    QTest::newRow("field by title") << "TmpQry"
                                    << "select * from UAddrFld where Title = '姓名'"
                                    << "SELECT FldNo, Name FROM TmpQry" << QStringList{"1|name"};
    // 张三 (朋友;同事) and 李四 (朋友) pass both patterns. By relation in pinyin, 李四's 朋友 sorts before 张三's
    // 朋友;同事.
    QTest::newRow("batch preview") << "TmpQry"
                                   << "select * from addrbook where (relate like '%朋友%') and (grpname like "
                                      "'%大学%') order by relate,name"
                                   << "SELECT name FROM TmpQry" << QStringList{"李四", "张三"};
    // By relation, then name: NULL with 王五; 朋友 with 李四 before 赵六; 朋友;同事 with 张三; 同事 with O'Brien.
    QTest::newRow("batch preview without condition")
        << "TmpQry"
        << "select * from addrbook order by relate,name"
        << "SELECT name FROM TmpQry" << QStringList{"王五", "李四", "赵六", "张三", "O'Brien"};
    // Field 2 has the title 生日 and the type 日期.
    QTest::newRow("batch field") << "TmpQry"
                                 << "select name, type from UAddrFld where (fldno = 2) and (title = '生日')"
                                 << "SELECT * FROM TmpQry" << QStringList{"birthday|日期"};
    // Both contacts matching the two patterns, 张三 and 李四, are renamed. The check reads names in
    // insert order.
    QTest::newRow("batch modification")
        << "TmpQry"
        << "update addrbook set name='新名' where (relate like '%朋友%') and (grpname like '%大学%')"
        << "SELECT name FROM AddrBook" << QStringList{"新名", "新名", "王五", "O'Brien", "赵六"};
    // The short date text assigned to the date field birthday is stored as its day number.
    QTest::newRow("batch modification of a date")
        << "TmpQry"
        << "update addrbook set birthday ='1980-1-2' where name = '王五'"
        << "SELECT birthday FROM AddrBook WHERE name = '王五'" << QStringList{"29222"};

    // Notebook.
    QTest::newRow("stamp new dates") << "TmpQry"
                                     << "update NoteBook set NewDate = 38425 where NewDate is null"
                                     << "SELECT Id, NewDate FROM NoteBook"
                                     << QStringList{"1|38425", "2|38000", "3|38425"};
    // The distinct days of the three notes, in order: 38425 and 38430.
    QTest::newRow("days with notes") << "TmpQry"
                                     << "select distinct WorkDate from NoteBook order by workdate"
                                     << "SELECT * FROM TmpQry" << QStringList{"38425", "38430"};
    // group is an SQLite key word, used here unquoted as a field. lower lets both Meeting ABC and
    // abc notes match, but only note 1 is in group 1.
    QTest::newRow("note search, field Group") << "TmpQry"
                                              << "select id from NoteBook where (lower(title) like '%abc%') "
                                                 "and (group = 1) and (workdate >= 38425) and "
                                                 "(workdate <= 38430.999)"
                                              << "SELECT * FROM TmpQry" << QStringList{"1"};
    // Group = 1 picks notes 1 and 2, whose days 38425 and 38430 lie between 2005-3-14 and
    // 2005-3-19. In this unparenthesised chain, and joins all four tests.
    QTest::newRow("notes of a group between short dates")
        << "TmpQry"
        << "select Title from NoteBook where Group = 1 and workdate >= '2005-3-14' and workdate <='2005-3-19'"
        << "SELECT * FROM TmpQry" << QStringList{"Meeting ABC", "日记"};

    // Synchronisation: the date limit over a scratch table.
    QTest::newRow("keep recent rows")
        << "TmpQry2"
        << "delete from tmptbl where not ((WorkDate is Null) or (WorkDate > '2005-3-7'))"
        << "SELECT name FROM tmpTbl" << QStringList{"张三", "王五"};

    // The dialect's meanings, one at a time.
    QTest::newRow("short date M/d/yyyy") << "TaskQry"
                                         << "select TaskID from Task where TaskDate = '3/14/2005'"
                                         << "SELECT * FROM TaskQry" << QStringList{"1", "4", "7"};
    // The date text may stand on either side of the comparison with a date field.
    QTest::newRow("short date yyyy-M-d") << "TaskQry"
                                         << "select TaskID from Task where '2005-3-14' = TaskDate"
                                         << "SELECT * FROM TaskQry" << QStringList{"1", "4", "7"};
    // Tasks 1, 4 and 7 are dated 38425, and a bare number compares with the field directly.
    QTest::newRow("day number") << "TaskQry"
                                << "select TaskID from Task where TaskDate = 38425"
                                << "SELECT * FROM TaskQry" << QStringList{"1", "4", "7"};
    // between takes a date text at each end. Tasks 2 (38418) and 3 (38412) fall between 2005-3-1
    // and 2005-3-10; tasks 1, 4 and 7, on 2005-3-14, do not.
    QTest::newRow("date texts between")
        << "TaskQry"
        << "select TaskID from Task where TaskDate between '3/1/2005' and '3/10/2005'"
        << "SELECT * FROM TaskQry" << QStringList{"2", "3"};
    // A date text may carry a time, and 12:00 becomes the fraction .5. '3/14/2005 00:01' lies just
    // past 38425, so type 1 tasks 1 (38425), 2 (38418) and 6 (38399) all pass.
    QTest::newRow("date text with a time")
        << "TaskQry"
        << "update Task set NextRmdTime = '2005-3-14 12:00' where TaskDate < '3/14/2005 00:01' and TaskType "
           "= 1"
        << "SELECT TaskID, NextRmdTime FROM Task WHERE NextRmdTime IS NOT NULL"
        << QStringList{"1|38425.5", "2|38425.5", "6|38425.5"};
    // An empty text assigned to a date field stores NULL.
    QTest::newRow("empty date text clears")
        << "TmpQry"
        << "update NoteBook set workdate = '' where Id = 2"
        << "SELECT workdate FROM NoteBook WHERE Id = 2" << QStringList{"NULL"};
    // CycNeed is 1 for tasks 2 and 6 only.
    QTest::newRow("bare boolean") << "TaskQry"
                                  << "select TaskID from Task where (CycNeed)"
                                  << "SELECT * FROM TaskQry" << QStringList{"2", "6"};
    // Task 5 has CycNeed NULL and passes, because a NULL boolean is false under not.
    QTest::newRow("not bare boolean") << "TaskQry"
                                      << "select TaskID from Task where not CycNeed"
                                      << "SELECT * FROM TaskQry" << QStringList{"1", "3", "4", "5", "7"};
    // Among the type 1 tasks, only task 1 has CycNeed 0. Task 5 has no type.
    QTest::newRow("boolean = false") << "TaskQry"
                                     << "select TaskID from Task where CycNeed = false and TaskType = 1"
                                     << "SELECT * FROM TaskQry" << QStringList{"1"};
    // For text fields, '' and NULL are one value: 张三's NULL path and Eve's stored empty text both
    // match.
    QTest::newRow("empty text = '' holds for null and empty")
        << "TmpQry"
        << "select UserName from Users where DatabasePath = ''"
        << "SELECT * FROM TmpQry" << QStringList{"张三", "Eve"};
    // The same two rows match is null, including Eve's empty text.
    QTest::newRow("empty text is null") << "TmpQry"
                                        << "select UserName from Users where DatabasePath is null"
                                        << "SELECT * FROM TmpQry" << QStringList{"张三", "Eve"};
    // Only Bob has a non-empty path. Eve's empty text counts as NULL and fails <>.
    QTest::newRow("empty text <> ''") << "TmpQry"
                                      << "select UserName from Users where DatabasePath <> ''"
                                      << "SELECT * FROM TmpQry" << QStringList{"Bob"};
    // not (is not null) behaves like is null, empty text included.
    QTest::newRow("empty text is not null")
        << "TmpQry"
        << "select UserName from Users where not (DatabasePath is not null)"
        << "SELECT * FROM TmpQry" << QStringList{"张三", "Eve"};
    // UserName holds 16 GBK bytes. a takes one byte and each Chinese character two, so a plus
    // seven characters is 15 bytes, and the eighth would make 17. The empty path is stored as
    // NULL.
    QTest::newRow("text cut to GBK bytes")
        << "TmpQry"
        << "insert into Users(UserName,IsDefault,KeepPassword,DatabasePath) "
           "values('a一二三四五六七八',true,false,'')"
        << "SELECT UserName, DatabasePath FROM Users WHERE rowid = 4" << QStringList{"a一二三四五六七|NULL"};
    // Copied values are cut to User's sizes. Bob's 22-character path keeps its first 16 characters
    // as UserName. The NULL path and Eve's empty path copy as NULL.
    QTest::newRow("insert select cuts what it copies")
        << "TmpQry"
        << "insert into User(UserName, password) (select DatabasePath, UserName from Users)"
        << "SELECT UserName, password FROM User WHERE rowid > 1"
        << QStringList{"NULL|张三", "/home/bob/abcdef|Bob", "NULL|Eve"};
    // The concatenated value is cut to 16 bytes. 张三 plus six characters is 16 bytes. Bob plus six
    // is 15, and a seventh character would pass 16.
    QTest::newRow("update cuts an expression")
        << "TmpQry"
        << "update Users set UserName = UserName || '一二三四五六七八'"
        << "SELECT UserName FROM Users"
        << QStringList{"张三一二三四五六", "Bob一二三四五六", "Eve一二三四五六"};
    // The two tables declare the same fields in the same order, so select * fills every field. The
    // copied row keeps MailID 2 and its NULL Deleted, next to the fixture's row 1.
    QTest::newRow("insert select of every field")
        << "MailQry"
        << "insert into OldMailList select * from MailList where MailID = 2"
        << "SELECT MailID, Title, Deleted, read FROM OldMailList"
        << QStringList{"1|标题|0|1", "2|kept|NULL|1"};
    // Only task 5, on 2005-3-19, lies after 2005-3-14. Alias d can be used in order by.
    QTest::newRow("qualified names and an alias")
        << "TaskQry"
        << "select t.TaskID, t.TaskDesc as d from Task t where t.TaskDate > '2005-3-14' order by d"
        << "SELECT * FROM TaskQry" << QStringList{"5|旧任务"};
    // The subquery's table is NowTask, which TaskWatch may also name. NowTask's only type 2 row is
    // task 3.
    QTest::newRow("subquery")
        << "TaskWatch"
        << "select TaskDesc from Task where TaskID in (select TaskID from NowTask where TaskType = 2)"
        << "SELECT * FROM TaskWatch" << QStringList{"三月计划"};
    // Desc is both a field name and the sort-direction word. StkAct row 3 has a NULL Desc and
    // fails <> ''. Descending in pinyin, 短线 (duan) comes before 长期 (chang).
    QTest::newRow("field Desc and order by desc")
        << "StkQry"
        << "select ActNo, Desc from StkAct where Desc <> '' order by Desc desc"
        << "SELECT * FROM StkQry" << QStringList{"2|短线", "1|长期"};
    // Class and User are field names here. 2000 times 2 gives 4000 for 爸爸's row.
    QTest::newRow("fields Class and User")
        << "ArtGrp"
        << "select Class, User, Price * Num as Total from ArtList where User = '爸爸'"
        << "SELECT * FROM ArtGrp" << QStringList{"家具|爸爸|4000"};
    // no is a field name used bare. Only cabinet 2 is above 1.
    QTest::newRow("field no") << "MailTmp"
                              << "select no, CabName from MailCAB where no > 1 order by no"
                              << "SELECT * FROM MailTmp" << QStringList{"2|垃圾"};
    // An alias of a text field still sorts in pinyin: li, zhang, zhao.
    QTest::newRow("order by an alias of a text field")
        << "TmpQry"
        << "select name as n from addrbook where relate like '%朋友%' order by n"
        << "SELECT * FROM TmpQry" << QStringList{"李四", "张三", "赵六"};
    // - -1 is 1, and 38425 - 38425 + 1 gives 1 for task 1.
    QTest::newRow("arithmetic") << "TaskQry"
                                << "select TaskID, TaskDate - 38425 + 1 as d from Task where TaskID = - -1"
                                << "SELECT * FROM TaskQry" << QStringList{"1|1"};
}

void TestSqlDialect::statements()
{
    QFETCH(QString, queryName);
    QFETCH(QString, statement);
    QFETCH(QString, check);
    QFETCH(QStringList, expected);
    TQuery &q = query(queryName);
    // The statement's first word decides how it runs: select opens a result set, and anything else
    // runs through ExecSql.
    const bool isSelect = statement.startsWith(QLatin1String("select"), Qt::CaseInsensitive);
    const Status st = isSelect ? q.OpenSql(statement) : q.ExecSql(statement);
    QVERIFY2(st, qPrintable(st.message()));
    // SQL returns the statement as written, not the text it was translated into.
    QCOMPARE(q.SQL(), statement);
    QCOMPARE(raw(check), expected);
}

void TestSqlDialect::errors_data()
{
    QTest::addColumn<QString>("queryName");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("message");

    // Each row's statement must fail with a message containing the given part.
    QTest::newRow("unknown table") << "TmpQry" << true << "select * from Foo"
                                   << "unknown table \"Foo\"";
    // SysQry's list names only sysdef, so Task is unknown to it even though the table exists.
    QTest::newRow("table not bound to the query") << "SysQry" << true << "select * from Task"
                                                  << "unknown table \"Task\"";
    // Favorite is in TmpQry's list, but no fixture creates it.
    QTest::newRow("bound table not open") << "TmpQry" << true << "select * from Favorite"
                                          << "table \"Favorite\" is not open";
    // Tables in a subquery are checked against the list too. TaskQry names Task only, and the
    // delete does not run.
    QTest::newRow("unknown table in a subquery")
        << "TaskQry" << false << "delete from Task where TaskID in (select TaskID from NowTask)"
        << "unknown table \"NowTask\"";
    QTest::newRow("empty condition") << "TaskQry" << true
                                     << "select * from Task where () order by TaskDate,BegTime"
                                     << "syntax error at \")\"";
    // A misspelled first word is refused before the rest is parsed.
    QTest::newRow("no statement") << "TaskQry" << false << "selct * from Task"
                                  << "begins with select";
    // A second statement after the semicolon is refused, and the first delete does not run either.
    QTest::newRow("two statements") << "TaskQry" << false << "delete from Task; delete from Task"
                                    << "syntax error at \"delete\"";
    QTest::newRow("unterminated text") << "TmpQry" << true << "select * from Users where UserName = 'Bob"
                                       << "unterminated text";
    QTest::newRow("stray character") << "TmpQry" << true << "select * from Users where UserName = ?"
                                     << "unexpected character '?'";
    // 2005-2-30 has the form of a short date but names no real day. The message names the field it
    // is compared with.
    QTest::newRow("bad date text") << "TaskQry" << true << "select * from Task where TaskDate >= '2005-2-30'"
                                   << "'2005-2-30' is not a date (field \"TaskDate\")";
    // Each end of between is checked as a date.
    QTest::newRow("bad date in between")
        << "TaskQry" << true << "select * from Task where TaskDate between '2005-1-1' and 'soon'"
        << "'soon' is not a date";
    // d.m.yyyy is not one of the short date forms the statement rows accept.
    QTest::newRow("bad date assigned") << "TaskQry" << false << "update Task set TaskDate = '14.3.2005'"
                                       << "'14.3.2005' is not a date";
    QTest::newRow("unknown field") << "TaskQry" << true << "select nosuch from Task"
                                   << "unknown field \"nosuch\"";
    // For a named column list, the message also names the table.
    QTest::newRow("unknown field assigned") << "TmpQry" << false << "insert into Users(Nobody) values('x')"
                                            << "unknown field \"Nobody\" in table \"Users\"";
    // Value is declared with calcField and cannot be selected.
    QTest::newRow("calculated field") << "ArtGrp" << true << "select Value from ArtList"
                                      << "field \"Value\" is calculated";
    // A function the dialect does not know is refused, even one SQLite itself provides.
    QTest::newRow("unknown function") << "TmpQry" << true << "select sqlite_version() from Users"
                                      << "unknown function \"sqlite_version\"";
    // SQLite refuses the mismatched value count, and its message is passed on inside the status.
    QTest::newRow("SQLite refuses") << "TmpQry" << false << "insert into Users(UserName) values('a','b')"
                                    << "2 values for 1 columns";
    // OpenSql takes only select statements.
    QTest::newRow("open needs a select") << "TaskQry" << true << "delete from Task"
                                         << "opens a select";
}

void TestSqlDialect::errors()
{
    QFETCH(QString, queryName);
    QFETCH(bool, open);
    QFETCH(QString, statement);
    QFETCH(QString, message);
    TQuery &q = query(queryName);
    // Opens a valid select first, so the query is active before the failing statement.
    // Tables.first is a fixture table for every query named in errors_data.
    QVERIFY(q.OpenSql(QStringLiteral("select * from ") + q.Tables.first()));
    // A snapshot of Task, to show that the failing statement changed no rows, including the rows
    // whose statements are deletes.
    const QStringList tasksBefore = raw(QStringLiteral("SELECT * FROM Task"));
    const Status st = open ? q.OpenSql(statement) : q.ExecSql(statement);
    QVERIFY(!st);
    QVERIFY2(st.message().contains(message), qPrintable(st.message()));
    // The message must also quote the statement that failed.
    QVERIFY2(st.message().contains(statement), qPrintable(st.message()));
    QCOMPARE(raw(QStringLiteral("SELECT * FROM Task")), tasksBefore);
    if (open) QVERIFY(!q.Active()); // no rows of an earlier statement pass for this one's
}

void TestSqlDialect::queryOverQueryResult()
{
    TQuery &tmp = query(QStringLiteral("TmpQry"));
    TQuery &ord = query(QStringLiteral("OrdQry"));
    // Four groups: NULL, 朋友 with 2, and 朋友;同事 and 同事 with 1 each.
    QVERIFY(tmp.OpenSql(QStringLiteral("select relate, count(*) as nn from addrbook group by relate")));
    // OrdQry reads TmpQry's current result as if it were a table.
    const Status st = ord.OpenSql(QStringLiteral("select relate,nn from TmpQry order by nn desc"));
    QVERIFY2(st, qPrintable(st.message()));
    QCOMPARE(ord.RecordCount(), 4);
    QCOMPARE(ord.Fields().size(), 2);
    // relate keeps the String kind and size 50 of AddrBook's field. The count nn comes out as
    // Integer.
    QCOMPARE(ord.Fields().at(0).name, QStringLiteral("relate"));
    QCOMPARE(ord.Fields().at(0).kind, FieldKind::String);
    QCOMPARE(ord.Fields().at(0).size, 50);
    QCOMPARE(ord.Fields().at(1).name, QStringLiteral("nn"));
    QCOMPARE(ord.Fields().at(1).kind, FieldKind::Integer);
    // The highest count comes first, so the first row is 朋友 with 2. FieldByName matches NN to nn
    // without regard to case.
    ord.First();
    QCOMPARE(ord.FieldByName(QStringLiteral("relate")).AsString(), QStringLiteral("朋友"));
    QCOMPARE(ord.FieldByName(QStringLiteral("NN")).AsInteger(), 2);

    // A query of the result sees the result as it is now.
    QVERIFY(tmp.OpenSql(
        QStringLiteral("select relate, count(*) as nn from addrbook where relate = '同事' group by relate")));
    // TmpQry now holds one group, so reopening OrdQry gives one row, not the earlier four.
    QVERIFY(ord.OpenSql(QStringLiteral("select relate,nn from TmpQry order by nn desc")));
    QCOMPARE(ord.RecordCount(), 1);
    // OrdQry may name only TmpQry.
    QVERIFY(!ord.OpenSql(QStringLiteral("select * from addrbook")));
}

void TestSqlDialect::resultFieldsAndReadOnly()
{
    TQuery &q = query(QStringLiteral("TaskQry"));
    // Mixes plain fields, a function of a field, constants with aliases, an Int64 field and the
    // same field twice.
    const Status st = q.OpenSql(QStringLiteral(
        "select TaskID, TaskDate, NextRmdTime, CycNeed, TaskDesc, lower(TaskDesc), 'x' as k, 1.5 as r, "
        "TaskColor, TaskDesc from Task where TaskID = 1"));
    QVERIFY2(st, qPrintable(st.message()));
    QStringList names;
    QList<FieldKind> kinds;
    for (const FieldDef &d : q.Fields()) {
        names << d.name;
        kinds << d.kind;
    }
    // Fields keep their declared spelling. An expression without an alias is named by its text,
    // with the field quoted. The second TaskDesc becomes TaskDesc_1.
    QCOMPARE(names, (QStringList{"TaskID", "TaskDate", "NextRmdTime", "CycNeed", "TaskDesc",
                                 "lower(\"TaskDesc\")", "k", "r", "TaskColor", "TaskDesc_1"}));
    // Fields keep their declared kinds. lower and the text constant give String, and 1.5 gives
    // Float.
    QCOMPARE(kinds,
             (QList<FieldKind>{FieldKind::Integer, FieldKind::Date, FieldKind::DateTime, FieldKind::Boolean,
                               FieldKind::String, FieldKind::String, FieldKind::String, FieldKind::Float,
                               FieldKind::Int64, FieldKind::String}));
    QCOMPARE(q.RecordCount(), 1);
    q.First();
    // The stored day number 38425 reads back as the date 2005-3-14.
    QCOMPARE(q.FieldByName(QStringLiteral("TaskDate")).AsDate(), QDate(2005, 3, 14));
    // Column 5 is lower(TaskDesc), and lower leaves Chinese text unchanged.
    QCOMPARE(q.FieldAt(5).AsString(), QStringLiteral("北京会议"));

    // Edit succeeds, but Post of a changed query result fails. Cancel then restores the value that
    // was read.
    QVERIFY(q.Edit());
    q.FieldByName(QStringLiteral("TaskDesc")).setValue(QStringLiteral("changed"));
    QVERIFY(!q.Post());
    q.Cancel();
    QCOMPARE(q.FieldByName(QStringLiteral("TaskDesc")).AsString(), QStringLiteral("北京会议"));
}

void TestSqlDialect::quotedValueRoundTrip()
{
    // The value holds quotes, a closing parenthesis, a statement separator and a comment marker,
    // and ends in a Chinese character.
    const QString value = QStringLiteral("O'Brien'); delete from sysdef; --'张");
    TQuery &sys = query(QStringLiteral("SysQry"));
    // quote turns the value into one text literal, which the update must store whole.
    const Status st = sys.ExecSql(QStringLiteral("update sysdef set fldsval = %1 where fldname = 'Days'")
                                      .arg(MemoryDatabase::quote(value)));
    QVERIFY2(st, qPrintable(st.message()));
    QVERIFY(sys.OpenSql(
        QStringLiteral("select * from sysdef where fldsval = %1").arg(MemoryDatabase::quote(value))));
    // Reading with the same quoted literal finds that one row, and the value comes back unchanged.
    QCOMPARE(sys.RecordCount(), 1);
    sys.First();
    QCOMPARE(sys.FieldByName(QStringLiteral("FldSVal")).AsString(), value);
    // sysdef still has both its rows, so no part of the value ran as a delete.
    QCOMPARE(raw(QStringLiteral("SELECT count(*) FROM sysdef")), QStringList{"2"});
}

void TestSqlDialect::execRefreshesDataSets()
{
    // Task's data set, last refreshed in init with 7 rows.
    TDataSet &task = *m_tables.at(QStringLiteral("Task"));
    QCOMPARE(task.RecordCount(), 7);
    QVERIFY(query(QStringLiteral("TmpTask")).ExecSql(QStringLiteral("delete from task where TaskId = 2")));
    // The delete run through TmpTask shows in the open data set without an explicit Refresh here:
    // 7 rows become 6.
    QCOMPARE(task.RecordCount(), 6);
    QVERIFY(query(QStringLiteral("TmpTask"))
                .ExecSql(QStringLiteral("update Task set Status = '已完成' where TaskId = 1")));
    // The first row is task 1, and it now shows the status set through the query.
    task.First();
    QCOMPARE(task.FieldByName(QStringLiteral("Status")).AsString(), QStringLiteral("已完成"));
}

void TestSqlDialect::filterExpressions_data()
{
    // Each row translates a filter expression over one table's fields and uses the result as the
    // WHERE of a plain select of the key column.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("expected");

    // The group and short-date condition from the statement rows, now as a filter: notes 1 and 2.
    QTest::newRow("group and short dates")
        << "NoteBook"
        << "Id"
        << "Group = 1 and workdate >= '2005-3-14' and workdate <='2005-3-19'" << QStringList{"1", "2"};
    // Either name matches: 张三 is userid 1 and 赵六 is userid 5.
    QTest::newRow("names found by initials") << "AddrBook"
                                             << "userid"
                                             << "(name ='张三') or (name ='赵六')" << QStringList{"1", "5"};
    // MailID 2 has Deleted NULL and counts as not deleted.
    QTest::newRow("not deleted") << "MailList"
                                 << "MailID"
                                 << "not deleted" << QStringList{"2"};
    // '' matches 王五's NULL relation, userid 3. Every other contact has a relation.
    QTest::newRow("empty relation") << "AddrBook"
                                    << "userid"
                                    << "relate = ''" << QStringList{"3"};
    // PostZip is text, so 050000 keeps its leading zero. The rows come back in insert order.
    QTest::newRow("region") << "ZipCode"
                            << "PostZip"
                            << "Area = '华北'" << QStringList{"100080", "050000"};
    // Field names match in any case: province refers to Province.
    QTest::newRow("district") << "ZipCode"
                              << "PostZip"
                              << "province = '北京' and zone ='海淀'" << QStringList{"100080"};
    // Text comparisons bound PostZip between 200100 and 200199, and the other tests narrow the
    // result to Shanghai's code.
    QTest::newRow("query boxes") << "ZipCode"
                                 << "PostZip"
                                 << "CityAlias = '沪' and city like '上%' and PostZip >= '200100' and "
                                    "PostZip <= '200199' and TelZip = '021'"
                                 << QStringList{"200120"};
    QTest::newRow("found notes") << "NoteBook"
                                 << "Id"
                                 << "(id = 1) or (id = 3)" << QStringList{"1", "3"};
}

void TestSqlDialect::filterExpressions()
{
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, expression);
    QFETCH(QStringList, expected);
    const FieldDefs &fields = m_tables.at(table)->Fields();
    QString sql;
    // On success, translateExpression writes the SQLite condition into sql.
    const Status st = SqlDialect::translateExpression(expression, fields, &sql);
    QVERIFY2(st, qPrintable(st.message()));
    // The translated text goes straight into plain SQLite, so it must form a complete condition
    // there on its own.
    QCOMPARE(raw(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(key, table, sql)), expected);

    QString unchanged = QStringLiteral("kept");
    // A trailing and leaves the expression incomplete. Translation then fails and leaves the
    // output string as it was.
    QVERIFY(!SqlDialect::translateExpression(expression + QStringLiteral(" and"), fields, &unchanged));
    QCOMPARE(unchanged, QStringLiteral("kept"));
}

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestSqlDialect)
#include "test_sqldialect.moc"
