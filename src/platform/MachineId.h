// The machine's identity where the system asks for the volume serial of drive C:.
#pragma once

#include <QString>

namespace tessarin
{

// The first eight hexadecimal digits of /etc/machine-id, upper-cased ("" when unreadable).
QString volumeSerial();

} // namespace tessarin
