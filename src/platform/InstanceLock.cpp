#include "platform/InstanceLock.h"

#include "platform/LockFile.h"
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

QString lockPath()
{
    return appPath() + QStringLiteral("Tessarin.lock");
}

// The lock is opened read-only (copies of other accounts must open it too), so the mark is
// written through a descriptor of its own; the mark is a courtesy only, a failure leaves
// a stale or missing word there.
void writeMark(const QByteArray &mark)
{
    const int w = ::open(QFile::encodeName(lockPath()).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (w < 0) return;
    if (::ftruncate(w, 0) == 0 && !mark.isEmpty()) {
        [[maybe_unused]] const ssize_t written = ::write(w, mark.constData(), size_t(mark.size()));
    }
    ::close(w);
}

} // namespace

Outcome tryAcquire(QString *error)
{
    int &fd = heldFd();
    if (fd >= 0) return Outcome::Held;
    QString why;
    const int f = openLockFile(lockPath(), &why);
    if (f < 0) {
        if (error) *error = why;
        return Outcome::Unusable;
    }
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        ::close(f);
        return Outcome::OtherCopyRuns;
    }
    fd = f;
    writeMark({}); // the mark an ended copy left behind
    return Outcome::Held;
}

void markClosing()
{
    if (heldFd() >= 0) writeMark(QByteArray(kClosing));
}

bool holderIsClosing()
{
    QFile file(lockPath());
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray(kClosing);
}

} // namespace tessarin::InstanceLock
