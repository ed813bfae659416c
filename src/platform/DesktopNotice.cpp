/*
 * Drives one replaceable notification over the session bus using asynchronous calls only. show()
 * passes text to send(), whose reply handler stores the returned id in m_id so that the next
 * Notify replaces that notification. While a Notify is unanswered (m_waiting), new text is parked
 * in m_queued and close() only sets m_closeWhenAnswered; the reply handler then acts on either.
 * The server's ActionInvoked and NotificationClosed signals are matched against m_id to emit
 * activated() or to forget the id.
 */
#include "platform/DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

namespace tessarin
{

namespace
{

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Builds a method call to the notification service's object and interface; callers send it with
// asyncCall, so nothing waits for the service.
QDBusMessage call(const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    return message;
}

} // namespace

DesktopNotice::DesktopNotice(const QString &appName, QObject *parent) : QObject(parent), m_appName(appName)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribes to the server's signals, which cover every notification shown on the desktop; the
    // slots filter them by m_id.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
    if (!serviceAvailable()) return;
    // Servers that read markup in the body get it escaped; the others show it as it is.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QStringList> reply = *w;
        // m_markup starts true, so bodies are escaped until this answer arrives.
        if (reply.isValid()) m_markup = reply.value().contains(QStringLiteral("body-markup"));
        w->deleteLater();
    });
}

DesktopNotice::~DesktopNotice()
{
    close();
    if (!m_waiting) return;
    // The unanswered Notify outlives its owner, so that its notification is still taken
    // away when the answer comes, without waiting for it here.
    m_watcher->setParent(nullptr);
    // Cut loose from the dying object: the handler from send() captures this and must not run, so
    // the new handler uses only the reply.
    m_watcher->disconnect(this);
    connect(m_watcher, &QDBusPendingCallWatcher::finished, m_watcher, [](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isValid() && reply.value() != 0)
            QDBusConnection::sessionBus().asyncCall(
                call(QStringLiteral("CloseNotification"), {reply.value()}));
        w->deleteLater();
    });
}

bool DesktopNotice::serviceAvailable()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    if (bus.interface()->isServiceRegistered(kService)) return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kService);
}

void DesktopNotice::show(const QString &summary, const QString &body)
{
    const QString text = summary + u'\n' + body;
    // The joined summary and body are compared to skip unchanged text; m_shown is set before the
    // wait check, so a repeat of queued text is skipped too.
    if (text == m_shown || !serviceAvailable()) return;
    m_shown = text;
    m_closeWhenAnswered = false;
    // While a Notify is unanswered its id is unknown; the newest text waits for it, so
    // that it replaces that notification instead of opening a second one.
    if (m_waiting) {
        m_queued = {summary, body};
        return;
    }
    send(summary, body);
}

void DesktopNotice::send(const QString &summary, const QString &body)
{
    // Arguments in Notify's order: application name, id to replace (0 for a new notification),
    // icon, summary, body, actions as key/label pairs, hints, and -1 for the server's own timeout.
    const QVariantList arguments{m_appName,
                                 m_id,
                                 QString(),
                                 summary,
                                 m_markup ? body.toHtmlEscaped() : body,
                                 QStringList{QStringLiteral("default"), summary},
                                 QVariantMap(),
                                 -1};
    m_waiting = true;
    auto *watcher = m_watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call(QStringLiteral("Notify"), arguments)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        m_waiting = false;
        // A failed call leaves m_id as it was, so a later show still replaces the earlier
        // notification.
        if (reply.isValid()) m_id = reply.value();
        // A close() during the wait wins over queued text; close() has already cleared m_queued.
        if (m_closeWhenAnswered) {
            m_closeWhenAnswered = false;
            close();
        } else if (m_queued) {
            const auto [newSummary, newBody] = *std::exchange(m_queued, std::nullopt);
            send(newSummary, newBody);
        }
    });
}

void DesktopNotice::close()
{
    m_shown.clear();
    m_queued.reset();
    if (m_waiting) {
        m_closeWhenAnswered = true;
        return;
    }
    // Zero means that no notification of this object is known to be shown.
    if (m_id == 0) return;
    QDBusConnection::sessionBus().asyncCall(call(QStringLiteral("CloseNotification"), {m_id}));
    m_id = 0;
}

void DesktopNotice::actionInvoked(uint id, const QString &actionKey)
{
    // Only a click on the default action of the current notification counts.
    if (id == m_id && id != 0 && actionKey == QLatin1String("default")) Q_EMIT activated();
}

void DesktopNotice::notificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    // The same text is not sent again after the user dismissed it; a new one is.
    if (id == m_id) m_id = 0;
}

} // namespace tessarin
