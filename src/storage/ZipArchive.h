// A password-protected ZIP archive as the store uses it: members without folders, names
// compared without regard to case, deflate at level 1, traditional PKWARE encryption.
// Writing replaces one member (or adds it) and keeps all others; the archive is written to
// a temporary file, flushed and renamed over the old one (ZipFileSource), so a failed or
// interrupted write leaves the old archive whole; a write first removes the temporary files
// of killed writes. Callers hold the archive lock.
#pragma once

#include "storage/Status.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tessarin::ZipArchive
{

// The most bytes a member may unpack to: well above any real table or body, and a bound on
// what a crafted archive can make the program allocate.
constexpr qint64 kMaxMemberSize = qint64(1) << 30;

// Reads member `name`. An absent archive or member gives empty bytes and an ok status; a
// member that cannot be read (wrong password, damage, more than `maxSize` bytes unpacked,
// not enough memory) gives an error. A file of zero bytes counts as an absent archive
// everywhere here; a file that holds more than its ZIP directory accounts for, or members
// whose names differ only in letter case, is damaged (ZipLayout) for every operation.
Status readMember(const QString &archive, const QString &name, const QString &password, QByteArray *out,
                  qint64 maxSize = kMaxMemberSize);

// Adds or replaces members; an empty or blank name writes nothing, and a name with a folder
// part ("/" or "\\") is an error. A damaged archive is an error and is never rewritten.
Status writeMembers(const QString &archive, const QList<QPair<QString, QByteArray>> &members,
                    const QString &password);
inline Status writeMember(const QString &archive, const QString &name, const QByteArray &bytes,
                          const QString &password)
{
    return writeMembers(archive, {{name, bytes}}, password);
}

// Names of the members (empty list for an absent archive).
Status listMembers(const QString &archive, QStringList *names);

// A member as the archive's directory describes it, without reading its content.
struct MemberInfo {
    QString name;
    quint32 crc = 0;  // CRC-32 of the unpacked bytes
    qint64 size = -1; // unpacked size
};
// The directory of the archive (empty for an absent archive).
Status listMembers(const QString &archive, QList<MemberInfo> *members);

// Removes a member; an absent member is not an error. Removing the last member removes the
// archive file.
Status deleteMember(const QString &archive, const QString &name);

} // namespace tessarin::ZipArchive
