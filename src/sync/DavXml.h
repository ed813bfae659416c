// WebDAV XML: the bodies of the PROPFIND and REPORT requests the DAV client sends, and the
// reader of the 207 multistatus answers. Only what the client needs is read: per response
// its href, whether it was found, its ETag, display name, resource types, the hrefs inside
// the principal and home-set properties, supported reports and components, and the item's
// data (address-data, calendar-data). Unknown elements are skipped.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessarin::dav
{

inline constexpr char kDavNs[] = "DAV:";
inline constexpr char kCalDavNs[] = "urn:ietf:params:xml:ns:caldav";
inline constexpr char kCardDavNs[] = "urn:ietf:params:xml:ns:carddav";

struct Response {
    QString href;     // as the server wrote it (usually a path)
    int status = 200; // of the found properties, or of the whole response (404: removed)
    QString etag;
    QString displayName;
    bool isCalendar = false;
    bool isAddressBook = false;
    bool isCollection = false;
    QString principal;           // current-user-principal
    QString calendarHome;        // calendar-home-set
    QString addressBookHome;     // addressbook-home-set
    QStringList components;      // supported-calendar-component-set (VEVENT, VTODO ...)
    bool syncCollection = false; // sync-collection among the supported reports
    QByteArray data;             // address-data or calendar-data
};

struct MultiStatus {
    QList<Response> responses;
    QString syncToken;
};

// Reads a multistatus body; false with `error` set when it is not well-formed XML or not a
// multistatus.
bool parseMultiStatus(const QByteArray &body, MultiStatus *out, QString *error);

// PROPFIND bodies.
QByteArray principalQuery();  // current-user-principal
QByteArray homeSetQuery();    // calendar-home-set and addressbook-home-set
QByteArray collectionQuery(); // resourcetype, displayname, components, supported reports
QByteArray etagQuery();       // getetag (and resourcetype, to leave sub-collections out)

// REPORT bodies. `token` is "" for a first sync.
QByteArray syncCollectionQuery(const QString &token);
// addressbook-multiget or calendar-multiget of `hrefs` with their data.
QByteArray multigetQuery(bool addressBook, const QStringList &hrefs);

} // namespace tessarin::dav
