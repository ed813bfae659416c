#include "platform/ArchiveLock.h"

#include "platform/LockFile.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <sys/file.h>
#include <unistd.h>

namespace tessarin::ArchiveLock
{

namespace
{
int g_fd = -1;
QString g_path; // the lock file g_fd holds open
int g_depth = 0;
int g_waitLimitMs = 120000;
QString g_error;

// The lock file of the current program folder, kept open like the named mutex it stands
// for; reopened when the program folder changed while the lock was not held.
int lockFile()
{
    const QString path = appPath() + QStringLiteral("kxxjzzwl.lock");
    if (g_fd >= 0 && g_path == path) return g_fd;
    if (g_fd >= 0) ::close(g_fd);
    g_path = path;
    g_fd = openLockFile(path, &g_error);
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

bool acquire(int longestWaitMs)
{
    if (g_depth > 0) {
        ++g_depth;
        return true;
    }
    g_error.clear();
    const int fd = lockFile();
    if (fd < 0) return false;
    QElapsedTimer waited;
    waited.start();
    while (!waitFor(fd, int(QRandomGenerator::global()->bounded(longestWaitMs + 1)))) {
        if (waited.elapsed() >= g_waitLimitMs) {
            g_error = langMessage(QStringLiteral("ArchiveLockBusy"), QDir::toNativeSeparators(g_path));
            return false;
        }
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    g_depth = 1;
    return true;
}

void release()
{
    if (g_depth <= 0) return;
    if (--g_depth == 0 && g_fd >= 0) ::flock(g_fd, LOCK_UN);
}

QString error()
{
    return g_error;
}

int depth()
{
    return g_depth;
}

int waitLimitMs()
{
    return g_waitLimitMs;
}

void setWaitLimitMs(int ms)
{
    g_waitLimitMs = ms;
}

} // namespace tessarin::ArchiveLock
