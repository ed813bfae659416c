/*
 * Finds the principal, its home sets and their collections through a chain of PROPFINDs. The
 * well-known addresses are tried first, then the base address. The principal is asked for its
 * homes, and each home is listed one level deep. readMultiStatus turns a failed reply or an
 * unreadable 207 body into an error. collectionOf maps a parsed response to a DavCollection. Hrefs
 * from the principal and home answers are resolved against the address the answer came from after
 * redirects. Collection hrefs are resolved against the client's base.
 */
#include "sync/DavDiscovery.h"

#include "platform/LangFile.h"
#include "sync/DavXml.h"

namespace tessarin
{
namespace
{

// The message names lastUrl, the address reached after redirects.
Status readMultiStatus(DavClient &client, const DavReply &reply, dav::MultiStatus *ms)
{
    if (!reply.ok()) return reply.result();
    QString error;
    if (!dav::parseMultiStatus(reply.body, ms, &error))
        return Status::error(GetLangStr(QStringLiteral("DavSync"), QStringLiteral("DavBadAnswer"))
                                 .arg(client.lastUrl().toString(QUrl::RemoveUserInfo), error));
    return {};
}

// The principal named at `url`; "" when the answer names none (a status error is returned).
Status findPrincipal(DavClient &client, const QUrl &url, QUrl *principal, DavError *kind)
{
    dav::MultiStatus ms;
    const DavReply reply = client.propfind(url, 0, dav::principalQuery());
    *kind = reply.error;
    if (Status s = readMultiStatus(client, reply, &ms); !s) return s;
    // The first response that names a principal wins.
    for (const dav::Response &r : std::as_const(ms.responses))
        if (!r.principal.isEmpty()) {
            *principal = client.lastUrl().resolved(QUrl(r.principal));
            return {};
        }
    return {};
}

DavCollection collectionOf(DavClient &client, const dav::Response &r)
{
    DavCollection c;
    c.url = client.resolve(r.href);
    c.displayName = r.displayName;
    c.addressBook = r.isAddressBook;
    c.components = r.components;
    c.syncCollection = r.syncCollection;
    return c;
}

Status listHome(DavClient &client, const QUrl &home, DavDiscovered *out)
{
    dav::MultiStatus ms;
    if (Status s = readMultiStatus(client, client.propfind(home, 1, dav::collectionQuery()), &ms); !s)
        return s;
    for (const dav::Response &r : std::as_const(ms.responses)) {
        // Collections are compared by URL only, so one listed twice is kept once. A response
        // marked as both kinds goes to calendars. The home itself, being neither, is skipped.
        if (r.isCalendar && !out->calendars.contains(collectionOf(client, r)))
            out->calendars << collectionOf(client, r);
        else if (r.isAddressBook && !out->addressBooks.contains(collectionOf(client, r)))
            out->addressBooks << collectionOf(client, r);
    }
    return {};
}

} // namespace

Status DiscoverDav(DavClient &client, DavDiscovered *out)
{
    *out = {};
    if (Status s = DavClient::checkUrl(client.base()); !s) return s;
    // The well-known addresses first; a server without them answers at the URL given.
    Status firstFailure;
    // The empty entry stands for the base address itself.
    for (const char *path : {"/.well-known/caldav", "/.well-known/carddav", ""}) {
        const QUrl url = *path ? client.base().resolved(QUrl(QLatin1String(path))) : client.base();
        DavError kind = DavError::None;
        const Status s = findPrincipal(client, url, &out->principal, &kind);
        // Once a principal is found, failures at earlier addresses are dropped.
        if (!out->principal.isEmpty()) break;
        // Authentication and certificate failures will not get better at another address.
        if (kind == DavError::Authentication || kind == DavError::Certificate) return s;
        // Only the first failure is kept. For example, if caldav gives 404 and carddav a network
        // error, and the base names no principal, the 404 message is returned.
        if (!s && firstFailure.ok()) firstFailure = s;
    }
    if (out->principal.isEmpty())
        return firstFailure.ok()
                   ? Status::error(GetLangStr(QStringLiteral("DavSync"), QStringLiteral("DavNoPrincipal"))
                                       .arg(client.base().toString(QUrl::RemoveUserInfo)))
                   : firstFailure;

    dav::MultiStatus ms;
    if (Status s = readMultiStatus(client, client.propfind(out->principal, 0, dav::homeSetQuery()), &ms); !s)
        return s;
    for (const dav::Response &r : std::as_const(ms.responses)) {
        // When several responses name a home, the last one wins.
        if (!r.calendarHome.isEmpty()) out->calendarHome = client.lastUrl().resolved(QUrl(r.calendarHome));
        if (!r.addressBookHome.isEmpty())
            out->addressBookHome = client.lastUrl().resolved(QUrl(r.addressBookHome));
    }
    // A failure listing either home ends discovery, even if the other home was already listed.
    for (const QUrl &home : {out->calendarHome, out->addressBookHome})
        if (!home.isEmpty())
            if (Status s = listHome(client, home, out); !s) return s;
    return {};
}

Status ReadDavCollection(DavClient &client, const QUrl &url, DavCollection *out)
{
    dav::MultiStatus ms;
    if (Status s = readMultiStatus(client, client.propfind(url, 0, dav::collectionQuery()), &ms); !s)
        return s;
    // An empty multistatus is reported as a bad answer with empty detail.
    if (ms.responses.isEmpty())
        return Status::error(GetLangStr(QStringLiteral("DavSync"), QStringLiteral("DavBadAnswer"))
                                 .arg(url.toString(QUrl::RemoveUserInfo), QString()));
    *out = collectionOf(client, ms.responses.first());
    // The requested address replaces the href, so the caller keeps the URL it asked for.
    out->url = url;
    return {};
}

} // namespace tessarin
