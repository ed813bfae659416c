/*
 * Runs DAV requests through a QNetworkAccessManager and waits for them in a local event loop, so
 * callers get results as from plain calls. start() checks the address, builds the request and
 * rechecks every redirect. finish() turns a finished reply into a DavReply with a classified
 * error. sendAll() drives both with a bounded number of requests on the wire. send() and the
 * per-method helpers are one-request uses of it. The password is fetched from the provider on the
 * first authentication challenge and reused for later challenges of this client.
 */
#include "sync/DavClient.h"

#include "sync/DavLog.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace tessarin
{
namespace
{

// These dynamic properties are set on each QNetworkReply. They record the current address, updated
// on every redirect, whether a redirect was refused, and whether the reply was already handled.
constexpr char kUrlProperty[] = "davUrl"; // where the request is now, after redirects
constexpr char kRedirectRefusedProperty[] = "davRedirectRefused";
constexpr char kHandledProperty[] = "davHandled";

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The order of the checks matters. A 401 is tested before the general 400 test, and a 412 becomes
// Precondition. For example, 404 gives Refused, and status 0 with a connection error gives
// Network.
DavError errorOf(QNetworkReply::NetworkError e, int status)
{
    if (e == QNetworkReply::AuthenticationRequiredError || status == 401) return DavError::Authentication;
    if (e == QNetworkReply::SslHandshakeFailedError) return DavError::Certificate;
    if (status == 412) return DavError::Precondition;
    if (status >= 400) return DavError::Refused;
    return DavError::Network;
}

QString messageOf(DavError error, const QUrl &url, int status, const QString &detail)
{
    const QString where = url.toString(QUrl::RemoveUserInfo);
    switch (error) {
    case DavError::Authentication:
        return DavText("DavAuthFailed").arg(where);
    case DavError::Certificate:
        return DavText("DavCertFailed").arg(where, detail);
    case DavError::Precondition:
    case DavError::Refused:
        return DavText("DavRefused").arg(where).arg(status).arg(detail);
    case DavError::BadAnswer:
        return DavText("DavBadAnswer").arg(where, detail);
    // Network, and any other kind that reaches here, shares the network text.
    default:
        return DavText("DavNetwork").arg(where, detail);
    }
}

} // namespace

DavClient::DavClient(const QUrl &base, const QString &user, DavPasswordProvider password)
    : m_base(base), m_user(user), m_passwordProvider(std::move(password)),
      m_nam(std::make_unique<QNetworkAccessManager>())
{
    // A password typed into the address would travel and be logged outside the provider's care.
    m_base = m_base.adjusted(QUrl::RemoveUserInfo);
    // With this policy Qt follows a redirect only after redirectAllowed is emitted, which start()
    // does only when checkUrl accepts the target.
    m_nam->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    // Each login is answered from this client's own memory, not from a cache shared by
    // clients, so a changed password or user is asked for again.
    QObject::connect(m_nam.get(), &QNetworkAccessManager::authenticationRequired, m_nam.get(),
                     [this](QNetworkReply *reply, QAuthenticator *auth) {
                         // A second request for the same reply means the answer was refused;
                         // leaving the authenticator empty ends it with an authentication error.
                         if (reply->property("davAuthTried").toBool()) return;
                         reply->setProperty("davAuthTried", true);
                         // The provider is asked only once per client, even when it returns "". An
                         // empty password leaves the authenticator empty, so the request ends with
                         // an authentication error.
                         if (!m_passwordAsked) {
                             m_passwordAsked = true;
                             m_password = m_passwordProvider ? m_passwordProvider() : QString();
                         }
                         if (m_password.isEmpty()) return;
                         auth->setUser(m_user);
                         auth->setPassword(m_password);
                     });
}

DavClient::~DavClient() = default;

Status DavClient::checkUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() &&
        (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopback(url.host()))))
        return {};
    return Status::error(DavText("DavInsecureUrl").arg(url.toString(QUrl::RemoveUserInfo)));
}

QNetworkReply *DavClient::start(const DavRequest &request, DavReply *refused)
{
    // User information is stripped here as well, so a request URL that carries a password never
    // reaches the wire or a message.
    const QUrl url = request.url.adjusted(QUrl::RemoveUserInfo);
    refused->url = url;
    if (const Status allowed = checkUrl(url); !allowed) {
        refused->error = DavError::InsecureUrl;
        refused->message = allowed.message();
        return nullptr;
    }
    QNetworkRequest nr(url);
    // A transfer that stalls longer than this is aborted. It has no HTTP status, so errorOf
    // classes it as Network.
    nr.setTransferTimeout(m_timeoutMs);
    for (const auto &[name, value] : request.headers)
        nr.setRawHeader(name, value);
    // The XML default applies only when there is a body and the caller set no Content-Type.
    if (!request.body.isEmpty() && !nr.hasRawHeader("Content-Type"))
        nr.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml; charset=utf-8"));

    QNetworkReply *reply = m_nam->sendCustomRequest(nr, request.method, request.body);
    // This starts as the request address, so finish() reports it when no redirect happens.
    reply->setProperty(kUrlProperty, url);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &next) {
        reply->setProperty(kUrlProperty, next);
        // The target is recorded before the check, so a refused redirect's message names the
        // address that was refused. The abort's error is then replaced by InsecureUrl in finish().
        if (checkUrl(next)) {
            Q_EMIT reply->redirectAllowed();
        } else {
            reply->setProperty(kRedirectRefusedProperty, true);
            reply->abort();
        }
    });
    return reply;
}

