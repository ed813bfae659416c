// The files of a synchronisation package beside the package itself: the companion file
// (package + ".ID") that names the installation which wrote the package and the package's
// MD5 digest, and the password every member of a package is encrypted with.
#pragma once

#include "storage/Status.h"

#include <QString>

namespace tessarin::SyncPackage
{

// This installation: the program folder followed by the machine's volume serial.
QString installationIdentity();

// The package password of a user: the package prefix of keys.ini followed by the pinyin
// initials of the user name. Built when needed, never stored.
QString password(const QString &userName);

// The MD5 digest of a file's bytes as 32 lower-case hexadecimal digits ("" when unreadable).
QString fileDigest(const QString &path);

struct Companion {
    QString identity; // first line
    QString digest;   // second line
};

// Writes `companionPath`: this installation's identity, then the digest of `packagePath`.
// `digest` receives the digest written.
Status writeCompanion(const QString &companionPath, const QString &packagePath, QString *digest = nullptr);

// Reads both lines; false when the file cannot be read.
bool readCompanion(const QString &companionPath, Companion *companion);

} // namespace tessarin::SyncPackage
