#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tessarin
{

namespace
{

QString &storedPath()
{
    static QString path;
    return path;
}

QString withSlash(QString folder)
{
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

QString resolve()
{
    const QString exeDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    const QString env = qEnvironmentVariable("TESSARIN_HOME");
    if (!env.isEmpty()) {
        // A folder of its own still needs the shipped files (language files, reference
        // archive, icons, help) that the installed program folder holds.
        QDir().mkpath(env);
        if (QDir(env).absolutePath() != QDir(exeDir).absolutePath()) seedFolder(exeDir, env);
        return env;
    }
    if (QFileInfo(exeDir).isWritable()) return exeDir;
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = data + QStringLiteral("/tessarin");
    QDir().mkpath(folder);
    seedFolder(exeDir, folder);
    return folder;
}

} // namespace

QString appPath()
{
    QString &p = storedPath();
    if (p.isEmpty()) p = withSlash(resolve());
    return p;
}

void setAppPath(const QString &folder)
{
    storedPath() = withSlash(folder);
}

bool seedFolder(const QString &from, const QString &to)
{
    bool ok = true;
    const QDir src(from);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + src.relativeFilePath(file);
        if (QFileInfo::exists(target) || QFileInfo(file).isExecutable())
            continue; // the program itself stays where it is installed
        QDir().mkpath(QFileInfo(target).absolutePath());
        ok = QFile::copy(file, target) && ok;
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    return ok;
}

} // namespace tessarin
