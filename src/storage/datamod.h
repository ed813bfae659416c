// Tdm, the data module: the one in-memory database, the three archives (`config`, `db`,
// `UserDB`), every table of the system with its archive member, fields and order, and every
// query object with the tables its statements may name. Tables are closed when the module
// is built; code opens them on demand with OpenTable.
//
// The process-wide module is reached through dm(); the start-up creates and installs it and
// destroys it at exit. Tests build modules of their own.
#pragma once

#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"

#include <QList>
#include <memory>

namespace tessarin
{

class Tdm : public QObject
{
    Q_OBJECT
public:
    // Databases carry their relative archive names ("Tessarin", "dat/public", "Default")
    // and the configuration password from keys.ini; setProgramFolder makes the first two
    // absolute. Tables start in the Chinese member names (setLanguageMembers).
    explicit Tdm(QObject *parent = nullptr);
    // DataModuleDestroy: every open table is written back before the module goes.
    ~Tdm() override;

    MemoryDatabase mdb; // declared first: every table below lives in it

    TGnDb config; // the users and every setting
    TGnDb db;     // reference tables shipped with the program
    TGnDb UserDB; // the signed-in user's own archive

    // Configuration archive.
    TGnTbl Users{mdb, QStringLiteral("Users")};
    TGnTbl sysdef{mdb, QStringLiteral("sysdef")};

    // Reference archive.
    TGnTbl ZipCode{mdb, QStringLiteral("ZipCode")};
    TGnTbl Province{mdb, QStringLiteral("Province")};
    TGnTbl AddrFld{mdb, QStringLiteral("AddrFld")};
    TGnTbl ComTel{mdb, QStringLiteral("ComTel")};
    TGnTbl SubInfo{mdb, QStringLiteral("SubInfo")};
    TGnTbl AddrMap{mdb, QStringLiteral("AddrMap")}; // open from the start; never stored
    TGnTbl Stock{mdb, QStringLiteral("Stock")};
    TGnTbl FeeLists{mdb, QStringLiteral("FeeLists")};
    TGnTbl ComMail{mdb, QStringLiteral("ComMail")};

    // The user's archive.
    TGnTbl User{mdb, QStringLiteral("User")};
    TGnTbl Task{mdb, QStringLiteral("Task")};
    TGnTbl NowTask{mdb, QStringLiteral("NowTask")};
    TGnTbl AddrBook{mdb, QStringLiteral("AddrBook")}; // fields come from UAddrFld
    TGnTbl UAddrFld{mdb, QStringLiteral("UAddrFld")};
    TGnTbl NoteBook{mdb, QStringLiteral("NoteBook")};
    TGnTbl NoteGrp{mdb, QStringLiteral("NoteGrp")};
    TGnTbl IoItem{mdb, QStringLiteral("IoItem")};
    TGnTbl LinkNet{mdb, QStringLiteral("LinkNet")};
    // A read-only second view of another table (its users copy AddrBook's member and
    // fields into it): closing it never writes over the member it views.
    TGnTbl tmpTbl{mdb, QStringLiteral("tmpTbl")};

    // Accounts.
    TGnTbl Prof{mdb, QStringLiteral("Prof")};
    TGnTbl FixSave{mdb, QStringLiteral("FixSave")};
    TGnTbl ArtList{mdb, QStringLiteral("ArtList")};
    TGnTbl ProfSum{mdb, QStringLiteral("ProfSum")};
    TGnTbl DealLeft{mdb, QStringLiteral("DealLeft")};

    // Stocks.
    TGnTbl StkTrans{mdb, QStringLiteral("StkTrans")};
    TGnTbl StkCash{mdb, QStringLiteral("StkCash")};
    TGnTbl StkFocus{mdb, QStringLiteral("StkFocus")};
    TGnTbl StkAct{mdb, QStringLiteral("StkAct")};
    TGnTbl StkGrpAct{mdb, QStringLiteral("StkGrpAct")};
    TGnTbl StkGrp{mdb, QStringLiteral("StkGrp")};
    TGnTbl StkStock{mdb, QStringLiteral("StkStock")};
    TGnTbl YearRec{mdb, QStringLiteral("YearRec")};

    // Mail.
    TGnTbl MailAcnt{mdb, QStringLiteral("MailAcnt")};
    TGnTbl OldMailAcnt{mdb, QStringLiteral("OldMailAcnt")};
    TGnTbl MailHost{mdb, QStringLiteral("MailHost")};
    TGnTbl OldMailHost{mdb, QStringLiteral("OldMailHost")};
    TGnTbl MailList{mdb, QStringLiteral("MailList")};
    TGnTbl MailDocs{mdb, QStringLiteral("MailDocs")};
    TGnTbl OldMailList{mdb, QStringLiteral("OldMailList")};
    TGnTbl Proxy{mdb, QStringLiteral("Proxy")};
    TGnTbl BlackList{mdb, QStringLiteral("BlackList")};
    TGnTbl BlackItem{mdb, QStringLiteral("BlackItem")};
    TGnTbl MailLog{mdb, QStringLiteral("MailLog")};
    TGnTbl MailQryLog{mdb, QStringLiteral("MailQryLog")};
    TGnTbl MailCAB{mdb, QStringLiteral("MailCAB")};
    TGnTbl CabCond{mdb, QStringLiteral("CabCond")};

