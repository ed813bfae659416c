// The signed-in user's CalDAV/CardDAV account as kept in their settings: the server's
// address, the user name, the calendar and address book paired with the schedule and the
// cards, and the minutes between automatic syncs (0: only on demand and at start-up). The
// password is not among them: it is asked of a DavPasswordProvider (the desktop's secret
// service, or the user at each start) and never written to disk or logged.
#pragma once

#include <QString>
#include <QUrl>

namespace tessarin
{

struct DavAccount {
    QUrl server;
    QString user;
    QUrl calendar;    // empty: the schedule is not synced
    QUrl addressBook; // empty: the cards are not synced
    int intervalMinutes = 0;

    bool configured() const { return server.isValid() && !server.isEmpty() && !user.isEmpty(); }
};

// Reads and writes the user settings "DavServer", "DavUser", "DavCalendar", "DavAddrBook"
// and "DavInterval".
DavAccount LoadDavAccount();
void SaveDavAccount(const DavAccount &account);

// Where the sync state of `collection` lives: a file in the signed-in user's data folder
// named after a digest of the collection's address.
QString DavStatePath(const QUrl &collection);

} // namespace tessarin
