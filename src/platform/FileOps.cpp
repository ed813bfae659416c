/*
 * File helpers built on QFile, QSaveFile and POSIX mkdir, each reporting success only through its
 * return value.
 */
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>

namespace tessarin
{

bool copyFileReplacing(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly)) return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunk);
        // An empty read with an error set means the source failed; cancelWriting leaves the target
        // untouched.
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            target.cancelWriting();
            return false;
        }
        if (target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            return false;
        }
    }
    return target.commit();
}

quint32 fileSize32(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0xFFFFFFFFu;
    return quint32(file.size());
}

bool makePrivateFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(path).isDir()) return true;
    const QString parent = QFileInfo(path).absolutePath();
    // Parents are created first, recursively, stopping at the root, where the parent equals the
    // path.
    if (parent != path && !makePrivateFolder(parent)) return false;
    // A failed mkdir still counts as success when the folder now exists, for example when another
    // process created it in the meantime.
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || QFileInfo(path).isDir();
}

} // namespace tessarin