    // Text messages and web favourites.
    TGnTbl SMS{mdb, QStringLiteral("SMS")};
    TGnTbl SentSms{mdb, QStringLiteral("SentSms")};
    TGnTbl SmsBody{mdb, QStringLiteral("SmsBody")};
    TGnTbl Favorite{mdb, QStringLiteral("Favorite")};

    // Declared and never opened.
    TGnTbl TaskGrp{mdb, QStringLiteral("TaskGrp")};
    TGnTbl AddrGrp{mdb, QStringLiteral("AddrGrp")};
    TGnTbl AddrBookGrp{mdb, QStringLiteral("AddrBookGrp")};

    // Query objects of this system.
    TQuery TmpQry{mdb, QStringLiteral("TmpQry"), {}};
    TQuery TmpQry2{mdb, QStringLiteral("TmpQry2"), {}};
    TQuery OrdQry{mdb, QStringLiteral("OrdQry"), {}};
    TQuery SysQry{mdb, QStringLiteral("SysQry"), {}};
    TQuery TaskQry{mdb, QStringLiteral("TaskQry"), {}};
    TQuery TmpTask{mdb, QStringLiteral("TmpTask"), {}};
    TQuery TaskDayPlan{mdb, QStringLiteral("TaskDayPlan"), {}};
    TQuery TaskDayEvent{mdb, QStringLiteral("TaskDayEvent"), {}};
    TQuery TaskWatch{mdb, QStringLiteral("TaskWatch"), {}};
    TQuery MailQry{mdb, QStringLiteral("MailQry"), {}};

    // Query objects of the modules without windows.
    TQuery IoItemQry{mdb, QStringLiteral("IoItemQry"), {}};
    TQuery ProfQry{mdb, QStringLiteral("ProfQry"), {}};
    TQuery ProfQry1{mdb, QStringLiteral("ProfQry1"), {}};
    TQuery ProfGrp{mdb, QStringLiteral("ProfGrp"), {}};
    TQuery ArtGrp{mdb, QStringLiteral("ArtGrp"), {}};
    TQuery FixGrp{mdb, QStringLiteral("FixGrp"), {}};
    TQuery StkQry{mdb, QStringLiteral("StkQry"), {}};
    TQuery StkTmp{mdb, QStringLiteral("StkTmp"), {}};
    TQuery StockQry{mdb, QStringLiteral("StockQry"), {}};
    TQuery SpamQry{mdb, QStringLiteral("SpamQry"), {}};
    TQuery MailTmp{mdb, QStringLiteral("MailTmp"), {}};
    TQuery GetQry{mdb, QStringLiteral("GetQry"), {}};
    TQuery SendingMail{mdb, QStringLiteral("SendingMail"), {}};
    TQuery MailAcntQry{mdb, QStringLiteral("MailAcntQry"), {}};
    TQuery MailSeek{mdb, QStringLiteral("MailSeek"), {}};
    TQuery BlackQry{mdb, QStringLiteral("BlackQry"), {}};
    TQuery tmpqry3{mdb, QStringLiteral("tmpqry3"), {}};
    TQuery tmpSpam{mdb, QStringLiteral("tmpSpam"), {}};

    // The user's synchronisation object; CloseDb releases it. Created at sign-in by the
    // synchronisation module, which lives above storage.
    std::unique_ptr<QObject> DataSync;

    // Points `config` and `db` at the archives of a program folder (with trailing "/").
    void setProgramFolder(const QString &folder);

    // The members of the language-dependent tables: AddrFld "AddrFld"/"AddrFlden",
    // UAddrFld "UAddrFld"/"UAddrFlden", IoItem and SubInfo "SubInfo"/"SubInfoEn". The next
    // load or save of each uses them.
    void setLanguageMembers(bool chinese);

    // Tables are opened on demand; nothing to do.
    void OpenDb() {}
    // Releases DataSync, then closes tmpTbl, User, UAddrFld, AddrFld, AddrBook, ComMail,
    // sysdef, NoteGrp, NoteBook, Task, NowTask, LinkNet in that order, then every other open
    // table of the user's archive, so that no table of one user outlives a change of user.
    // The tables that changed are written first, one archive write per archive. Every table
    // is closed even when a save fails; the first error is returned.
    Status CloseDb();
    // Writes back every open table that CloseDb closes and that changed (one archive write
    // per archive), and closes none: a caller about to close them (a change of user, a new
    // user) saves first, so that edits that cannot be written stay in memory with the error
    // returned. Returns the first error.
    Status SaveDb();
    // CloseDb, then Users, then every table still open (the changed ones written together
    // first). Returns the first error.
    Status DataModuleDestroy();

    // Every table and every query object, in declaration order.
    const QList<TGnTbl *> &tables() const { return m_tables; }
    const QList<TQuery *> &queries() const { return m_queries; }
    // A table by its name in code ("Task"), case-insensitive; null when there is none.
    TGnTbl *table(const QString &name) const;

    // The declared fields of a table (&Tdm::Task), without building a data module: tools
    // use it for scratch tables that must touch no archive.
    static FieldDefs declaredFields(TGnTbl Tdm::*table);

private:
    QList<TGnTbl *> closedByCloseDb();

    QList<TGnTbl *> m_tables;
    QList<TQuery *> m_queries;
};

// The process-wide data module. dm() requires one to be installed.
Tdm &dm();
bool hasDm();
// Installs `module` as the process-wide data module (null removes it); the caller keeps
// ownership.
void setDm(Tdm *module);

} // namespace tessarin
