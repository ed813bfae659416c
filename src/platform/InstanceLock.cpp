#include "platform/InstanceLock.h"

#include "platform/ProgramFolder.h"

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tessarin::InstanceLock
{

namespace
{

const char kClosing[] = "closing";

int &heldFd()
{
    static int fd = -1;
    return fd;
}

QByteArray lockPath()
{
    return QFile::encodeName(lockFolder() + QStringLiteral("Tessarin.lock"));
}

} // namespace

bool tryAcquire()
{
    int &fd = heldFd();
    if (fd >= 0) return true;
    const QByteArray path = lockPath();
    const int f = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (f < 0) return true; // no runtime folder: nothing to guard with, run anyway
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        ::close(f);
        return false;
    }
    fd = f;
    // Clears the mark an ended copy left behind; a failure leaves only a stale word there.
    [[maybe_unused]] const int cleared = ::ftruncate(f, 0);
    return true;
}

void markClosing()
{
    const int fd = heldFd();
    if (fd < 0) return;
    if (::pwrite(fd, kClosing, sizeof kClosing - 1, 0) < 0) return; // the mark is a courtesy only
}

bool holderIsClosing()
{
    QFile file(QFile::decodeName(lockPath()));
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray(kClosing);
}

} // namespace tessarin::InstanceLock
