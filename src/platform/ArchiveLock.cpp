#include "platform/ArchiveLock.h"

#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tessarin::ArchiveLock
{

namespace
{
int g_fd = -1;
int g_depth = 0;

int lockFile()
{
    // Opened once and kept until the process ends, like the named mutex it stands for.
    if (g_fd < 0) {
        const QByteArray path = QFile::encodeName(lockFolder() + QStringLiteral("kxxjzzwl.lock"));
        g_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
    return g_fd;
}

// One wait with a time-out: polls the file lock until it is had or the time is up.
bool waitFor(int fd, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (t.elapsed() >= timeoutMs) return false;
        QThread::msleep(1);
    }
}
} // namespace

void acquire(int longestWaitMs)
{
    if (g_depth > 0) {
        ++g_depth;
        return;
    }
    const int fd = lockFile();
    if (fd >= 0) {
        while (!waitFor(fd, int(QRandomGenerator::global()->bounded(longestWaitMs + 1)))) {
            if (QCoreApplication::instance()) QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }
    // Without a lock file (no writable runtime folder) the program still works alone.
    g_depth = 1;
}

void release()
{
    if (g_depth <= 0) return;
    if (--g_depth == 0 && g_fd >= 0) ::flock(g_fd, LOCK_UN);
}

int depth()
{
    return g_depth;
}

} // namespace tessarin::ArchiveLock
