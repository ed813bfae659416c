#include "sync/DavClient.h"

#include "sync/DavLog.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tessarin
{
namespace
{

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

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
    m_nam->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    // Each login is answered from this client's own memory, not from a cache shared by
    // clients, so a changed password or user is asked for again.
    QObject::connect(m_nam.get(), &QNetworkAccessManager::authenticationRequired, m_nam.get(),
                     [this](QNetworkReply *reply, QAuthenticator *auth) {
                         // A second request for the same reply means the answer was refused;
                         // leaving the authenticator empty ends it with an authentication error.
                         if (reply->property("davAuthTried").toBool()) return;
                         reply->setProperty("davAuthTried", true);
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

DavReply DavClient::send(const QByteArray &method, const QUrl &target, const QByteArray &body,
                         const Headers &headers)
{
    const QUrl url = target.adjusted(QUrl::RemoveUserInfo);
    DavReply out;
    m_lastUrl = url;
    if (const Status allowed = checkUrl(url); !allowed) {
        out.error = DavError::InsecureUrl;
        out.message = allowed.message();
        return out;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/xml; charset=utf-8"));

    QNetworkReply *reply = m_nam->sendCustomRequest(request, method, body);
    bool redirectRefused = false;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl &next) {
        m_lastUrl = next;
        if (checkUrl(next)) {
            Q_EMIT reply->redirectAllowed();
        } else {
            redirectRefused = true;
            reply->abort();
        }
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);

    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.etag = QString::fromLatin1(reply->rawHeader("ETag"));
    const QNetworkReply::NetworkError netError = reply->error();
    // A server's reason ("Precondition Failed") says more to a user than Qt's transfer text.
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QString detail = reason.isEmpty() ? reply->errorString() : reason;
    reply->deleteLater();

    if (redirectRefused) {
        out.error = DavError::InsecureUrl;
        out.message = DavText("DavInsecureUrl").arg(m_lastUrl.toString(QUrl::RemoveUserInfo));
    } else if (netError != QNetworkReply::NoError || out.status >= 400) {
        out.error = errorOf(netError, out.status);
        out.message = messageOf(out.error, m_lastUrl, out.status, detail);
    }
    if (!out.ok())
        qCInfo(logDav).noquote() << method << url.toString(QUrl::RemoveUserInfo) << "failed:" << out.status
                                 << detail;
    return out;
}

DavReply DavClient::propfind(const QUrl &url, int depth, const QByteArray &body)
{
    return send("PROPFIND", url, body, {{"Depth", QByteArray::number(depth)}});
}

DavReply DavClient::report(const QUrl &url, int depth, const QByteArray &body)
{
    return send("REPORT", url, body, {{"Depth", QByteArray::number(depth)}});
}

DavReply DavClient::get(const QUrl &url)
{
    return send("GET", url, {}, {});
}

DavReply DavClient::put(const QUrl &url, const QByteArray &data, const QByteArray &contentType,
                        const QString &etag)
{
    Headers headers{{"Content-Type", contentType}};
    if (etag.isEmpty())
        headers.emplaceBack("If-None-Match", "*");
    else
        headers.emplaceBack("If-Match", etag.toLatin1());
    return send("PUT", url, data, headers);
}

DavReply DavClient::remove(const QUrl &url, const QString &etag)
{
    Headers headers;
    if (!etag.isEmpty()) headers.emplaceBack("If-Match", etag.toLatin1());
    return send("DELETE", url, {}, headers);
}

} // namespace tessarin
