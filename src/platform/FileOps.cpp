#include "platform/FileOps.h"

#include <QFile>
#include <QSaveFile>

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

} // namespace tessarin
