// Desktop notifications against a notification service of the test's own, on a private
// session bus: nothing without the service, one notification replaced in place, the
// body's markup escaped for servers that read markup, a click reported, the close sent.
#include "platform/DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace tessarin;

// Stands in for the notification server: every slot is exported under the standard interface name,
// and each Notify and CloseNotification call is recorded for the test to inspect.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint replaces;
        QString summary, body;
        QStringList actions;
    };
    QList<Shown> shown;
    QList<uint> closed;

public Q_SLOTS:
    uint Notify(const QString &, uint replaces, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        shown.append({replaces, summary, body, actions});
        // A replacement keeps its id; a new notification gets the list size plus 40, so the first
        // is 41 and the third call, if new, is 43.
        return replaces ? replaces : uint(shown.size() + 40);
    }
    void CloseNotification(uint id) { closed.append(id); }
    // Advertising body-markup is what makes the client escape the body.
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("body-markup")}; }
};

class TestDesktopNotice : public QObject
{
    Q_OBJECT
    QProcess bus;
    QString address;

private Q_SLOTS:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) QSKIP("dbus-daemon is not installed");
        // --print-address writes the bus address as the first output line, read below; --nofork
        // keeps the daemon as this child process so cleanup can kill it.
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address")});
        QVERIFY(bus.waitForReadyRead(10000));
        address = QString::fromLocal8Bit(bus.readLine()).trimmed();
        QVERIFY(!address.isEmpty());
        // Set before the first use of sessionBus(), so this process's session connection goes to
        // the private bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
    }

    void cleanupTestCase()
    {
        bus.kill();
        bus.waitForFinished();
    }

    void notices()
    {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        {
            DesktopNotice quiet(QStringLiteral("Tessarin"));
            // No service owns the name yet, so show must quietly do nothing.
            QVERIFY(!DesktopNotice::serviceAvailable());
            quiet.show(QStringLiteral("提醒"), QStringLiteral("无人接收"));
        }

        FakeNotifications fake;
        // A second, named connection plays the server, so the name is owned by a different peer
        // than the client's session connection.
        QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("service"));
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
        QVERIFY(DesktopNotice::serviceAvailable());

        DesktopNotice notice(QStringLiteral("Tessarin"));
        QSignalSpy clicked(&notice, &DesktopNotice::activated);
        QTest::qWait(0);
        notice.show(QStringLiteral("日程安排提醒"), QStringLiteral("当前有 1 项日程\n09:55 <见客户> & 午餐"));
        QTRY_COMPARE(fake.shown.size(), 1);
        QCOMPARE(fake.shown[0].replaces, 0u);
        QCOMPARE(fake.shown[0].summary, QStringLiteral("日程安排提醒"));
        // Angle brackets and the ampersand become entities; the newline is kept.
        QCOMPARE(fake.shown[0].body, QStringLiteral("当前有 1 项日程\n09:55 &lt;见客户&gt; &amp; 午餐"));
        // The default action is the key a click comes back with in ActionInvoked.
        QCOMPARE(fake.shown[0].actions.value(0), QStringLiteral("default"));

        // The same text again changes nothing; a new text replaces the notification.
        notice.show(QStringLiteral("日程安排提醒"), QStringLiteral("当前有 1 项日程\n09:55 <见客户> & 午餐"));
        notice.show(QStringLiteral("日程安排提醒"), QStringLiteral("当前有 2 项日程"));
        QTRY_COMPARE(fake.shown.size(), 2);
        // The repeated text sent nothing, so the second recorded call is the new text, replacing
        // id 41.
        QCOMPARE(fake.shown[1].replaces, 41u);

        // Another program's notification clicked is none of ours.
        for (uint id : {7u, 41u}) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                             QStringLiteral("org.freedesktop.Notifications"),
                                                             QStringLiteral("ActionInvoked"));
            // Id 7 was never shown by this notice, so only the signal for 41 may raise activated.
            signal << id << QStringLiteral("default");
            QVERIFY(service.send(signal));
        }
        QTRY_COMPARE(clicked.size(), 1);

        notice.close();
        // Closing sends the id of the notification currently shown.
        QTRY_COMPARE(fake.closed, QList<uint>{41});

        // Shown and closed before the service answered: the notification still goes away.
        {
            DesktopNotice brief(QStringLiteral("Tessarin"));
            brief.show(QStringLiteral("提醒"), QStringLiteral("一闪而过"));
            // Closed before the Notify reply carrying its id arrived; the close must still follow
            // once id 43 is known.
            brief.close();
        }
        QTRY_COMPARE(fake.shown.size(), 3);
        QTRY_COMPARE(fake.closed, (QList<uint>{41, 43}));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotice)
#include "test_desktopnotice.moc"
