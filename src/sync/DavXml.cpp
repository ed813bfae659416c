/*
 * Builds the XML bodies of WebDAV, CalDAV and CardDAV requests and parses multistatus answers into
 * MultiStatus and Response values. Requests go through Body, which declares the three namespace
 * prefixes and opens a root element; propfind() wraps a list of empty property elements in it.
 * Parsing walks one QXmlStreamReader downward: parseMultiStatus reads each response and the sync
 * token, readResponse reads href, status and propstat blocks, and readProp fills the fields of one
 * prop element. Elements nobody asks for are skipped whole.
 */
#include "sync/DavXml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace tessarin::dav
{
namespace
{

bool isDav(const QXmlStreamReader &r, const char *name)
{
    // Namespace and local name must both match, so an element of the same name in another
    // namespace is not taken.
    return r.namespaceUri() == QLatin1String(kDavNs) && r.name() == QLatin1String(name);
}

// "HTTP/1.1 404 Not Found" -> 404; 0 when unreadable.
int statusCode(const QString &line)
{
    // "HTTP/1.1  200 OK" simplifies to single spaces and splits into three parts, and parts[1]
    // "200" gives 200; a line with one word, or a non-numeric second word, gives 0.
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}

// The first href inside the current element (current-user-principal, *-home-set).
QString innerHref(QXmlStreamReader &r)
{
    QString href;
    // Only the local name of the end element is compared, not its namespace; the loop stops on the
    // element's own end tag, where readNextStartElement in readProp carries on from its siblings.
    const auto depthName = r.name().toString();
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && isDav(r, "href") && href.isEmpty())
            href = r.readElementText().trimmed();
        else if (r.isEndElement() && r.name() == depthName)
            break;
    }
    return href;
}

// Reads one <prop> element into `resp`.
void readProp(QXmlStreamReader &r, Response *resp)
{
    // readNextStartElement returns false at the end of the prop element; each branch must consume
    // its whole element (text read, skipped, or scanned to its end) so that the next call lands on
    // a sibling.
    while (r.readNextStartElement()) {
        const QStringView ns = r.namespaceUri();
        const QStringView name = r.name();
        if (ns == QLatin1String(kDavNs) && name == QLatin1String("getetag")) {
            resp->etag = r.readElementText().trimmed();
        } else if (ns == QLatin1String(kDavNs) && name == QLatin1String("displayname")) {
            resp->displayName = r.readElementText().trimmed();
        } else if (ns == QLatin1String(kDavNs) && name == QLatin1String("resourcetype")) {
            // Every child is skipped after it is checked, so <d:collection/><c:calendar/> sets
            // both isCollection and isCalendar.
            while (r.readNextStartElement()) {
                if (isDav(r, "collection"))
                    resp->isCollection = true;
                else if (r.namespaceUri() == QLatin1String(kCalDavNs) &&
                         r.name() == QLatin1String("calendar"))
                    resp->isCalendar = true;
                else if (r.namespaceUri() == QLatin1String(kCardDavNs) &&
                         r.name() == QLatin1String("addressbook"))
                    resp->isAddressBook = true;
                r.skipCurrentElement();
            }
        } else if (ns == QLatin1String(kDavNs) && name == QLatin1String("current-user-principal")) {
            resp->principal = innerHref(r);
        } else if (ns == QLatin1String(kCalDavNs) && name == QLatin1String("calendar-home-set")) {
            resp->calendarHome = innerHref(r);
        } else if (ns == QLatin1String(kCardDavNs) && name == QLatin1String("addressbook-home-set")) {
            resp->addressBookHome = innerHref(r);
        } else if (ns == QLatin1String(kCalDavNs) &&
                   name == QLatin1String("supported-calendar-component-set")) {
            while (r.readNextStartElement()) {
                // The comp namespace is not checked; names are upper-cased, so "vtodo" and "VTODO"
                // both give "VTODO".
                if (r.name() == QLatin1String("comp"))
                    resp->components << r.attributes().value(QLatin1String("name")).toString().toUpper();
                r.skipCurrentElement();
            }
        } else if (ns == QLatin1String(kDavNs) && name == QLatin1String("supported-report-set")) {
            // sync-collection sits nested inside supported-report and report, so every token is
            // scanned down to the DAV: end tag of supported-report-set rather than only its direct
            // children.
            const QString end = name.toString();
            while (!r.atEnd()) {
                r.readNext();
                if (r.isStartElement() && isDav(r, "sync-collection"))
                    resp->syncCollection = true;
                else if (r.isEndElement() && r.name() == end && r.namespaceUri() == QLatin1String(kDavNs))
                    break;
            }
        } else if ((ns == QLatin1String(kCardDavNs) && name == QLatin1String("address-data")) ||
                   (ns == QLatin1String(kCalDavNs) && name == QLatin1String("calendar-data"))) {
            // Kept as UTF-8 bytes for the iCalendar or vCard reader.
            resp->data = r.readElementText().toUtf8();
        } else {
            r.skipCurrentElement();
        }
    }
}

