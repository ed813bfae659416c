#include "platform/InstanceLock.h"

#include "platform/LockFile.h"
#include "platform/ProgramFolder.h"

#include <sys/file.h>
#include <unistd.h>

namespace tessarin::InstanceLock
{

Outcome tryAcquire(QString *error)
{
    static int fd = -1;
    if (fd >= 0) return Outcome::Held;
    QString why;
    const int f = openLockFile(appPath() + QStringLiteral("Tessarin.lock"), &why);
    if (f < 0) {
        if (error) *error = why;
        return Outcome::Unusable;
    }
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        ::close(f);
        return Outcome::OtherCopyRuns;
    }
    fd = f;
    return Outcome::Held;
}

} // namespace tessarin::InstanceLock
