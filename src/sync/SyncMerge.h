// The merge of a synchronisation package into the signed-in user's tables and archives
// (used by TDataSync's import). The package is read whole and every table in it decoded
// before anything local changes, so a damaged package changes nothing.
#pragma once

#include "storage/Status.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace tessarin
{

class Tdm;
struct SyncHooks;

// Every member of a package by its lower-case name (member names do not differ by case).
struct PackageMembers {
    QHash<QString, QByteArray> byName;
    bool has(const QString &name) const { return byName.contains(name.toLower()); }
    QByteArray member(const QString &name) const { return byName.value(name.toLower()); }
};

// Reads every member of the package; an error when the archive or any member cannot be read.
Status ReadPackageMembers(const QString &package, const QString &password, PackageMembers *members);

// Merges the package's tables, note bodies and mail bodies into `d`'s user tables and the
// user's archives. An error before the first change (a table member that is not a table)
// leaves everything as it was; `refused` is then set.
Status MergePackage(Tdm &d, const PackageMembers &package, const SyncHooks &hooks, bool *refused);

} // namespace tessarin