void readResponse(QXmlStreamReader &r, Response *resp)
{
    while (r.readNextStartElement()) {
        if (isDav(r, "href")) {
            resp->href = r.readElementText().trimmed();
        } else if (isDav(r, "status")) {
            // A status outside propstat is the whole response's (404 in sync-collection: removed).
            resp->status = statusCode(r.readElementText());
        } else if (isDav(r, "propstat")) {
            // Each propstat is read into a fresh Response; only a 2xx one replaces *resp, so a 404
            // propstat for missing properties leaves the values from another propstat untouched.
            Response props;
            // A propstat without its own status element counts as success.
            int status = 200;
            while (r.readNextStartElement()) {
                if (isDav(r, "prop"))
                    readProp(r, &props);
                else if (isDav(r, "status"))
                    status = statusCode(r.readElementText());
                else
                    r.skipCurrentElement();
            }
            // Properties reported missing (404 propstat) carry no values worth keeping.
            if (status / 100 == 2) {
                // href and status are read outside propstat, so they are copied into props before
                // it replaces *resp; otherwise the assignment would blank them.
                props.href = resp->href;
                props.status = resp->status;
                *resp = props;
            }
        } else {
            r.skipCurrentElement();
        }
    }
}

class Body
{
public:
    // w takes the address of bytes, which is declared before w and therefore constructed first.
    explicit Body(const char *root, const char *rootNs = kDavNs) : w(&bytes)
    {
        w.writeStartDocument();
        // All three prefixes are declared on the root, so every request writes its elements as d:,
        // c: or card: whatever kind it is.
        w.writeNamespace(QLatin1String(kDavNs), QStringLiteral("d"));
        w.writeNamespace(QLatin1String(kCalDavNs), QStringLiteral("c"));
        w.writeNamespace(QLatin1String(kCardDavNs), QStringLiteral("card"));
        w.writeStartElement(QLatin1String(rootNs), QLatin1String(root));
    }
    void props(std::initializer_list<std::pair<const char *, const char *>> names)
    {
        w.writeStartElement(QLatin1String(kDavNs), QStringLiteral("prop"));
        for (const auto &[ns, name] : names)
            w.writeEmptyElement(QLatin1String(ns), QLatin1String(name));
        w.writeEndElement();
    }
    QByteArray finish()
    {
        // writeEndDocument closes every element still open, the root included, before the bytes
        // are returned.
        w.writeEndDocument();
        return bytes;
    }
    QByteArray bytes;
    QXmlStreamWriter w;
};

QByteArray propfind(std::initializer_list<std::pair<const char *, const char *>> names)
{
    Body b("propfind");
    b.props(names);
    return b.finish();
}

} // namespace

bool parseMultiStatus(const QByteArray &body, MultiStatus *out, QString *error)
{
    *out = {};
    QXmlStreamReader r(body);
    // The first element must be DAV: multistatus; a reader error is reported as such, anything
    // else with a fixed message.
    if (!r.readNextStartElement() || !isDav(r, "multistatus")) {
        *error = r.hasError() ? r.errorString() : QStringLiteral("not a multistatus answer");
        return false;
    }
    while (r.readNextStartElement()) {
        if (isDav(r, "response")) {
            Response resp;
            readResponse(r, &resp);
            out->responses << resp;
        } else if (isDav(r, "sync-token")) {
            out->syncToken = r.readElementText().trimmed();
        } else {
            r.skipCurrentElement();
        }
    }
    // Malformed XML anywhere makes the whole parse fail, even though the responses read before it
    // are already in *out.
    if (r.hasError()) {
        *error = r.errorString();
        return false;
    }
    return true;
}

QByteArray principalQuery()
{
    return propfind({{kDavNs, "current-user-principal"}});
}

QByteArray homeSetQuery()
{
    return propfind({{kCalDavNs, "calendar-home-set"}, {kCardDavNs, "addressbook-home-set"}});
}

QByteArray collectionQuery()
{
    return propfind({{kDavNs, "resourcetype"},
                     {kDavNs, "displayname"},
                     {kCalDavNs, "supported-calendar-component-set"},
                     {kDavNs, "supported-report-set"}});
}

QByteArray etagQuery()
{
    return propfind({{kDavNs, "getetag"}, {kDavNs, "resourcetype"}});
}

QByteArray syncCollectionQuery(const QString &token)
{
    Body b("sync-collection");
    b.w.writeTextElement(QLatin1String(kDavNs), QStringLiteral("sync-token"), token);
    b.w.writeTextElement(QLatin1String(kDavNs), QStringLiteral("sync-level"), QStringLiteral("1"));
    b.props({{kDavNs, "getetag"}});
    return b.finish();
}

QByteArray multigetQuery(bool addressBook, const QStringList &hrefs)
{
    // The root element and its data property follow the collection kind: CardDAV
    // addressbook-multiget with address-data, or CalDAV calendar-multiget with calendar-data.
    Body b(addressBook ? "addressbook-multiget" : "calendar-multiget", addressBook ? kCardDavNs : kCalDavNs);
    b.props({{kDavNs, "getetag"},
             addressBook ? std::pair{kCardDavNs, "address-data"} : std::pair{kCalDavNs, "calendar-data"}});
    // The hrefs follow the prop element, one DAV: href element each.
    for (const QString &href : hrefs)
        b.w.writeTextElement(QLatin1String(kDavNs), QStringLiteral("href"), href);
    return b.finish();
}

} // namespace tessarin::dav
