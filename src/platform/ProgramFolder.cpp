/*
 * Resolves the program folder once, caches it, and copies data files from the shipped folder into
 * it. appPath resolves lazily through resolve, which takes TESSARIN_HOME, then the executable's
 * folder when that folder holds the shipped files and is writable, else the XDG data folder.
 * setAppPath replaces the cached value at any time. Every folder handed out passes through
 * withSlash, so it is absolute, cleaned and ends in "/". The shipped folder is recognised by
 * language/English.ini.
 */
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
    // Empty until appPath or setAppPath fills it; appPath resolves again only while it is empty.
    static QString path;
    return path;
}

QString withSlash(QString folder)
{
    // Cleaned and made absolute so that comparisons such as folder != shipped compare like with
    // like: "/opt/x/bin/../share/tessarin" becomes "/opt/x/share/tessarin/".
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

QString executableFolder()
{
    // Without an application object the current directory stands in for the executable's folder.
    return withSlash(QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                  : QDir::currentPath());
}

bool holdsShippedFiles(const QString &folder)
{
    return QFileInfo(folder + QStringLiteral("language/English.ini")).isFile();
}

// The shipped folder next to the executable: in place, or installed; empty when neither.
QString installedShippedFolder()
{
    const QString exeDir = executableFolder();
    if (holdsShippedFiles(exeDir)) return exeDir;
    const QString installed = withSlash(exeDir + QStringLiteral("../share/tessarin"));
    return holdsShippedFiles(installed) ? installed : QString();
}

QString resolve()
{
    const QString exeDir = executableFolder();
    const QString shipped = installedShippedFolder();
    QString folder = qEnvironmentVariable("TESSARIN_HOME");
    // Runs in place only when TESSARIN_HOME is unset, the shipped files lie beside the executable
    // and that folder is writable; nothing is seeded then.
    if (folder.isEmpty() && shipped == exeDir && QFileInfo(exeDir).isWritable()) return exeDir;
    if (folder.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
        folder = data + QStringLiteral("/tessarin");
    }
    folder = withSlash(folder);
    QDir().mkpath(folder);
    // Seeding runs on each resolve but keeps files already present; it is skipped when the chosen
    // folder is the shipped one.
    if (!shipped.isEmpty() && folder != shipped) seedFolder(shipped, folder, true);
    return folder;
}

// Files of a shipped folder that the program writes to, by their path relative to it.
bool isDataFile(const QString &relative)
{
    // Files under language/ count only one level down: "language/English/RptAddrBook.frf" is data,
    // "language/English.ini" is not.
    return relative.startsWith(QLatin1String("dat/")) || relative == QLatin1String("keys.ini") ||
           (relative.startsWith(QLatin1String("language/")) && relative.count(u'/') > 1);
}

} // namespace

QString appPath()
{
    QString &p = storedPath();
    if (p.isEmpty()) p = resolve();
    return p;
}

void setAppPath(const QString &folder)
{
    storedPath() = withSlash(folder);
}

QString shippedPath()
{
    const QString installed = installedShippedFolder();
    return installed.isEmpty() ? appPath() : installed;
}

bool seedFolder(const QString &from, const QString &to, bool dataOnly)
{
    bool ok = true;
    const QDir src(from);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = src.relativeFilePath(file);
        const QString target = to + u'/' + relative;
        // Existing targets are never overwritten, and executables are never copied, even without
        // dataOnly.
        if (QFileInfo::exists(target) || QFileInfo(file).isExecutable())
            continue; // the program itself stays where it is installed
        if (dataOnly && !isDataFile(relative)) continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        // A failed copy makes the result false, but the loop goes on with the remaining files.
        ok = QFile::copy(file, target) && ok;
        // Copies of read-only shipped files get owner write permission so the program can change
        // them later.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    return ok;
}

} // namespace tessarin
