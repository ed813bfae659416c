/*
 * Keeps sync lines in a log file in the user's data folder, holding only the newest kDavLogLines
 * lines.
 */
#include "sync/DavSyncLog.h"

#include "platform/Session.h"

#include <QFile>
#include <QSaveFile>

namespace tessarin
{

QString DavLogPath()
{
    return session().UserDataPath + QStringLiteral("DavSync.log");
}

Status AppendDavLog(const QString &path, const QStringList &lines)
{
    QStringList all = ReadDavLog(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A line of an item's name never holds a line break of its own.
    for (const QString &line : lines)
        all << QString(line).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // With three lines over the limit, the oldest three go.
    if (all.size() > kDavLogLines) all.remove(0, all.size() - kDavLogLines);

    // QSaveFile replaces the log only on commit; a failed write leaves the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write((all.join(QLatin1Char('\n')) + u'\n').toUtf8()) < 0 ||
        !file.commit())
        return Status::error(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return {};
}

QString ReadDavLog(const QString &path)
{
    QFile file(path);
    // A missing log reads as empty.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace tessarin
