/*
 * Reads the first eight characters of /etc/machine-id, upper-cased, or returns empty when the file
 * cannot be opened.
 */
#include "platform/MachineId.h"

#include <QFile>

namespace tessarin
{

QString volumeSerial()
{
    QFile f(QStringLiteral("/etc/machine-id"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.read(8)).toUpper();
}

} // namespace tessarin
