#include "support/TestSupport.h"

#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace tessarin::test
{

StagedFolder::StagedFolder(bool withShippedData)
{
    const QString stage = qEnvironmentVariable("TESSARIN_STAGE_DIR");
    if (withShippedData && !stage.isEmpty() && QDir(stage).exists()) seedFolder(stage, m_dir.path());
    setAppPath(m_dir.path());
}

QString StagedFolder::path() const
{
    return m_dir.path() + u'/';
}

QString fixture(const QString &relative)
{
    return QStringLiteral(TESSARIN_FIXTURES "/") + relative;
}

QString toolPath()
{
    return qEnvironmentVariable("TESSARIN_TOOL");
}

QString writeStamp(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return QStringLiteral("%1:%2.%3")
        .arg(qulonglong(info.st_ino))
        .arg(qlonglong(info.st_mtim.tv_sec))
        .arg(qlonglong(info.st_mtim.tv_nsec));
}

} // namespace tessarin::test
