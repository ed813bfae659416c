// A Radicale CalDAV/CardDAV server for tests: started on a free port of 127.0.0.1 with its
// storage in a temporary folder and one user in a plain htpasswd file, owning an address
// book ("contacts") and a calendar ("calendar"). Stopping and starting again keeps the
// storage and the port. With `tls` it speaks HTTPS with a self-signed certificate, which
// the system's check refuses.
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace tessarin::test
{

class RadicaleServer
{
public:
    static constexpr char kUser[] = "alice";
    static constexpr char kPassword[] = "s3cret-密码";

    // Whether the radicale program is installed.
    static bool installed();

    explicit RadicaleServer(bool tls = false);
    ~RadicaleServer();

    // Starts the server and waits until it answers; false when it did not.
    bool start();
    // Kills the server at once, as a crash or a cut network would.
    void stop();

    QUrl root() const;
    QUrl addressBook() const;
    QUrl calendar() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_tls = false;
};

} // namespace tessarin::test
