// The built-in archive passwords and name prefixes, read from the program folder's keys.ini
// so that an installation can change them. Each has a default that matches the archives the
// program ships and writes. Callers never log or show these values.
#pragma once

#include <QString>

namespace tessarin::Keys
{

// Password of the configuration and reference archives ("ConfigPassword").
QString configPassword();
// Fixed nine-letter start of every user archive's password ("UserPrefix").
QString userPrefix();
// Fixed start of every synchronisation package's password ("PackagePrefix").
QString packagePrefix();
// Password of the note, photo and mail archives ("AttachmentPassword").
QString attachmentPassword();

} // namespace tessarin::Keys