DavReply DavClient::finish(QNetworkReply *reply, const QByteArray &method)
{
    DavReply out;
    out.url = reply->property(kUrlProperty).toUrl();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.etag = QString::fromLatin1(reply->rawHeader("ETag"));
    const QNetworkReply::NetworkError netError = reply->error();
    // A server's reason ("Precondition Failed") says more to a user than Qt's transfer text.
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QString detail = reason.isEmpty() ? reply->errorString() : reason;
    const bool redirectRefused = reply->property(kRedirectRefusedProperty).toBool();
    // Everything needed is read above, because the reply is deleted once control returns to the
    // event loop.
    reply->deleteLater();

    // A refused redirect takes precedence over the cancellation error that its abort produced.
    if (redirectRefused) {
        out.error = DavError::InsecureUrl;
        out.message = DavText("DavInsecureUrl").arg(out.url.toString(QUrl::RemoveUserInfo));
    } else if (netError != QNetworkReply::NoError || out.status >= 400) {
        out.error = errorOf(netError, out.status);
        out.message = messageOf(out.error, out.url, out.status, detail);
    }
    if (!out.ok())
        qCInfo(logDav).noquote() << method << out.url.toString(QUrl::RemoveUserInfo)
                                 << "failed:" << out.status << detail;
    return out;
}

void DavClient::sendAll(qsizetype count, int inFlight,
                        const std::function<std::optional<DavRequest>(qsizetype)> &make,
                        const std::function<bool(qsizetype, const DavReply &)> &done)
{
    QEventLoop loop;
    qsizetype next = 0;
    int running = 0;
    bool stopped = false;
    std::function<void()> fill;
    // Each completion decrements the running count, hands the answer to done, and refills free
    // slots. The loop quits only when nothing is left on the wire.
    const auto finished = [&](qsizetype i, QNetworkReply *reply, const QByteArray &method) {
        // Qt may report an early failure both as already finished and by the signal.
        if (reply->property(kHandledProperty).toBool()) return;
        reply->setProperty(kHandledProperty, true);
        --running;
        if (!done(i, finish(reply, method))) stopped = true;
        fill();
        if (running == 0) loop.quit();
    };
    // Starts requests while slots are free. An address refused by start() goes straight to done
    // without taking a slot. For example, with count 3 and inFlight 2, when request 0 is refused,
    // requests 1 and 2 both start.
    fill = [&] {
        while (!stopped && next < count && running < inFlight) {
            const qsizetype i = next++;
            const std::optional<DavRequest> made = make(i);
            if (!made) {
                stopped = true;
                break;
            }
            const DavRequest &request = *made;
            DavReply refused;
            QNetworkReply *reply = start(request, &refused);
            if (!reply) {
                if (!done(i, refused)) stopped = true;
                continue;
            }
            ++running;
            QObject::connect(reply, &QNetworkReply::finished, &loop,
                             [&finished, i, reply, method = request.method] { finished(i, reply, method); });
            // A reply that has already finished might never emit finished after the connect. The
            // queued call covers that case. The handled property stops a second call, and the
            // QPointer skips a reply that was already deleted.
            if (reply->isFinished())
                QMetaObject::invokeMethod(
                    &loop,
                    [&finished, i, guard = QPointer<QNetworkReply>(reply), method = request.method] {
                        if (guard) finished(i, guard, method);
                    },
                    Qt::QueuedConnection);
        }
    };
    // When fill started nothing, because every request was refused or none was made, running stays
    // 0 and the loop never runs.
    fill();
    // A hook run inside make() may spin the event loop, and the last answer that comes then
    // ends this loop before the request being made is on the wire: wait on until none is.
    while (running > 0)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

DavReply DavClient::send(const DavRequest &request)
{
    DavReply out;
    // One request with one slot. lastUrl is taken from the reply, which also covers a refused
    // address.
    sendAll(
        1, 1, [&request](qsizetype) { return request; },
        [&out](qsizetype, const DavReply &reply) {
            out = reply;
            return true;
        });
    m_lastUrl = out.url;
    return out;
}

DavRequest DavClient::reportRequest(const QUrl &url, int depth, const QByteArray &body)
{
    return {"REPORT", url, body, {{"Depth", QByteArray::number(depth)}}};
}

DavRequest DavClient::putRequest(const QUrl &url, const QByteArray &data, const QByteArray &contentType,
                                 const QString &etag)
{
    DavRequest request{"PUT", url, data, {{"Content-Type", contentType}}};
    // Without an etag the PUT only creates, because an existing item makes the server answer 412.
    // With an etag, a changed item gives 412 as well, which maps to Precondition.
    if (etag.isEmpty())
        request.headers.emplaceBack("If-None-Match", "*");
    else
        request.headers.emplaceBack("If-Match", etag.toLatin1());
    return request;
}

DavRequest DavClient::removeRequest(const QUrl &url, const QString &etag)
{
    DavRequest request{"DELETE", url, {}, {}};
    // Without an etag the delete is unconditional.
    if (!etag.isEmpty()) request.headers.emplaceBack("If-Match", etag.toLatin1());
    return request;
}

DavReply DavClient::propfind(const QUrl &url, int depth, const QByteArray &body)
{
    return send({"PROPFIND", url, body, {{"Depth", QByteArray::number(depth)}}});
}

DavReply DavClient::report(const QUrl &url, int depth, const QByteArray &body)
{
    return send(reportRequest(url, depth, body));
}

DavReply DavClient::get(const QUrl &url)
{
    return send({"GET", url, {}, {}});
}

DavReply DavClient::put(const QUrl &url, const QByteArray &data, const QByteArray &contentType,
                        const QString &etag)
{
    return send(putRequest(url, data, contentType, etag));
}

DavReply DavClient::remove(const QUrl &url, const QString &etag)
{
    return send(removeRequest(url, etag));
}

} // namespace tessarin
