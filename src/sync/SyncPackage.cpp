/*
 * Builds and reads the companion file beside a package. The file holds the writing installation's
 * identity and the package's MD5 digest, each on its own CRLF-ended line. readCompanion reads both
 * back in a form comparable with installationIdentity and fileDigest.
 */
#include "sync/SyncPackage.h"

#include "platform/MachineId.h"
#include "platform/Pinyin.h"
#include "platform/ProgramFolder.h"
#include "storage/Keys.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

namespace tessarin::SyncPackage
{

QString installationIdentity()
{
    // The folder and serial are joined with no separator.
    return appPath() + volumeSerial();
}

QString password(const QString &userName)
{
    return Keys::packagePrefix() + PinyinInitials(userName);
}

QString fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    // addData reads the open file to its end; a read failure yields "" just as an unopenable file
    // does.
    if (!hash.addData(&file)) return {};
    return QString::fromLatin1(hash.result().toHex());
}

Status writeCompanion(const QString &companionPath, const QString &packagePath, QString *digest)
{
    const QString sum = fileDigest(packagePath);
    if (sum.isEmpty()) return Status::error(QStringLiteral("%1 cannot be read").arg(packagePath));
    // QSaveFile replaces the companion only on commit, so a failed write leaves any earlier
    // companion in place.
    QSaveFile file(companionPath);
    if (!file.open(QIODevice::WriteOnly)) return Status::error(file.errorString());
    file.write((installationIdentity() + QStringLiteral("\r\n") + sum + QStringLiteral("\r\n")).toUtf8());
    if (!file.commit()) return Status::error(QStringLiteral("%1: %2").arg(companionPath, file.errorString()));
    if (digest) *digest = sum;
    return {};
}

bool readCompanion(const QString &companionPath, Companion *companion)
{
    QFile file(companionPath);
    // A companion is two short lines; anything far longer is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) return false;
    // Splitting on '\n' and trimming accepts CRLF and LF alike; missing lines read as empty, and
    // the digest is lower-cased to match fileDigest's hex.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    companion->identity = lines.value(0).trimmed();
    companion->digest = lines.value(1).trimmed().toLower();
    return true;
}

} // namespace tessarin::SyncPackage
