#include "platform/LockFile.h"

#include "platform/LangFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarin
{

int openLockFile(const QString &path, QString *error)
{
    // Read access is all flock needs, so copies started by other accounts that share the
    // program folder can take the same lock. O_NONBLOCK keeps a FIFO put in its place
    // from stopping the program at open.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    QString why;
    if (fd < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) why = QStringLiteral("not a regular file");
    }
    if (why.isEmpty()) return fd;
    if (fd >= 0) ::close(fd);
    *error = langMessage(QStringLiteral("LockFileUnusable"),
                         QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(path), why));
    return -1;
}

QString langMessage(const QString &key, const QString &detail)
{
    const QString text = GetLangStr(key);
    return (text.isEmpty() ? key + QStringLiteral(": ") : text) + detail;
}

} // namespace tessarin
