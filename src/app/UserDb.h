// The registered users and the signed-in user's database: where each user's data folder and
// archive are, pointing the data module's user database at one of them, and the checks and
// look-ups the login, new-user and switching windows share. Everything works on the process-
// wide data module (dm()); names and folders reach statements only quoted.
#pragma once

#include "storage/Status.h"

#include <QString>
#include <QStringList>

namespace tessarin
{

// The data folder of a Users row's DatabasePath, with a trailing "/": appPath() + "dat/"
// when the path is empty; doubled "/" reduced to one.
QString UserFolder(const QString &databasePath);

// Points UserDB at the user's archive: UserDataPath := the user's data folder (created
// "msg/" there when it is not the default folder), UserDB's file := folder + name, its
// password := the user-archive prefix + PinyinInitials(name). A name that is not
// registered gets the default folder. The user's synchronisation engine is made on its
// first use (CurrentDataSync).
void SelectUserDb(const QString &name);

// Whether `name` can name a user: it names the user's archive and files, so it may not hold
// "/", "\\" or control characters, begin with a dot, or equal (in any letter case) a name
// the program gives its own archives: "public", "Tessarin", "day1" to "day7". A user
// registered under another name is left alone: never signed in, no file of it touched.
bool UserNameUsable(const QString &name);

// Whether `folder` (empty: the default folder) holds the archive of user `name`; when not,
// tells the user which folder or file is missing and returns false.
bool CheckUserDbPath(const QString &folder, const QString &name);

// Opens the registered users (Users). A failure is the caller's to show ("ArchiveUnreadable")
// or log: an unreadable list never passes for an empty one.
Status OpenUsers();

// A registered user typed as `typed`: the row spelt exactly so, else the first whose name
// differs only in letter case. Fills the stored name and DatabasePath; false when none.
bool FindRegisteredUser(const QString &typed, QString *name = nullptr, QString *databasePath = nullptr);

// The registered users whose archive exists, last row first (rows are not removed).
QStringList UsersWithArchive();

// Signs `name` in again, as they were before a sign-in that did not happen (a new user that
// could not be created, a switch of user that was left): the name, the user database, the
// User table and the mail tables. An empty name leaves nobody signed in. False, with the
// reason shown, when the user's archive cannot be opened.
bool SignInAgain(const QString &name);

// Opens the mail module's tables of the signed-in user: the accounts, hosts, proxies, the
// mail list ordered by receipt and without deleted mail, and the blocked senders.
void OpenMailTables();

} // namespace tessarin
