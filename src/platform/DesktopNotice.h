// One desktop notification of the program, through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus). Showing it again replaces it in
// place; clicking it emits activated(). Where no session bus or no such service is there,
// every call does nothing. Calls never wait for the service.
#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <utility>

class QDBusPendingCallWatcher;

namespace tessarin
{

class DesktopNotice : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotice(const QString &appName, QObject *parent = nullptr);
    ~DesktopNotice() override;

    // Whether a notification service runs (or can be started by the bus).
    static bool serviceAvailable();

    // Shows the notification, or replaces the one shown; nothing when the text is the
    // same as the last one shown. The body is plain text.
    void show(const QString &summary, const QString &body);
    // Takes the notification away.
    void close();

Q_SIGNALS:
    void activated();

private Q_SLOTS:
    void actionInvoked(uint id, const QString &actionKey);
    void notificationClosed(uint id, uint reason);

private:
    void send(const QString &summary, const QString &body);

    QString m_appName;
    uint m_id = 0;
    QString m_shown; // summary and body last sent
    bool m_markup = true;
    QDBusPendingCallWatcher *m_watcher = nullptr;        // the Notify in flight
    bool m_waiting = false;                              // a Notify is sent and not yet answered
    bool m_closeWhenAnswered = false;                    // close() came while waiting
    std::optional<std::pair<QString, QString>> m_queued; // newest text sent while waiting
};

} // namespace tessarin
