/*
 * Reads and writes members of the zip archives that hold note bodies, mail bodies and attached
 * files for the session's user, all under one attachment password. The archive name decides the
 * folder. A name containing .gdb lives in the user's data folder. Any other name is a mail archive
 * in the msg folder, with .ezm added. The archive operations take the archive lock through
 * MemberLock first and refuse names that could leave their folder. Reads report failure as false
 * and log it, while writes return a Status. A note body kept in an archive is replaced by a marker
 * plus the archive's number.
 */
#include "notebook/MemberStore.h"

#include "platform/ArchiveLock.h"
#include "platform/Gbk.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/Keys.h"
#include "storage/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcMemberStore, "tessarin.notebook.memberstore")

namespace tessarin::MemberStore
{

namespace
{

const QString kMarker = QStringLiteral("@!@");

// A name that stays inside the folder it is joined to.
bool isPlainName(const QString &name)
{
    // Rejects names that are empty or only whitespace, names with either slash, and "." or "..",
    // so that joining the name to a folder stays inside it.
    return !name.trimmed().isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != u"." &&
           name != u"..";
}

bool isMailArchive(const QString &archiveName)
{
    // Any name without .gdb counts as a mail archive, and archivePath then puts it in the mail
    // folder.
    return !archiveName.contains(QStringLiteral(".gdb"));
}

// Holds the archive lock with the member store's wait.
class MemberLock : public ArchiveLocker
{
public:
    // The lock is held for the life of the object, so each operation keeps it until it returns.
    MemberLock() : ArchiveLocker(ArchiveLock::MemberStoreWaitMs) {}
};

Status refused(const QString &what, const QString &name)
{
    return Status::error(QStringLiteral("The %1 name \"%2\" may not name a folder").arg(what, name));
}

// Reads a member for one of the read operations: false (and a line in the log) on any
// failure, so that a damaged archive reads as an absent member.
bool readMember(const QString &path, const QString &memberName, QByteArray *bytes)
{
    bytes->clear();
    // A missing file, empty path or bad member name returns false without a log line; only archive
    // errors are logged.
    if (path.isEmpty() || !isPlainName(memberName) || !QFileInfo::exists(path)) return false;
    const Status status = ZipArchive::readMember(path, memberName, Keys::attachmentPassword(), bytes);
    if (!status) qCWarning(lcMemberStore).noquote() << status.message();
    return status.ok();
}

Status writeMember(const QString &archiveName, const QString &memberName, const QByteArray &bytes)
{
    const QString path = archivePath(archiveName);
    if (path.isEmpty()) return refused(QStringLiteral("archive"), archiveName);
    if (!isPlainName(memberName)) return refused(QStringLiteral("member"), memberName);
    QDir().mkpath(QFileInfo(path).path()); // the mail folder may not exist yet; a failure shows in the write
    return ZipArchive::writeMember(path, memberName, bytes, Keys::attachmentPassword());
}

QString userArchive(const QString &baseName)
{
    return baseName + QStringLiteral(".gdb");
}

} // namespace

QString mailFolder()
{
    const QString defaultFolder = appPath() + QStringLiteral("dat/");
    const QString data = session().UserDataPath;
    // When the user data path is the default dat/ folder, msg/ sits in the program folder beside
    // it; otherwise msg/ is inside the user's own data folder.
    return (data == defaultFolder ? appPath() : data) + QStringLiteral("msg/");
}

QString archivePath(const QString &archiveName)
{
    if (!isPlainName(archiveName)) return {};
    if (isMailArchive(archiveName)) return mailFolder() + archiveName + QStringLiteral(".ezm");
    // A .gdb name is joined to the user data path as it stands, with no extension added.
    return session().UserDataPath + archiveName;
}

QString noteArchiveName(int n)
{
    // The current user name comes first; user "A" and n = 2 give "ANote2.gdb".
    return session().CurUserName + QStringLiteral("Note") + QString::number(n) + QStringLiteral(".gdb");
}

QString noteMemberName(qint64 id)
{
    return QStringLiteral("note") + QString::number(id) + QStringLiteral(".txt");
}

QString noteBodyReference(int n)
{
    // noteBodyReference(3) gives the marker followed by "3", which noteArchiveNumber reads back.
    return kMarker + QString::number(n);
}

bool isArchivedBody(const QString &body)
{
    return body.contains(kMarker);
}

int noteArchiveNumber(const QString &body)
{
    // Skips the three marker characters and reads up to six characters as the number; text that is
    // not a number, or 0, gives archive 1.
    return std::max(1, body.mid(3, 6).trimmed().toInt());
}

Status SaveToZip(const QString &archiveName, const QString &memberName, const QByteArray &bytes)
{
    const MemberLock lock;
    if (!lock.ok()) return Status::error(ArchiveLock::error());
    return writeMember(archiveName, memberName, bytes);
}

Status StreamToZip(const QString &archiveName, const QString &memberName, QIODevice *stream)
{
    const MemberLock lock;
    if (!lock.ok()) return Status::error(ArchiveLock::error());
    // The stream is read from its start, wherever the caller left its position.
    if (!stream->seek(0))
        return Status::error(
            QStringLiteral("The content for %1 cannot be read: %2").arg(memberName, stream->errorString()));
    return writeMember(archiveName, memberName, stream->readAll());
}

bool LoadFromZip(const QString &archiveName, const QString &memberName, QByteArray *stream)
{
    const MemberLock lock;
    if (!lock.ok()) return false; // reported like an unreadable archive
    const QString path = archivePath(archiveName);
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    QByteArray bytes;
    // The member is appended to what the stream already holds, and the result is true whenever the
    // stream ends up non-empty.
    if (readMember(path, memberName, &bytes)) stream->append(bytes);
    return !stream->isEmpty();
}

bool ExtractFromZip(const QString &archiveName, const QString &memberName, QByteArray *buffer, QString *file)
{
    const MemberLock lock;
    if (!lock.ok()) return false; // reported like an unreadable archive
    const QString path = archivePath(archiveName);
    if (path.isEmpty() || !isPlainName(memberName) || !QFileInfo::exists(path)) return false;
    buffer->clear();
    // An unreadable member still leaves an empty buffer, which is written out below as an empty
    // file.
    if (!readMember(path, memberName, buffer)) buffer->clear();

    // Mail members go to the program's tmp/ folder, and note archive members to the user data
    // folder.
    const QString folder =
        isMailArchive(archiveName) ? appPath() + QStringLiteral("tmp/") : session().UserDataPath;
    const QString target = folder + memberName;
    QDir().mkpath(folder); // the main window makes it at start; a failure shows in the write below
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(*buffer) != buffer->size() || !out.commit()) {
        qCWarning(lcMemberStore).noquote()
            << QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
        return false;
    }
    if (file) *file = target;
    // The file is written even when the buffer is empty, but an empty member returns false.
    return !buffer->isEmpty();
}

