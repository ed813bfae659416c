/*
 * Builds the data module from two static spec lists: each table's archive, member name, field list
 * and index order, and each query object's table names. Field lists are written as short text
 * declarations that parseField turns into FieldDefs; through and redeclared derive a table's
 * variant from a shared list. The Tdm constructor walks both lists once and binds every member
 * table and query of that instance. CloseDb, SaveDb and DataModuleDestroy then write back the
 * changed tables in one batch before closing them one by one. A single process-wide pointer is
 * managed by setDm and dm().
 */
#include "storage/datamod.h"

#include "storage/Keys.h"
#include "storage/Log.h"

#include <QHash>
#include <QRegularExpression>

namespace tessarin
{

namespace
{

// The installed module, or null; setDm sets it, and a module's destructor clears it only when it
// points at that module.
Tdm *g_dm = nullptr;

// Field lists are written as in the table documentation: "name type" pairs separated by
// ";", the type one of string(N), string, integer, word, int64, autoinc, boolean, date,
// datetime, float, money, memo, picture, optionally followed by "calculated".
FieldDef parseField(const QString &item)
{
    // Groups: 1 the name, 2 the type, 3 an optional size written directly after the type with no
    // blank, 4 an optional "calculated". For example "Name string(16)" gives "Name", "string",
    // "16" and no group 4. Both statics are built on the first call and shared after.
    static const QRegularExpression form(
        QStringLiteral("^(\\w+)\\s+(\\w+)(?:\\((\\d+)\\))?(\\s+calculated)?$"));
    // Keys are lower case and looked up as written, so a type spelled "String" is refused.
    static const QHash<QString, FieldKind> kinds{
        {QStringLiteral("string"), FieldKind::String},   {QStringLiteral("integer"), FieldKind::Integer},
        {QStringLiteral("word"), FieldKind::Word},       {QStringLiteral("int64"), FieldKind::Int64},
        {QStringLiteral("autoinc"), FieldKind::AutoInc}, {QStringLiteral("boolean"), FieldKind::Boolean},
        {QStringLiteral("date"), FieldKind::Date},       {QStringLiteral("datetime"), FieldKind::DateTime},
        {QStringLiteral("float"), FieldKind::Float},     {QStringLiteral("money"), FieldKind::Money},
        {QStringLiteral("memo"), FieldKind::Memo},       {QStringLiteral("picture"), FieldKind::Picture},
    };
    // Items come from a split on ";", so they keep their leading blanks (" Name string(16)");
    // trimming lets the anchored pattern match.
    const auto m = form.match(item.trimmed());
    // The declarations are constants of this file, so a malformed item or unknown type aborts the
    // process at the first call of tableSpecs rather than yielding a table with a wrong field.
    if (!m.hasMatch() || !kinds.contains(m.captured(2)))
        qFatal("bad field declaration: %s", qPrintable(item));
    // An absent size capture converts to 0, and group 4 is captured only when "calculated" is
    // present. For example "Value money calculated" gives {Value, Money, 0, true}.
    FieldDef def{m.captured(1), kinds.value(m.captured(2)), m.captured(3).toInt(), m.hasCaptured(4)};
    // A bare "string" and an explicit "string(0)" both get 20 characters; every other kind keeps 0
    // unless a size is written.
    if (def.kind == FieldKind::String && def.size == 0) def.size = 20;
    return def;
}

FieldDefs fields(const char *text)
{
    FieldDefs defs;
    // Empty parts are skipped, so a trailing ";" or the ";;" left by joined literals adds no
    // field. Field order follows the text.
    for (const QString &item : QString::fromLatin1(text).split(u';', Qt::SkipEmptyParts))
        defs.append(parseField(item));
    return defs;
}

// Matches case-insensitively and returns the first match. An unknown name is fatal, so through and
// redeclared never index out of range.
int indexOf(const FieldDefs &defs, const QString &name)
{
    for (int i = 0; i < defs.size(); ++i)
        if (defs.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    qFatal("no field %s", qPrintable(name));
}

// The fields up to and including `last`.
FieldDefs through(const FieldDefs &defs, const QString &last)
{
    // For example, through(kMailAcnt, "dispname") finds dispname at index 6 and keeps the seven
    // fields AcntID through dispname.
    return defs.mid(0, indexOf(defs, last) + 1);
}

// The same fields with one of them declared anew ("TaskID integer").
FieldDefs redeclared(FieldDefs defs, const char *declaration)
{
    const FieldDef def = parseField(QString::fromLatin1(declaration));
    // The field keeps its position but takes the new declaration whole, including the spelling of
    // its name. UAddrFld therefore gets "align" in place of "Align", and OldMailList gets MailSize
    // as int64 instead of integer.
    defs[indexOf(defs, def.name)] = def;
    return defs;
}

// Lists that more than one table uses.
const char *const kAddrFld = "FldNo integer; Name string(16); Align string(1); type string(4); len integer; "
                             "Input boolean; Sort boolean;"
                             "List boolean; Title string(12)";
const char *const kSubInfo =
    "ID autoinc; PId integer; sub string(20); subname string(50); subdir string(8); IsProj boolean; IsDeal "
    "boolean;"
    "IsBank boolean; IsCash boolean; IsQuan boolean; IsForeign boolean; IsLeaf boolean; CurrTypeID integer;"
    "QuanTypeID integer; clsname string(128); fullname string(256)";
// Task uses the whole list. NowTask uses the fields up to TaskColor, with TaskID redeclared from
// autoinc to integer.
const char *const kTask =
    "TaskID autoinc; TaskType integer; TaskGrpNames integer; TaskContacters string(300); Icon integer;"
    "TaskDate date; BegTime string(18); EndTime string(18); priority integer; TimeType string(20);"
    "TaskDesc string(1024); finished string(20); RmdNeed boolean; RmdTime integer; RmdUnit string(8);"
    "RmdLead boolean; RmdType string(12); CycNeed boolean; CycNums string(50); CycUnit string(10);"
    "CycDayType string(16); CycType integer; RngBegDate date; RngEndType integer; RngRepeat integer;"
    "RngEndDate date; PrgRate integer; finishDate datetime; Status string(16); NextRmdTime datetime;"
    "IsDeleted boolean; Spot string(30); TaskColor int64; RunNeed boolean; RunCommand string(255)";
const char *const kProf =
    "RawIn string(8); profdate date; profcode string(1); profno integer; profrow integer; profstat boolean;"
    "maker string(16); checker string(16); casher string(16); profcs string(50); sub string(50); proj "
    "string(30);"
    "dnum money; cnum money; billtype string(12); billno string(15); auxnum integer; qnum money; fnum money;"
    "resub string(50); Who string(18)";
const char *const kStkAct =
    "GrpNo integer; ActNo integer; ActName string(12); SHNo string(18); SzNo string(18); FundNo string(18);"
    "Desc string(200)";
const char *const kMailAcnt =
    "AcntID integer; AcntName string(80); UserName string(30); Password string(50); HostName string(50);"
    "Active boolean; dispname string(50); AcntAlias string(50); LockActive boolean";
const char *const kMailHost =
    "HostName string(50); UseType string(15); Pop3Host string(30); SmtpHost string(30); HtmlHost string(80);"
    "UserFlag string(80); PassFlag string(80); NewFlag string(80); ToFlag string(80); TitleFlag string(80);"
    "BodyFlag string(80); SendFlag string(80); NextNew string(20); MainMenu string(20); Logout string(20);"
    "ProxyID string(2); SmtpLogin boolean; Active boolean";
// Shared as written by MailList and MailDocs; OldMailList redeclares MailSize.
const char *const kMailList = "AcntID integer; MailID autoinc; Sender string(50); Title string(100); "
                              "MailSize integer; SendTime datetime;"
                              "RecvTime datetime; DeleTime datetime; Priority string(1); HaveAttach boolean; "
                              "Deleted boolean; read boolean;"
                              "reply boolean; OutMail boolean; Finished boolean; Blocked boolean";

// The constructor maps Config to `config`, Reference to `db` and User to `UserDB`.
enum class Db { Config, Reference, User };

struct TableSpec {
    // A pointer to a member, so one static list serves every Tdm instance and declaredFields can
    // search it without one.
    TGnTbl Tdm::*table;
    Db db;
    // Copied into FileName. Member names repeat within the list: IoItem and SubInfo both start as
    // "SubInfo" (in different archives), SentSms and SmsBody share "SentSms", and AddrGrp and
    // AddrBookGrp share "AddrGrp".
    const char *member; // "" when the table has no member of its own
    FieldDefs fields;
    // Passed to setIndexFieldNames; the empty default gives a table no index order.
    const char *order = "";
};

// Built once, on the first call, and then shared by every module and by declaredFields. Any parse
// failure in the declarations fires here. AddrBook and tmpTbl are declared with no fields.
const std::vector<TableSpec> &tableSpecs()
{
    static const std::vector<TableSpec> specs{
        {&Tdm::Users, Db::Config, "Users",
         fields("UserName string(16); IsDefault boolean; KeepPassword boolean; DatabasePath string(200)")},
        {&Tdm::sysdef, Db::Config, "sysdef",
         fields("FldName string(60); FldBVol boolean; FldSVal string(255); FldIVal integer; FldFVol float")},

        {&Tdm::ZipCode, Db::Reference, "zipcode",
         fields("Nation string(8); Area string(16); Province string(16); Zone string(8); city string(12);"
                "CityAlias string(8); TelZip string(10); PostZip string(10)")},
        {&Tdm::Province, Db::Reference, "Province",
         fields("Area string(6); Province string(16); IconIndex integer")},
        {&Tdm::AddrFld, Db::Reference, "AddrFld", fields(kAddrFld), "FldNo"},
        {&Tdm::ComTel, Db::Reference, "ComTel", fields("No integer; Usage string(18); TelNo string(18)")},
        {&Tdm::SubInfo, Db::Reference, "SubInfo", fields(kSubInfo)},
        {&Tdm::AddrMap, Db::Reference, "", fields("No integer; SrcName string(30); TagName string(30)"),
         "No"},
        {&Tdm::Stock, Db::Reference, "Stock",
         fields(
             "code string(6); name string(8); profit money; netprofit money; curfloat money; NetRate money;"
             "real money; NetReal money; RedPlan money; TotalNum money; FloatNum money; PubDate date;"
             "RedDate date; CurDate date; Last money; Open money; close money; High money; Low money;"
             "EndQty money; EndMny money"),
         "code"},
        {&Tdm::FeeLists, Db::Reference, "FeeLists",
         fields("StdName string(10); ActDate date; Type string(12); StampTaxRate money; StdFeeRate money;"
                "CNOFee money; AuxFee money; OtherFee money; MinFee money")},
        {&Tdm::ComMail, Db::Reference, "ComMail",
         fields("id integer; alias string(30); hostname string(50); pop3host string(50); smtphost string(50);"
                "htmlhost string(100); nop1 string(8); nop2 string(8); nop3 string(8); nop4 string(8);"
                "nop5 string(8)")},

        {&Tdm::User, Db::User, "User", fields("UserName string(16); password string(127)")},
        {&Tdm::Task, Db::User, "Task", fields(kTask), "TaskID"},
        {&Tdm::NowTask, Db::User, "NowTask",
         redeclared(through(fields(kTask), QStringLiteral("TaskColor")), "TaskID integer")},
        {&Tdm::AddrBook, Db::User, "AddrBook", {}},
        {&Tdm::UAddrFld, Db::User, "UAddrFld", redeclared(fields(kAddrFld), "align string(1)")},
        {&Tdm::NoteBook, Db::User, "NoteBook",
         fields("Id autoinc; Group integer; workdate date; OldDate datetime; NewDate datetime; Title "
                "string(100);"
                "body memo; HaveLink boolean; IsDeleted boolean")},
        {&Tdm::NoteGrp, Db::User, "NoteGrp", fields("GrpNo integer; GrpName string(12); GrpDesc string(50)")},
        {&Tdm::IoItem, Db::User, "SubInfo", fields(kSubInfo)},
        {&Tdm::LinkNet, Db::User, "LinkNet",
         fields("LinkType string(6); SrcId integer; TagId integer; WorkDate date")},
        {&Tdm::tmpTbl, Db::User, "", {}},

        {&Tdm::Prof, Db::User, "Prof", fields(kProf)},
        {&Tdm::FixSave, Db::User, "FixSave",
         fields("ID autoinc; TranDate date; BankName string(30); OwnerName string(18); currtype string(16);"
                "fixtype string(16); fixdays integer; fixrate money; amount money; endprofit money; taxnum "
                "money;"
                "endamount money; password string(30); tranid string(30); memo string(50); isover boolean;"
                "bankspot string(30); CloseDate date calculated")},
        {&Tdm::ArtList, Db::User, "ArtList",
         fields(
             "Id autoinc; Class string(30); Name string(50); Model string(30); specs string(30); Price money;"
             "Num integer; Value money calculated; CurPrice money; CurValue money calculated;"
             "Vender string(30); Tel string(30); BuyDate date; SureDays string(30); BillNo string(30);"
             "MadeIn string(30); site string(30); Buyer string(30); User string(30); HowGet string(30);"
             "Status string(15); Memo memo; Deleted boolean; workdate datetime")},
        {&Tdm::ProfSum, Db::User, "",
         fields("YearMon string(7); dnum money; cnum money; diff money; diffRate money; SumPercent money")},
        // Never opened; bound to the user's archive only so that a close of it is harmless.
        {&Tdm::DealLeft, Db::User, "", fields(kProf)},

        {&Tdm::StkTrans, Db::User, "StkTrans",
         fields("StdName string(10); TranType string(4); ActNo integer; TranDate date; code string(6);"
                "price money; DVol integer; CVol integer; Fee money; TranDesc string(100); DNum money; CNum "
                "money;"
                "name string(8); AvgPrice money; BaseFeeRate money; IoSum money; IoRate money; IsDeleted "
                "boolean")},
        {&Tdm::StkCash, Db::User, "StkCash",
         fields("ActNo integer; TranDate date; DNum money; CNum money; TranType string(4); TranDesc "
                "string(100)")},
        {&Tdm::StkFocus, Db::User, "StkFocus",
         fields(
             "ActNo integer; code string(6); name string(8); ShareSum word; ShareFloat word; NetValue money;"
             "ValSum money; NetProfit money; TargetPrice money; CurPrice money; Type string(20);"
             "Memo string(200); ProfitRate money; StopPrice money; TargetPrice2 money; TargetPrice3 money;"
             "StopPrice2 money; StopPrice3 money")},
        {&Tdm::StkAct, Db::User, "StkAct", fields(kStkAct)},
        {&Tdm::StkGrpAct, Db::User, "StkGrpAct", fields(kStkAct)},
        {&Tdm::StkGrp, Db::User, "StkGrp", fields("GrpNo integer; GrpName string(18); GrpDesc string(200)")},
        {&Tdm::StkStock, Db::User, "StkStock",
         fields("ActNo integer; Code string(6); Name string(8); Vol integer; UsedFund money; NetVal money;"
                "AvgPrice money; MeanPrice money; TargetPrice money; StopPrice money; CurPrice money;"
                "FloatIO money; FloatPercent money; TargetProfit money; StopLost money; StkRate money;"
                "TargetPrice2 money; TargetPrice3 money; StopPrice2 money; StopPrice3 money")},
        {&Tdm::YearRec, Db::User, "YearRec",
         fields(
             "ActNo integer; yyyy integer; InitNum money; DNum money; cNum money; IoSum money; EndNum money;"
             "IoRate money")},

        {&Tdm::MailAcnt, Db::User, "NewMailAcnt", fields(kMailAcnt)},
        {&Tdm::OldMailAcnt, Db::User, "eMailAcnt", through(fields(kMailAcnt), QStringLiteral("dispname"))},
        {&Tdm::MailHost, Db::User, "NewMailHost", fields(kMailHost)},
        {&Tdm::OldMailHost, Db::User, "EMailHost", redeclared(fields(kMailHost), "HostName string(16)")},
        {&Tdm::MailList, Db::User, "MailLists", fields(kMailList)},
        {&Tdm::MailDocs, Db::User, "MailDocs", fields(kMailList), "RecvTime"},
        {&Tdm::OldMailList, Db::User, "MailList", redeclared(fields(kMailList), "MailSize int64")},
        {&Tdm::Proxy, Db::User, "Proxys",
         fields("ProxyID autoinc; Host string(30); port integer; UserID string(20); password string(30);"
                "ProxyType string(8); Active boolean")},
        {&Tdm::BlackList, Db::User, "BlackList",
         fields("Name string(20); Sender string(30); AddTime datetime; Nums integer; sizeSum int64;"
                "FullBlock boolean; BlockLevel integer")},
        {&Tdm::BlackItem, Db::User, "BlackItem",
         fields("Type string(6); times integer; auto boolean; adddate date; moddate date; Item string(60)")},
        {&Tdm::MailLog, Db::User, "MailLog",
         fields("logtime datetime; logname string(30); logstr string(100)")},
        {&Tdm::MailQryLog, Db::User, "MaiQryLog",
         fields("logtime datetime; logname string(50); logstr string(1024); id autoinc")},
        {&Tdm::MailCAB, Db::User, "MailCAB",
         fields("Id autoinc; no integer; CabName string(50); workdate date; num integer")},
        {&Tdm::CabCond, Db::User, "CabCond",
         fields("id integer; no autoinc; Relate string(20); sender string(256); title string(256);"
                "RecvBox string(256); recvtime string(256); size string(30); priority string(30);"
                "outmail string(20); haveattach string(30); Finished string(20); blocked string(20)"),
         "No"},

        {&Tdm::SMS, Db::User, "SMS",
         fields("Id autoinc; workdate date; grpname1 string(18); grpname2 string(18); grpname3 string(18);"
                "title string(50); MsgTxt memo")},
        {&Tdm::SentSms, Db::User, "SentSms",
         fields("SmsID integer; SrcTel string(18); TagTel string(18); workdate datetime; ByWeb string(18);"
                "Finished boolean; Succeed boolean")},
        {&Tdm::SmsBody, Db::User, "SentSms", fields("Id autoinc; MsgTxt memo")},
        {&Tdm::Favorite, Db::User, "Favorite",
         fields("Id autoinc; GrpName string(30); IsDeleted boolean; FullLink string(250); Title string(50);"
                "ClickCnt integer; IconData picture; AddTime datetime; LastTime datetime; UpdTime datetime;"
                "CheckUpd boolean")},

        {&Tdm::TaskGrp, Db::User, "TaskGrp",
         fields("GrpID integer; Name string(20); Status string(12); BegDate date; EndDate date; RemNeed "
                "boolean")},
        {&Tdm::AddrGrp, Db::User, "AddrGrp", fields("GrpId integer; name string(16)")},
        {&Tdm::AddrBookGrp, Db::User, "AddrGrp",
         fields("GrpId integer; ShortName string(16); FullName string(80); GrpCond memo")},
    };
    return specs;
}

// Pairs a query object with the names its statements may use.
struct QuerySpec {
    TQuery Tdm::*query;
    // Split on blanks by the constructor. Entries are not all tables: OrdQry names the query
    // TmpQry, and tmpSpam's empty text gives an empty list.
    const char *tables; // names separated by blanks
};

const char *const kMailQryTables = "MailList OldMailList MailDocs OldMailHost OldMailAcnt MailHost MailAcnt";
const char *const kProfTables = "Prof FixSave ProfSum DealLeft";
// Shared by StkQry and StkTmp; StockQry lists the same names without Stock.
const char *const kStkTables =
    "StkGrp StkAct StkCash StkFocus StkTrans FeeLists StkStock Stock YearRec StkGrpAct";

const std::vector<QuerySpec> &querySpecs()
{
    static const std::vector<QuerySpec> specs{
        {&Tdm::TmpQry, "User Users IoItem SubInfo Task AddrBook NoteBook Favorite UAddrFld AddrFld LinkNet"},
        {&Tdm::TmpQry2, "User Users IoItem SubInfo Task Favorite tmpTbl"},
        {&Tdm::OrdQry, "TmpQry"},
        {&Tdm::SysQry, "sysdef"},
        {&Tdm::TaskQry, "Task"},
        {&Tdm::TmpTask, "Task"},
        {&Tdm::TaskDayPlan, "Task"},
        {&Tdm::TaskDayEvent, "Task"},
        {&Tdm::TaskWatch, "Task NowTask"},
        {&Tdm::MailQry, kMailQryTables},
        {&Tdm::IoItemQry, "IoItem"},
        {&Tdm::ProfQry, kProfTables},
        {&Tdm::ProfQry1, kProfTables},
        {&Tdm::ProfGrp, "Prof"},
        {&Tdm::ArtGrp, "ArtList"},
        {&Tdm::FixGrp, "FixSave"},
        {&Tdm::StkQry, kStkTables},
        {&Tdm::StkTmp, kStkTables},
        {&Tdm::StockQry, "StkGrp StkAct StkCash StkFocus StkTrans FeeLists StkStock YearRec"},
        {&Tdm::SpamQry, kMailQryTables},
        {&Tdm::MailTmp, "MailAcnt MailHost Proxy BlackList MailList MailDocs MailQryLog MailCAB CabCond"},
        {&Tdm::GetQry, "MailAcnt MailHost Proxy BlackList MailList"},
        {&Tdm::SendingMail, "MailList"},
        {&Tdm::MailAcntQry, "MailAcnt"},
        {&Tdm::MailSeek, "MailList MailDocs"},
        {&Tdm::BlackQry, "BlackItem"},
        {&Tdm::tmpqry3, "User Users IoItem SubInfo Task AddrBook NoteBook Favorite"},
        {&Tdm::tmpSpam, ""},
    };
    return specs;
}

} // namespace

Tdm::Tdm(QObject *parent) : QObject(parent)
{
    // Relative names until setProgramFolder prefixes the first two; UserDB's name is not changed
    // by that call.
    config.DatabaseFile = QStringLiteral("Tessarin");
    db.DatabaseFile = QStringLiteral("dat/public");
    UserDB.DatabaseFile = QStringLiteral("Default");
    config.password = Keys::configPassword();
    // The reference archive uses the configuration password; UserDB gets no password here.
    db.password = config.password;

    // m_tables and m_queries are filled in spec order, which is the order that tables(), queries()
    // and the close loops see.
    for (const TableSpec &decl : tableSpecs()) {
        TGnTbl &t = this->*decl.table;
        // Covers all three Db values, so every table gets a database pointer.
        switch (decl.db) {
        case Db::Config:
            t.Database = &config;
            break;
        case Db::Reference:
            t.Database = &db;
            break;
        case Db::User:
            t.Database = &UserDB;
            break;
        }
        // An empty member gives an empty FileName: AddrMap, tmpTbl, ProfSum and DealLeft.
        t.FileName = QString::fromLatin1(decl.member);
        t.FieldDefinitions = decl.fields;
        t.setIndexFieldNames(QString::fromLatin1(decl.order));
        m_tables.append(&t);
    }
    for (const QuerySpec &decl : querySpecs()) {
        TQuery &q = this->*decl.query;
        // Skipping empty parts turns the empty text of tmpSpam into an empty list rather than one
        // blank name.
        q.Tables = QString::fromLatin1(decl.tables).split(u' ', Qt::SkipEmptyParts);
        m_queries.append(&q);
    }

    // Set after the loop, on top of the spec, so tmpTbl is read-only from construction onwards.
    tmpTbl.ReadOnly = true;
    // AddrMap is built in memory at construction. A failure is only logged, and the module is
    // still constructed.
    logIfFailed(logStorage, AddrMap.CreateDataSet(), QStringLiteral("creating AddrMap"));
}

Tdm::~Tdm()
{
    // Owners call DataModuleDestroy and report its result; here only a trace is left.
    logIfFailed(logStorage, DataModuleDestroy(), QStringLiteral("closing the data module"));
    // Comparing with `this` means that destroying a module that is not installed (a test's own,
    // for example) leaves the installed pointer alone.
    if (g_dm == this) g_dm = nullptr;
}

void Tdm::setProgramFolder(const QString &folder)
{
    // The folder is joined without a separator, so it must end in "/". For example "C:/app/" gives
    // "C:/app/Tessarin" and "C:/app/dat/public".
    config.DatabaseFile = folder + QStringLiteral("Tessarin");
    db.DatabaseFile = folder + QStringLiteral("dat/public");
}

void Tdm::setLanguageMembers(bool chinese)
{
    // Only FileName changes; a table that is already open is neither reloaded nor saved here.
    AddrFld.FileName = chinese ? QStringLiteral("AddrFld") : QStringLiteral("AddrFlden");
    UAddrFld.FileName = chinese ? QStringLiteral("UAddrFld") : QStringLiteral("UAddrFlden");
    IoItem.FileName = chinese ? QStringLiteral("SubInfo") : QStringLiteral("SubInfoEn");
    // Copied from IoItem, so both always carry the same member name, one in the reference archive
    // and one in the user's.
    SubInfo.FileName = IoItem.FileName;
}

// Builds the close order for CloseDb and SaveDb.
QList<TGnTbl *> Tdm::closedByCloseDb()
{
    // tmpTbl may view the AddrBook member: it goes before AddrBook, so the address book in
    // memory is what stays on disk.
    QList<TGnTbl *> tables{&tmpTbl, &User,    &UAddrFld, &AddrFld, &AddrBook, &ComMail,
                           &sysdef, &NoteGrp, &NoteBook, &Task,    &NowTask,  &LinkNet};
    for (TGnTbl *t : std::as_const(m_tables))
        if (t->Database == &UserDB && t->Active() && !tables.contains(t)) tables.append(t);
    return tables;
}

Status Tdm::CloseDb()
{
    // The synchronisation object is released before any table is written or closed.
    DataSync.reset();

    const QList<TGnTbl *> tables = closedByCloseDb();
    // The changed tables of one archive go out in one write; the closes then find them saved.
    // A table whose write failed is tried again, and reported, by its close.
    (void)TGnTbl::SaveChangedTables(tables); // each close below retries and reports a failed write
    // Only the first failure is kept. The loop does not stop at a failure, so every table in the
    // list gets its close.
    Status first;
    for (TGnTbl *t : tables) {
        const Status s = t->CloseTable();
        if (first.ok() && !s.ok()) first = s;
    }
    return first;
}

Status Tdm::SaveDb()
{
    // Only what changed is written, one archive write per archive.
    return TGnTbl::SaveChangedTables(closedByCloseDb());
}

Status Tdm::DataModuleDestroy()
{
    // The user's tables are closed first with their own ordering. What remains open afterwards
    // belongs to the other archives or was left by windows.
    Status first = CloseDb();
    // What the windows left open (reference tables, the mail lists) is written back too.
    QList<TGnTbl *> closing{&Users};
    for (TGnTbl *t : std::as_const(m_tables))
        if (t->Active() && t != &Users) closing.append(t);
    (void)TGnTbl::SaveChangedTables(closing); // as in CloseDb: the closes report what failed
    for (TGnTbl *t : std::as_const(closing)) {
        const Status s = t->CloseTable();
        // While `first` is ok it takes each result, so it changes only at the first failure and
        // keeps that failure afterwards.
        if (first.ok()) first = s;
    }
    return first;
}

// A linear search of the static spec list by member pointer. An unknown pointer gives an empty
// list, as do AddrBook and tmpTbl, which declare no fields.
FieldDefs Tdm::declaredFields(TGnTbl Tdm::*table)
{
    for (const TableSpec &decl : tableSpecs())
        if (decl.table == table) return decl.fields;
    return {};
}

// Compares the table's own name, not its archive member. The first case-insensitive match in
// m_tables order wins.
TGnTbl *Tdm::table(const QString &name) const
{
    for (TGnTbl *t : m_tables)
        if (t->name().compare(name, Qt::CaseInsensitive) == 0) return t;
    return nullptr;
}

// Callers must ensure a module is installed (hasDm tells). The Q_ASSERT_X checks this only in
// builds where Qt assertions are enabled.
Tdm &dm()
{
    Q_ASSERT_X(g_dm, "dm", "no data module installed");
    return *g_dm;
}

bool hasDm()
{
    return g_dm != nullptr;
}

// Only stores the pointer; a module it replaces is neither destroyed nor closed.
void setDm(Tdm *module)
{
    g_dm = module;
}

} // namespace tessarin
