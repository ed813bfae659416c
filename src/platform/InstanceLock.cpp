#include "platform/InstanceLock.h"

#include "platform/ProgramFolder.h"

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tessarin::InstanceLock
{

bool tryAcquire()
{
    static int fd = -1;
    if (fd >= 0) return true;
    const QByteArray path = QFile::encodeName(lockFolder() + QStringLiteral("Tessarin.lock"));
    const int f = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (f < 0) return true; // no runtime folder: nothing to guard with, run anyway
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        ::close(f);
        return false;
    }
    fd = f;
    return true;
}

} // namespace tessarin::InstanceLock