bool ExistsInZip(const QString &archiveName, const QString &memberName)
{
    const MemberLock lock;
    if (!lock.ok()) return false; // reported like an unreadable archive
    const QString path = archivePath(archiveName);
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    QStringList names;
    if (const Status status = ZipArchive::listMembers(path, &names); !status) {
        qCWarning(lcMemberStore).noquote() << status.message();
        return false;
    }
    // Names are compared with case kept, so "Note1.txt" does not find "note1.txt".
    return names.contains(memberName, Qt::CaseSensitive);
}

// The archive is the year and month; the member is day and time as eight digits, then the trimmed
// title's GBK byte length, then the size. A 2-byte title and a size of 1234 add "21234.htm" after
// the time digits.
MailNames MailZipNames(const QDateTime &sendTime, const QString &title, qint64 mailSize)
{
    // Lengths of stored text count GBK bytes, as the archives of older installations do.
    return {sendTime.toString(QStringLiteral("yyyyMM")),
            sendTime.toString(QStringLiteral("ddHHmmss")) + QString::number(gbkLength(title.trimmed())) +
                QString::number(mailSize) + QStringLiteral(".htm")};
}

bool LoadMailBody(QByteArray *stream, qint64 mailSize, const QString &title, const QDateTime &sendTime)
{
    const MemberLock lock;
    if (!lock.ok()) return false; // reported like an unreadable archive
    const MailNames names = MailZipNames(sendTime, title, mailSize);
    stream->clear();
    // The archive name carries no .gdb, so archivePath places it in the mail folder with .ezm
    // added.
    return readMember(archivePath(names.archive), names.member, stream) && !stream->isEmpty();
}

Status AddToZipFile(const QString &baseName, const QString &sourceFile, const QString &prefix,
                    QString *member)
{
    const MemberLock lock;
    if (!lock.ok()) return Status::error(ArchiveLock::error());
    QString name = prefix + QFileInfo(sourceFile).fileName();
    // Separators in the prefix or file name become underscores, so the joined name passes the
    // plain-name check in writeMember.
    name.replace(u'/', u'_').replace(u'\\', u'_');
    QFile source(sourceFile);
    if (!source.open(QIODevice::ReadOnly))
        return Status::error(QStringLiteral("Cannot read %1: %2").arg(sourceFile, source.errorString()));
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return Status::error(QStringLiteral("Cannot read %1: %2").arg(sourceFile, source.errorString()));
    // userArchive adds .gdb, so the file goes into the archive in the user data folder.
    if (Status s = writeMember(userArchive(baseName), name, bytes); !s) return s;
    if (member) *member = name;
    return {};
}

Status ListZip(const QString &archiveName, QList<ZipArchive::MemberInfo> *members)
{
    // The list is cleared before the lock is taken, so every failure leaves it empty.
    members->clear();
    const MemberLock lock;
    if (!lock.ok()) return Status::error(ArchiveLock::error());
    const QString path = archivePath(archiveName);
    if (path.isEmpty()) return refused(QStringLiteral("archive"), archiveName);
    return ZipArchive::listMembers(path, members);
}

Status DelFromZip(const QString &baseName, const QString &memberName)
{
    const MemberLock lock;
    if (!lock.ok()) return Status::error(ArchiveLock::error());
    const QString path = archivePath(userArchive(baseName));
    if (path.isEmpty()) return refused(QStringLiteral("archive"), baseName);
    if (!isPlainName(memberName)) return refused(QStringLiteral("member"), memberName);
    return ZipArchive::deleteMember(path, memberName);
}

int GetNoteFileNum()
{
    const MemberLock lock;
    // Returns the first archive number whose file is missing or still below NoteArchiveLimit
    // bytes.
    for (int n = 1;; ++n) {
        QFile file(archivePath(noteArchiveName(n)));
        if (!file.exists()) return n;
        // A file that cannot be opened counts as full.
        if (file.open(QIODevice::ReadOnly) && file.size() < NoteArchiveLimit) return n;
    }
}

} // namespace tessarin::MemberStore
