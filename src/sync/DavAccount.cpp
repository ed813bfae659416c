/*
 * Loads and saves the signed-in user's DAV account in the user settings, and names the file that
 * keeps one collection's sync state. Each read falls back to an empty value or 0. Addresses are
 * written and hashed without their user information.
 */
#include "sync/DavAccount.h"

#include "platform/Session.h"
#include "storage/Settings.h"

#include <QCryptographicHash>

namespace tessarin
{

DavAccount LoadDavAccount()
{
    DavAccount a;
    a.server = QUrl(GetUserStr(QStringLiteral("DavServer"), QString()));
    a.user = GetUserStr(QStringLiteral("DavUser"), QString());
    a.calendar = QUrl(GetUserStr(QStringLiteral("DavCalendar"), QString()));
    a.addressBook = QUrl(GetUserStr(QStringLiteral("DavAddrBook"), QString()));
    // qMax turns a negative stored interval into 0, which means on demand only.
    a.intervalMinutes = qMax(0, GetUserInt(QStringLiteral("DavInterval"), 0));
    return a;
}

void SaveDavAccount(const DavAccount &account)
{
    // User information in a URL would put a password in the settings; it is dropped.
    SetUserStr(QStringLiteral("DavServer"), account.server.toString(QUrl::RemoveUserInfo));
    SetUserStr(QStringLiteral("DavUser"), account.user);
    SetUserStr(QStringLiteral("DavCalendar"), account.calendar.toString(QUrl::RemoveUserInfo));
    SetUserStr(QStringLiteral("DavAddrBook"), account.addressBook.toString(QUrl::RemoveUserInfo));
    SetUserInt(QStringLiteral("DavInterval"), qMax(0, account.intervalMinutes));
}

QString DavStatePath(const QUrl &collection)
{
    // User information is stripped before hashing, so the same collection with or without
    // credentials in its address maps to one file. The first 16 hex digits of the SHA-1 give names
    // such as "dav-" plus 16 hex characters plus ".json".
    const QByteArray digest =
        QCryptographicHash::hash(collection.toString(QUrl::RemoveUserInfo).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return session().UserDataPath + QStringLiteral("dav-") + QString::fromLatin1(digest) +
           QStringLiteral(".json");
}

} // namespace tessarin
