// The HTTP side of CalDAV and CardDAV. Single requests run to their end in a local event loop
// (with a transfer timeout), so callers read like plain function calls; sendAll() keeps several
// on the wire at once, because over a real network the round trips, not the server, take the
// time. Qt Network does the HTTP; the system's certificate check is never relaxed. Only
// https:// addresses are accepted, and plain http:// on this computer's loopback address;
// a redirect elsewhere is checked the same way. The password is asked of the provider when
// the server first asks for it and kept only in memory; it is never logged.
//
// Every failure comes back as a DavReply whose `error` tells authentication, certificate,
// network and refused items apart, with a message from the language files.
#pragma once

#include "storage/Status.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tessarin
{

enum class DavError {
    None,
    InsecureUrl,    // plain http:// to another computer
    Network,        // unreachable, connection lost, timed out
    Authentication, // user name or password refused
    Certificate,    // the server's certificate failed the system's check
    Precondition,   // 412: the item changed on the server (If-Match / If-None-Match)
    Refused,        // any other error status for an item or collection
    BadAnswer,      // a 207 answer that is not readable XML
};

struct DavReply {
    int status = 0; // HTTP status; 0 when no answer came
    QByteArray body;
    QString etag; // ETag header, quotes kept (as the server compares it)
    DavError error = DavError::None;
    QString message; // for the user; "" when ok
    QUrl url;        // where the answer came from, after redirects
    bool ok() const { return error == DavError::None; }
    Status result() const { return ok() ? Status() : Status::error(message); }
};

// One request as sendAll() takes it; made by the request functions below.
struct DavRequest {
    QByteArray method;
    QUrl url;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// Gives the account's password when the server asks for it; "" when the user gave none
// (the request then fails with the authentication message).
using DavPasswordProvider = std::function<QString()>;

class DavClient
{
public:
    DavClient(const QUrl &base, const QString &user, DavPasswordProvider password);
    ~DavClient();
    DavClient(const DavClient &) = delete;
    DavClient &operator=(const DavClient &) = delete;

    // Whether `url` may be used: https, or http on the loopback address. The error names it.
    static Status checkUrl(const QUrl &url);

    const QUrl &base() const { return m_base; }
    // An href of an answer (usually an absolute path) made absolute against the base.
    QUrl resolve(const QString &href) const { return m_base.resolved(QUrl(href)); }
    // Milliseconds a request may stall before it fails as a network failure (default 30 s).
    void setTimeout(int ms) { m_timeoutMs = ms; }

    DavReply propfind(const QUrl &url, int depth, const QByteArray &body);
    DavReply report(const QUrl &url, int depth, const QByteArray &body);
    DavReply get(const QUrl &url);
    // PUT guarded by If-Match: etag, or If-None-Match: * when etag is "" (a new item).
    DavReply put(const QUrl &url, const QByteArray &data, const QByteArray &contentType, const QString &etag);
    // DELETE guarded by If-Match: etag (none when "").
    DavReply remove(const QUrl &url, const QString &etag);

    // Sends one request made by the functions below.
    DavReply send(const DavRequest &request);
    static DavRequest reportRequest(const QUrl &url, int depth, const QByteArray &body);
    static DavRequest putRequest(const QUrl &url, const QByteArray &data, const QByteArray &contentType,
                                 const QString &etag);
    static DavRequest removeRequest(const QUrl &url, const QString &etag);

    // Sends `count` requests with up to `inFlight` of them on the wire at once. `make(i)` builds
    // request i just before it is sent; `done(i, reply)` gets its answer as it arrives, in the
    // order they finish, on this thread, and must not wait for another request. When `done`
    // returns false, or `make` gives no request, no further request is sent; those already on
    // the wire still finish and go to `done`. Returns when every request sent has finished.
    void sendAll(qsizetype count, int inFlight,
                 const std::function<std::optional<DavRequest>(qsizetype)> &make,
                 const std::function<bool(qsizetype, const DavReply &)> &done);

    // The URL the last request ended at after redirects.
    const QUrl &lastUrl() const { return m_lastUrl; }

private:
    // Starts the request; null with `refused` filled when its address may not be used.
    QNetworkReply *start(const DavRequest &request, DavReply *refused);
    DavReply finish(QNetworkReply *reply, const QByteArray &method);

    QUrl m_base;
    QString m_user;
    DavPasswordProvider m_passwordProvider;
    QString m_password;
    bool m_passwordAsked = false;
    int m_timeoutMs = 30000;
    QUrl m_lastUrl;
    std::unique_ptr<QNetworkAccessManager> m_nam;
};

} // namespace tessarin
