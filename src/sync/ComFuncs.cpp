#include "sync/ComFuncs.h"

#include "platform/Clock.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessarin
{

bool dayCopyNeedsGuard(quint32 current, quint32 previous)
{
    const quint32 threeQuarters = quint32(previous * 3u) / 4u;
    return current < threeQuarters;
}

QString DayCopyFolder(const QString &folder, int weekday)
{
    const QString name = QStringLiteral("Day%1").arg(weekday);
    const QString oldName = QStringLiteral("day%1").arg(weekday);
    QDir dir(folder);
    // Older installations wrote the configuration archive's copies under the lower-case
    // name; they move to the one spelling (on a file system that tells the two apart).
    if (!dir.exists(name) && dir.exists(oldName) && !dir.rename(oldName, name))
        return folder + oldName + u'/';
    return folder + name + u'/';
}

void KeepDayCopy(const QString &fileName, const QString &dataFolder, const QString &defaultFolder)
{
    const QString file = dataFolder + fileName;
    const QString dayFolder = DayCopyFolder(dataFolder, Clock::today().dayOfWeek());
    const QString dayCopy = dayFolder + fileName;

    // A data folder used for the first time takes the user's file from the default folder.
    if (!QFileInfo::exists(file) && dataFolder != defaultFolder &&
        QFileInfo::exists(defaultFolder + fileName))
        copyFileReplacing(defaultFolder + fileName, file);
    makePrivateFolder(dayFolder);
    if (!QFileInfo::exists(file)) return;

    // A file that shrank by more than a quarter since last week may have lost data: the
    // week-old copy is kept aside before it is replaced. Without a week-old copy the test
    // holds, and the copy finds no source.
    if (dayCopyNeedsGuard(fileSize32(file), fileSize32(dayCopy)))
        copyFileReplacing(dayCopy, dayCopy + QStringLiteral(".1"));
    copyFileReplacing(file, dayCopy);
}

void CopyMissingEzm(const QString &destination, const QString &source)
{
    if (destination.compare(source, Qt::CaseInsensitive) == 0) return;
    const QStringList names = QDir(source).entryList({QStringLiteral("*.ezm")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (QFileInfo::exists(destination + name)) break;
        copyFileReplacing(source + name, destination + name);
    }
}

} // namespace tessarin
