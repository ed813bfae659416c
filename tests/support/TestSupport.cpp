#include "support/TestSupport.h"

#include "platform/ProgramFolder.h"

#include <QDir>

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

} // namespace tessarin::test
