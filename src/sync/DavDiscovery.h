// Finding a user's calendars and address books from the server's root: the well-known
// addresses (/.well-known/caldav, /.well-known/carddav) or the given URL itself lead to the
// current-user-principal, whose calendar-home-set and addressbook-home-set are listed one
// level deep.
#pragma once

#include "storage/Status.h"
#include "sync/DavClient.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace tessarin
{

struct DavCollection {
    QUrl url;
    QString displayName;
    bool addressBook = false;    // else a calendar
    QStringList components;      // a calendar's VEVENT, VTODO ... ("" list: the server did not say)
    bool syncCollection = false; // offers the sync-collection report
    bool operator==(const DavCollection &other) const { return url == other.url; }
};

struct DavDiscovered {
    QUrl principal;
    QUrl calendarHome;    // empty when the server has no calendars
    QUrl addressBookHome; // empty when the server has no address books
    QList<DavCollection> calendars;
    QList<DavCollection> addressBooks;
};

// Discovers from the client's base URL. An error (with the client's message: authentication,
// certificate, network) when no principal could be found.
Status DiscoverDav(DavClient &client, DavDiscovered *out);

// The properties of one collection (a depth-0 look): kind, name, sync-collection support.
Status ReadDavCollection(DavClient &client, const QUrl &url, DavCollection *out);

} // namespace tessarin
