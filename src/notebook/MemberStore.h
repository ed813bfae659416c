// The member store: bulky content (note bodies, card photos, mail bodies) kept as single
// members of further password-protected archives, with only a reference in the table row.
//
//   kind        archive file                                     member
//   note body   UserDataPath + CurUserName + "Note" + N + ".gdb"  "note" + Id + ".txt"
//   photo       UserDataPath + CurUserName + "Photo.gdb"          card name + picture file name
//   mail body   mailFolder() + yyyyMM + ".ezm"                    see MailZipNames
//
// An archive name that contains ".gdb" is a file of the user data folder; any other is a
// bare mail archive name. Every archive is encrypted with the attachment password of
// keys.ini. Member names are looked up without regard to case, except by ExistsInZip.
// Names that could leave their folder (a separator, "..") are refused: reads report false,
// writes an error.
//
// Every operation holds the archive lock (with the member store's longer random wait) from
// before it opens an archive until it has finished, also on failure. Reads report failure
// only through their result (and the log); writes return the error to the caller.
#pragma once

#include "storage/Status.h"
#include "storage/ZipArchive.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QIODevice;

namespace tessarin::MemberStore
{

// Archives of note bodies fill up to this size before the next number is taken.
inline constexpr qint64 NoteArchiveLimit = 1048576;

// Mail archives: the application's "msg/" folder when the user data folder is the default
// one (AppPath + "dat/"), else the user data folder's "msg/". With a trailing "/".
QString mailFolder();

// The file an archive name stands for; empty when the name could leave its folder.
QString archivePath(const QString &archiveName);

// CurUserName + "Note" + n + ".gdb".
QString noteArchiveName(int n);
// "note" + id + ".txt".
QString noteMemberName(qint64 id);
// The NoteBook.body reference "@!@" + n.
QString noteBodyReference(int n);
// Whether a NoteBook.body refers to an archive (else it is an inline body of older data).
bool isArchivedBody(const QString &body);
// The archive number of a body reference: characters 4 to 9, trimmed; below 1 (or not a
// number) gives 1.
int noteArchiveNumber(const QString &body);

// Writes `bytes` as the member, replacing a member of the same name in any letter case, and
// creates the archive when it does not exist.
Status SaveToZip(const QString &archiveName, const QString &memberName, const QByteArray &bytes);
// As SaveToZip with the whole stream, read from position 0.
Status StreamToZip(const QString &archiveName, const QString &memberName, QIODevice *stream);

// Appends the member's bytes to `stream`. True when `stream` then holds at least one byte;
// a missing archive returns false, leaves `stream` unchanged and creates nothing.
bool LoadFromZip(const QString &archiveName, const QString &memberName, QByteArray *stream);

// Reads the member into `buffer` (emptied first) and writes it as a file: AppPath + "tmp/" +
// member for a mail archive, UserDataPath + member for a ".gdb" archive; the file is written
// even when empty. `file` receives its path. True when `buffer` holds at least one byte and
// the file was written. A missing archive returns false and writes nothing.
bool ExtractFromZip(const QString &archiveName, const QString &memberName, QByteArray *buffer,
                    QString *file = nullptr);

// Whether the archive has an entry named exactly `memberName`, letter case included.
bool ExistsInZip(const QString &archiveName, const QString &memberName);

// The archive and member name of a mail body, from the mail row.
struct MailNames {
    QString archive; // yyyyMM
    QString member;  // ddHHmmss + GBK length of the trimmed title + mailSize + ".htm"
};
MailNames MailZipNames(const QDateTime &sendTime, const QString &title, qint64 mailSize);

// Reads the mail body named by MailZipNames into `stream` (emptied first). True when it
// holds at least one byte.
bool LoadMailBody(QByteArray *stream, qint64 mailSize, const QString &title, const QDateTime &sendTime);

// Adds the whole file `sourceFile` to UserDataPath + baseName + ".gdb" as prefix + the file
// name part of `sourceFile`. A separator in the prefix (a card named "A/B") becomes "_", so
// that the member never names a folder; `member` receives the name written.
Status AddToZipFile(const QString &baseName, const QString &sourceFile, const QString &prefix,
                    QString *member = nullptr);

// The directory of an archive (its members' names, CRCs and sizes), read without unpacking
// anything; a missing archive gives an empty list.
Status ListZip(const QString &archiveName, QList<ZipArchive::MemberInfo> *members);

// Deletes the member from UserDataPath + baseName + ".gdb"; an absent member is no error.
Status DelFromZip(const QString &baseName, const QString &memberName);

// The first note archive number N >= 1 whose file does not exist or is shorter than
// NoteArchiveLimit; a file whose size cannot be read counts as full.
int GetNoteFileNum();

} // namespace tessarin::MemberStore
