// The personal password of the signed-in user, kept in the one row "超级密码" of the table
// `User` in the user's archive as a salted hash (platform/PasswordHash.h); an empty value
// means the user has no password. The table must be open.
#pragma once

#include "storage/Status.h"

#include <QString>

namespace tessarin
{

class TGnTbl;

// The UserName of the row that holds the password.
QString passwordRowName();

// Sign-in and the restore prompt: true when a row has no password or `typed` is its
// password, letter case ignored. A table without rows accepts nothing.
bool PasswordAccepted(TGnTbl &user, const QString &typed);

// Changing the password: true when the password row exists and `typed` is its password;
// a user without password must leave the entry empty.
bool PasswordRowMatches(TGnTbl &user, const QString &typed);

// Stores `password` ("" removes it) in the password row, adding the row when the table has
// none. Changes the table in memory only; the caller saves it.
Status SetUserPassword(TGnTbl &user, const QString &password);

} // namespace tessarin
