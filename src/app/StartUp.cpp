#include "app/StartUp.h"

#include "app/About.h"
#include "app/LastUser.h"
#include "app/Log.h"
#include "app/UserDb.h"
#include "app/Wiring.h"
#include "platform/Clock.h"
#include "platform/FileOps.h"
#include "platform/InstanceLock.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/Settings.h"
#include "storage/datamod.h"
#include "sync/ComFuncs.h"
#include "ui/Messages.h"
#include "ui/ProgramIcon.h"
#include "ui/QtTranslations.h"
#include "ui/TipOfDay.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>

namespace tessarin
{

namespace
{

const QString kProductTitle = QStringLiteral("黛岚助理");
const QString kMessageCaption = QStringLiteral("黛岚个人助理");
const QString kPasswordRow = QStringLiteral("超级密码");

QString defaultDataFolder()
{
    return appPath() + QStringLiteral("dat/");
}

// Gives a file of an older installation its current name; a file already holding the new
// name is never replaced.
void renameIfPresent(const QString &from, const QString &to)
{
    if (QFileInfo::exists(from)) QFile::rename(from, to);
}

// A data folder other than dat/ that lacks `file` takes dat/'s copy; nothing is replaced.
void copyIfMissing(const QString &file, const QString &folder, const QString &dat)
{
    if (folder != dat && !QFileInfo::exists(folder + file) && QFileInfo::exists(dat + file))
        QFile::copy(dat + file, folder + file);
}

// Weekday copies of one user's archives, after the renames and copies that bring files of
// older installations and of dat/ into the user's folder.
void maintainFilesOf(const QString &name, const QString &folder)
{
    const QString dat = defaultDataFolder();
    KeepDayCopy(name + QStringLiteral(".gdb"), folder, dat);
    if (folder.toLower() != dat.toLower())
        CopyMissingEzm(folder + QStringLiteral("msg/"), appPath() + QStringLiteral("msg/"));

    const QString photo = name + QStringLiteral("Photo.gdb");
    renameIfPresent(folder + name + QStringLiteral("照片.gdb"), folder + photo);
    renameIfPresent(dat + name + QStringLiteral("照片.gdb"), dat + photo);
    copyIfMissing(photo, folder, dat);
    KeepDayCopy(photo, folder, dat);

    for (int i = 1;; ++i) {
        const QString note = name + QStringLiteral("Note%1.gdb").arg(i);
        const QString old = name + QStringLiteral("笔记%1.gdb").arg(i);
        renameIfPresent(folder + old, folder + note);
        renameIfPresent(dat + old, dat + note);
        copyIfMissing(note, folder, dat);
        if (!QFileInfo::exists(folder + note)) break;
        KeepDayCopy(note, folder, dat);
    }
}

// Moves the rows of an old table into its new one. Both are written only when the new
// table then holds exactly the rows of the two, so a statement that failed half-way (an
// old table stored without a column) leaves both members as they were. The first error.
Status migrate(TQuery &query, TGnTbl &newer, TGnTbl &older, const QString &insert, const QString &remove)
{
    if (Status s = newer.OpenTable(); !s) return s;
    const int newCount = newer.RecordCount();
    Status status = older.OpenTable();
    const int oldCount = status ? older.RecordCount() : 0;
    if (oldCount > 0) {
        status = query.ExecSql(insert);
        if (status && newer.RecordCount() == newCount + oldCount) {
            status = newer.SaveTable();
            if (status) status = query.ExecSql(remove);
            if (status) status = older.SaveTable();
        } else {
            // What the statement added must not reach the archive with a later save.
            newer.Close();
            const Status reread = newer.OpenTable();
            if (status)
                status = Status::error(QStringLiteral("the rows of %1 did not all arrive in %2")
                                           .arg(older.name(), newer.name()));
            logIfFailed(logApp, reread, QStringLiteral("reading %1 again").arg(newer.name()));
        }
    }
    const Status closed = older.CloseTable();
    return status ? closed : status;
}

} // namespace

StartUp::StartUp(const QStringList &arguments) : m_arguments(arguments) {}

StartUp::~StartUp()
{
    logIfFailed(logApp, shutDown(), QStringLiteral("closing the data module"));
}

int StartUp::run()
{
    if (!takeInstanceLock()) {
        if (m_failed || !InstanceLock::holderIsClosing()) return m_failed ? 1 : 0;
        chooseLanguage();
        reportError(GetLangStr(QStringLiteral("StillClosing")));
        return 1;
    }
    QApplication::setWindowIcon(ProgramIcon({}, QStringLiteral("tessarin")));
    if (!start()) {
        // What was open is only what start-up itself read: nobody edited anything yet.
        logIfFailed(logApp, shutDown(), QStringLiteral("closing the data module"));
        return m_failed ? 1 : 0;
    }
    // Exit may have been chosen while start-up still ran: a quit asked for before the
    // message loop runs is lost, and the loop would then never end.
    const bool exited = hooks.mainWindowExited && hooks.mainWindowExited();
    const int code = exited ? 0 : QApplication::exec();
    const Status closed = shutDown();
    if (!closed) {
        reportError(closed.message());
        return 1;
    }
    return code;
}

bool StartUp::start()
{
    chooseLanguage();
    showSplash();
    createDataModule();
    createMainWindow();
    copyConfigArchive();
    if (!maintainUserFiles()) return false;
    if (m_dm->Users.IsEmpty() && !askFirstUser()) return false;
    pruneUsers();
    if (!signInAutomatically() && !signIn()) return false;
    finishSignIn();
    return true;
}

Status StartUp::shutDown()
{
    closeSplash();
    delete m_mainWindow;
    if (!m_dm) return {};
    const Status status = m_dm->DataModuleDestroy();
    unwireDataModule();
    setDm(nullptr);
    m_dm.reset();
    return status;
}

bool StartUp::takeInstanceLock()
{
    QString why;
    switch (InstanceLock::tryAcquire(&why)) {
    case InstanceLock::Outcome::Held:
        return true;
    case InstanceLock::Outcome::OtherCopyRuns:
        return false;
    case InstanceLock::Outcome::Unusable:
        break;
    }
    reportError(why);
    return false;
}

void StartUp::chooseLanguage()
{
    session().LangName = GetSystemLanguageName();
    OpenLangFile(session().LangName + QStringLiteral(".ini"));
    UseQtTranslations(session().LangName);
}

void StartUp::showSplash()
{
    if (quiet()) return;
    m_splash = new TAboutBox(TAboutBox::Mode::Splash);
    m_splash->setAttribute(Qt::WA_DeleteOnClose);
    m_splash->show();
    m_splash->repaint();
    QApplication::processEvents();
}

void StartUp::createDataModule()
{
    m_dm = std::make_unique<Tdm>();
    m_dm->setProgramFolder(appPath());
    setDm(m_dm.get());
    wireDataModule(*m_dm);
    if (GetSysStr(QStringLiteral("language"), QString()).isEmpty())
        SetSysStr(QStringLiteral("language"), session().LangName);
}

void StartUp::createMainWindow()
{
    if (hooks.createMainWindow) {
        m_mainWindow = hooks.createMainWindow();
    } else {
        auto *frame = new QMainWindow;
        frame->setObjectName(QStringLiteral("MainForm"));
        frame->setWindowTitle(kProductTitle);
        m_mainWindow = frame;
    }

    // What the main window's creation needs before any user is known: the folders of the
    // program, and the language the installation chose.
    const QString app = appPath();
    for (const QString &folder :
         {QStringLiteral("dat"), QStringLiteral("tmp"), QStringLiteral("msg"), QStringLiteral("language")})
        makePrivateFolder(app + folder);
    makePrivateFolder(DayCopyFolder(app + QStringLiteral("dat/"), Clock::today().dayOfWeek()));
    if (!session().UserDataPath.isEmpty()) makePrivateFolder(session().UserDataPath + QStringLiteral("msg"));
    session().LangName = GetSysStr(QStringLiteral("language"), session().LangName);
    OpenLangFile(session().LangName + QStringLiteral(".ini"));
    UseQtTranslations(session().LangName);
    m_dm->setLanguageMembers(session().isChinese());
}

void StartUp::copyConfigArchive()
{
    const QString app = appPath();
    copyFileReplacing(app + QStringLiteral("Tessarin.gdb"),
                      DayCopyFolder(app + QStringLiteral("dat/"), Clock::today().dayOfWeek()) +
                          QStringLiteral("Tessarin.gdb"));
}

bool StartUp::maintainUserFiles()
{
    TGnTbl &users = m_dm->Users;
    if (Status s = users.OpenTable(); !s) {
        reportError(s.message());
        return false;
    }
    for (users.First(); !users.Eof(); users.Next()) {
        const QString name = users.FieldByName(QStringLiteral("UserName")).AsString();
        if (UserNameUsable(name))
            maintainFilesOf(name, UserFolder(users.FieldByName(QStringLiteral("DatabasePath")).AsString()));
    }
    // Read again after the weekday copies, so that Users is what the archive holds now.
    logIfFailed(logApp, users.CloseTable(), QStringLiteral("closing Users after the weekday copies"));
    if (Status s = users.OpenTable(); !s) {
        reportError(s.message());
        return false;
    }
    return true;
}

bool StartUp::askFirstUser()
{
    closeSplash();
    const QString name = hooks.newUserWindow ? hooks.newUserWindow() : QString();
    if (name.isEmpty()) return false;
    session().CurUserName = name;
    // A user with a password is asked for it next: the login names the user already.
    rememberUserName(name);
    return true;
}

QStringList StartUp::pruneUsers()
{
    TGnTbl &users = m_dm->Users;
    logIfFailed(logApp, users.OpenTable(), QStringLiteral("reading Users")); // read by maintainUserFiles
    m_loginNames.clear();
    QStringList unusable;
    for (int row = users.RecordCount() - 1; row >= 0; --row) {
        users.MoveTo(row);
        const QString name = users.FieldByName(QStringLiteral("UserName")).AsString();
        const QString folder = UserFolder(users.FieldByName(QStringLiteral("DatabasePath")).AsString());
        if (!name.isEmpty() && !UserNameUsable(name))
            unusable.prepend(name); // its "archive" may be one of the program's own: left alone
        else if (QFileInfo::exists(folder + name + QStringLiteral(".gdb")))
            m_loginNames.append(name);
        else
            logIfFailed(logApp, users.Delete(),
                        QStringLiteral("removing the user %1 whose archive is gone").arg(name));
    }
    // Unsaved, the users are removed again at the next start.
    logIfFailed(logApp, users.SaveTable(), QStringLiteral("saving Users"));
    if (!unusable.isEmpty())
        ShowMsg(GetLangStr(QStringLiteral("UnusableUsers")) + unusable.join(QStringLiteral(", ")));
    return m_loginNames;
}

bool StartUp::signInAutomatically()
{
    Tdm &m = *m_dm;
    logIfFailed(logApp, m.Users.OpenTable(), QStringLiteral("reading Users")); // read by maintainUserFiles
    if (quiet()) {
        const QString remembered = lastUserName();
        if (UserNameUsable(remembered) && m.Users.Locate(QStringLiteral("UserName"), remembered)) {
            session().CurUserName = remembered;
            selectUserDb(remembered);
            // The remembered user was chosen; an unreadable archive is reported by what reads it.
            logIfFailed(logApp, m.User.OpenTable(),
                        QStringLiteral("opening the User table of %1").arg(remembered));
            return true;
        }
    }
    if (m.Users.RecordCount() != 1) return false;

    m.Users.First();
    const QString name = m.Users.FieldByName(QStringLiteral("UserName")).AsString();
    if (!UserNameUsable(name)) return false;
    selectUserDb(name);
    // An archive that cannot be read says nothing about the password: ask for it.
    if (!m.User.OpenTable()) return false;
    if (m.User.IsEmpty()) {
        Status added = m.User.Append();
        if (added) added = m.User.FieldByName(QStringLiteral("UserName")).Assign(kPasswordRow);
        if (added) added = m.User.Post();
        // Without the row the query below finds nothing, and the login window asks.
        logIfFailed(logApp, added, QStringLiteral("adding the password row of %1").arg(name));
    }
    if (!m.TmpQry.OpenSql(QStringLiteral("select * from User where username = ") +
                          MemoryDatabase::quote(kPasswordRow)) ||
        m.TmpQry.IsEmpty() || !m.TmpQry.FieldByName(QStringLiteral("password")).AsString().isEmpty())
        return false;
    session().CurUserName = name;
    return true;
}

bool StartUp::signIn()
{
    closeSplash();
    return hooks.loginWindow && hooks.loginWindow(m_loginNames);
}

void StartUp::finishSignIn()
{
    if (m_mainWindow && !quiet()) {
        m_mainWindow->show();
        m_mainWindow->activateWindow();
    }
    if (hooks.buildAddressBook) hooks.buildAddressBook();
    closeSplash();
    if (quiet()) session().HiddenInTray = true;
    migrateTables();

    const QString app = appPath();
    if (hooks.showTipOfDay && ShowTipAtStartUp()) hooks.showTipOfDay();
    QFile::remove(app + QStringLiteral("face/我的收支账簿.csv"));
    QFile::remove(app + QStringLiteral("face/Tessarin.ini"));
    if (hooks.startTimers) hooks.startTimers();
}

void StartUp::migrateTables()
{
    Tdm &m = *m_dm;
    const auto log = [](const Status &s) {
        logIfFailed(logApp, s, QStringLiteral("moving old mail tables"));
    };
    log(migrate(m.MailQry, m.MailAcnt, m.OldMailAcnt,
                QStringLiteral(
                    "insert into MailAcnt(AcntId,AcntName,UserName,Password,HostName,Active,DispName) "
                    "(select AcntId,AcntName,UserName,Password,HostName,Active,DispName from OldMailAcnt)"),
                QStringLiteral("delete from OldMailAcnt")));
    log(migrate(
        m.MailQry, m.MailHost, m.OldMailHost,
        QStringLiteral(
            "insert into MailHost(HostName, UseType,Pop3Host,smtpHost,HtmlHost,ProxyId,SmtpLogin,Active) "
            "(select HostName, UseType,Pop3Host,smtpHost,HtmlHost,ProxyId,SmtpLogin,Active "
            "from OldMailHost)"),
        QStringLiteral("delete from OldMailHost")));
    log(migrate(m.MailQry, m.MailList, m.OldMailList,
                QStringLiteral(
                    "insert into MailList(AcntId,Sender,title,mailsize,sendtime,recvtime,deletime,priority,"
                    "haveattach,deleted,read,reply,outmail,finished,blocked) "
                    "(select AcntId,Sender,title,mailsize,sendtime,recvtime,deletime,priority,haveattach,"
                    "deleted,read,reply,outmail,finished,blocked from OldMailList)"),
                QStringLiteral("delete from OldMailList")));
    OpenMailTables();
}

void StartUp::selectUserDb(const QString &name)
{
    if (hooks.selectUserDb)
        hooks.selectUserDb(name);
    else
        SelectUserDb(name);
}

void StartUp::reportError(const QString &message)
{
    m_failed = true;
    closeSplash();
    if (hooks.reportError)
        hooks.reportError(message);
    else
        QMessageBox::critical(nullptr, kMessageCaption, message);
}

void StartUp::closeSplash()
{
    if (m_splash) m_splash->close();
}

} // namespace tessarin
