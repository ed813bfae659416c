/*
 * Runs a Radicale server as a child process for sync tests. The constructor picks a port and
 * writes the collection properties, a plain user file and a config into the temporary folder.
 * start() launches radicale with that config and polls the port until it accepts a connection;
 * stop() kills it. The URLs depend only on port, scheme and user name, so they stay the same
 * across a stop and a new start.
 */
#include "RadicaleServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace tessarin::test
{
namespace
{

// Creates missing parent folders; true only when every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

bool RadicaleServer::installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("radicale")).isEmpty();
}

RadicaleServer::RadicaleServer(bool tls) : m_tls(tls)
{
    // Listening on port 0 lets the system pick a free port; the probe closes when the constructor
    // returns, leaving that number for radicale. If listening fails, m_port stays 0 and start()
    // refuses.
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, 0)) m_port = probe.serverPort();
    const QString dir = m_dir.path();
    // The collection folders sit under the user's name, matching the "/<user>/contacts/" and
    // "/<user>/calendar/" paths of addressBook() and calendar().
    const QString root = dir + QStringLiteral("/collections/collection-root/") + QLatin1String(kUser);
    (void)writeFile(root + QStringLiteral("/contacts/.Radicale.props"),
                    R"({"tag": "VADDRESSBOOK", "D:displayname": "Contacts"})");
    (void)writeFile(
        root + QStringLiteral("/calendar/.Radicale.props"),
        R"({"tag": "VCALENDAR", "D:displayname": "Calendar", "C:supported-calendar-component-set": "VEVENT,VTODO"})");
    (void)writeFile(dir + QStringLiteral("/users"), QByteArray(kUser) + ':' + QByteArray(kPassword) + '\n');
    // The fixture path has no extension; the config appends ".crt" and ".key".
    const QString cert = QStringLiteral(TESSARIN_FIXTURES "/dav/selfsigned");
    // Without tls this is empty, so the [server] section holds only hosts. In the config below,
    // .arg(m_port) fills %1 first, then .arg(dir, tlsLines) fills %2 and %3.
    const QString tlsLines =
        tls ? QStringLiteral("ssl = True\ncertificate = %1.crt\nkey = %1.key\n").arg(cert) : QString();
    (void)writeFile(dir + QStringLiteral("/config"),
                    QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n%3"
                                   "[auth]\ntype = htpasswd\n"
                                   "htpasswd_filename = %2/users\n"
                                   "htpasswd_encryption = plain\ndelay = 0\n"
                                   "[rights]\ntype = owner_only\n"
                                   "[storage]\nfilesystem_folder = %2/collections\n"
                                   "[web]\ntype = none\n"
                                   "[logging]\nlevel = warning\n")
                        .arg(m_port)
                        .arg(dir, tlsLines)
                        .toUtf8());
    // Radicale's errors show in the test's own error output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

RadicaleServer::~RadicaleServer()
{
    stop();
}

bool RadicaleServer::start()
{
    // No free port was found in the constructor.
    if (m_port == 0) return false;
    m_process.start(QStringLiteral("radicale"),
                    {QStringLiteral("--config"), m_dir.path() + QStringLiteral("/config")});
    // Fails, for example, when radicale cannot be found on the path.
    if (!m_process.waitForStarted()) return false;
    QElapsedTimer timer;
    timer.start();
    // Polls for up to 15 seconds and gives up early if radicale exits, e.g. on a bad config or a
    // taken port.
    while (timer.elapsed() < 15000 && m_process.state() == QProcess::Running) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        // Each attempt takes at most 200 ms to connect plus a 100 ms pause.
        if (socket.waitForConnected(200)) return true;
        QThread::msleep(100);
    }
    return false;
}

void RadicaleServer::stop()
{
    if (m_process.state() == QProcess::NotRunning) return;
    // A kill gives no clean shutdown; the storage in m_dir stays for a later start().
    m_process.kill();
    m_process.waitForFinished();
}

QUrl RadicaleServer::root() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/")
                    .arg(m_tls ? QLatin1String("https") : QLatin1String("http"))
                    .arg(m_port));
}

QUrl RadicaleServer::addressBook() const
{
    return root().resolved(QUrl(QStringLiteral("/%1/contacts/").arg(QLatin1String(kUser))));
}

QUrl RadicaleServer::calendar() const
{
    return root().resolved(QUrl(QStringLiteral("/%1/calendar/").arg(QLatin1String(kUser))));
}

} // namespace tessarin::test
