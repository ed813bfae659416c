/*
 * Finds each registered user's data folder and archive and points the data module's user database
 * at one of them. The look-ups open dm()'s Users table themselves before reading it, so callers
 * need no set-up. SelectUserDb fills the session's UserDataPath and UserDB's file and password.
 * SignInAgain depends on that before it opens the User table and the mail tables.
 */
#include "app/UserDb.h"

#include "app/Log.h"
#include "platform/FileOps.h"
#include "platform/LangFile.h"
#include "platform/Pinyin.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/Keys.h"
#include "storage/datamod.h"
#include "ui/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tessarin
{

namespace
{

QString defaultFolder()
{
    return appPath() + QStringLiteral("dat/");
}

QString reduceSlashes(QString path)
{
    // QString::replace works on non-overlapping matches, so one pass turns "a///b" into "a//b";
    // the loop repeats until no "//" is left, giving "a/b".
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

} // namespace

bool UserNameUsable(const QString &name)
{
    // Each name that is refused here is also skipped by the start-up upkeep and pruning.
    if (name.isEmpty() || name.startsWith(u'.')) return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) return false;
    }
    // The pattern must match the whole name, in any letter case: "Day3" and "PUBLIC" are refused,
    // while "day8" and "public1" pass.
    static const QRegularExpression reserved(QStringLiteral("^(public|tessarin|day[1-7])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return !reserved.match(name).hasMatch();
}

QString UserFolder(const QString &databasePath)
{
    // The "/" is added before reducing, so "D:/data" and "D:/data/" both give "D:/data/".
    return databasePath.isEmpty() ? defaultFolder() : reduceSlashes(databasePath + u'/');
}

void SelectUserDb(const QString &name)
{
    Tdm &m = dm();
    // Unreadable, the user gets the default folder; the sign-in reports the archive.
    logIfFailed(logApp, m.Users.OpenTable(), QStringLiteral("reading the registered users"));
    QString databasePath;
    // A name with no row, or a query that fails, leaves databasePath empty, and the user then gets
    // the default folder.
    if (m.TmpQry.OpenSql(QStringLiteral("select * from Users where UserName = ") +
                         MemoryDatabase::quote(name)) &&
        !m.TmpQry.IsEmpty())
        databasePath = m.TmpQry.FieldByName(QStringLiteral("DatabasePath")).AsString();

    session().UserDataPath = UserFolder(databasePath);
    m.UserDB.DatabaseFile = session().UserDataPath + name;
    // Only "msg" itself: a data folder that is gone must stay missing, so that the checks
    // of the login see it.
    if (!databasePath.isEmpty() && session().UserDataPath.toLower() != defaultFolder().toLower())
        if (QFileInfo(session().UserDataPath).isDir())
            makePrivateFolder(session().UserDataPath + QStringLiteral("msg"));
    // The password depends only on the name, so the same user always opens with the same password.
    m.UserDB.password = Keys::userPrefix() + PinyinInitials(name);
}

bool CheckUserDbPath(const QString &folder, const QString &name)
{
    // A folder that is given but missing is reported before the archive is looked at, so the
    // message names the folder rather than a file inside it.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        ShowMsg(GetLangStr(QStringLiteral("DataFolder")) + folder +
                GetLangStr(QStringLiteral("NotExistReset")));
        return false;
    }
    QString dir = folder.isEmpty() ? defaultFolder() : folder;
    // Without the chop, a folder ending in "/" would be joined to the name with "//".
    if (dir.endsWith(u'/')) dir.chop(1);
    const QString archive = dir + u'/' + name + QStringLiteral(".gdb");
    if (QFileInfo::exists(archive)) return true;
    ShowMsg(GetLangStr(QStringLiteral("DataFileName")) + archive + u' ' +
            GetLangStr(QStringLiteral("NotExistReset")));
    return false;
}

Status OpenUsers()
{
    return dm().Users.OpenTable();
}

bool FindRegisteredUser(const QString &typed, QString *name, QString *databasePath)
{
    TGnTbl &users = dm().Users;
    logIfFailed(logApp, users.OpenTable(), QStringLiteral("reading the registered users"));
    const int nameField = users.FieldIndex(QStringLiteral("UserName"));
    const int pathField = users.FieldIndex(QStringLiteral("DatabasePath"));
    // Two users may differ only in letter case: the exact spelling wins, so each of them
    // can sign in.
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        // With rows "Ann" and "ann", typing "ann" finds the second row in the exact-case pass,
        // while "ANN" finds nothing there and then gets "Ann" in the case-insensitive pass.
        for (int row = 0; row < users.RecordCount(); ++row) {
            const QString stored = users.valueAt(row, nameField).toString();
            if (stored.compare(typed, cs) != 0) continue;
            if (name) *name = stored;
            if (databasePath) *databasePath = users.valueAt(row, pathField).toString();
            return true;
        }
    }
    return false;
}

QStringList UsersWithArchive()
{
    TGnTbl &users = dm().Users;
    logIfFailed(logApp, users.OpenTable(), QStringLiteral("reading the registered users"));
    const int nameField = users.FieldIndex(QStringLiteral("UserName"));
    const int pathField = users.FieldIndex(QStringLiteral("DatabasePath"));
    QStringList names;
    // Walking from the last row, the list comes out in reverse registration order.
    for (int row = users.RecordCount() - 1; row >= 0; --row) {
        const QString name = users.valueAt(row, nameField).toString();
        if (QFileInfo::exists(UserFolder(users.valueAt(row, pathField).toString()) + name +
                              QStringLiteral(".gdb")))
            names << name;
    }
    return names;
}

void OpenMailTables()
{
    Tdm &m = dm();
    for (TGnTbl *table : {&m.MailAcnt, &m.MailHost, &m.Proxy, &m.MailList, &m.BlackList})
        logIfFailed(logApp, table->OpenTable(),
                    QStringLiteral("opening the mail table %1").arg(table->name()));
    // Filtering is switched off while the filter text changes and then switched on again, leaving
    // the list ordered by RecvTime with deleted mail hidden.
    m.MailList.setIndexFieldNames(QStringLiteral("RecvTime"));
    m.MailList.setFiltered(false);
    m.MailList.setFilter(QStringLiteral("not deleted"));
    m.MailList.setFiltered(true);
}

bool SignInAgain(const QString &name)
{
    session().CurUserName = name;
    // An empty name clears CurUserName and leaves UserDB untouched.
    if (name.isEmpty()) return true;
    SelectUserDb(name);
    // When the open fails, the mail tables stay closed and the caller decides whether the program
    // ends.
    if (const Status opened = dm().User.OpenTable(); !opened) {
        ShowMsg(opened.message());
        return false;
    }
    OpenMailTables();
    return true;
}

} // namespace tessarin
