/*
 * Turns notes into RTF files and files back into notes. Export walks the listed rows, loads each
 * body with loadNoteBody, serializes it with SaveRichLines and writes it through QSaveFile.
 * uniqueName keeps names apart within one batch using a lower-case set. Import appends and posts a
 * row per file to get its Id, streams the file's bytes into a member of the current note archive,
 * then sets the row's body reference. A file whose body cannot be stored has its row deleted. The
 * table is saved once, after all files.
 */
#include "notebook/NoteFiles.h"

#include "notebook/MemberStore.h"
#include "notebook/NoteBodies.h"
#include "notebook/RichText.h"
#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "storage/GreenTbl.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTextDocument>

namespace tessarin
{

namespace
{

QString withoutUnsafeCharacters(QString text)
{
    static const QString unsafe = QStringLiteral("*/:<>?\\|\"");
    // Removes every listed character and every control character rather than replacing them, so
    // the name gets shorter.
    text.removeIf([](QChar c) { return unsafe.contains(c) || c.category() == QChar::Other_Control; });
    return text;
}

Status writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // QSaveFile replaces the target only on a successful commit. A short write or a failed commit
    // returns the native path together with the file's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Status::error(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return {};
}

// A name of `taken` made unique by " (n)" before its extension.
QString uniqueName(const QString &name, QSet<QString> *taken)
{
    QString candidate = name;
    // Relies on the name ending in ".rtf", as noteExportFileName produces:
    // "Work(3)(2005-3-14)abc.rtf" becomes "Work(3)(2005-3-14)abc (2).rtf", then " (3)" and so on.
    const QString stem = name.chopped(4); // ".rtf"
    // Compared in lower case, so names that differ only in letter case are also kept apart.
    for (int n = 2; taken->contains(candidate.toLower()); ++n)
        candidate = stem + QStringLiteral(" (%1).rtf").arg(n);
    taken->insert(candidate.toLower());
    return candidate;
}

// Adds one file as a new note; the row is removed again when its body cannot be stored.
Status importNoteFile(TGnTbl &noteBook, const QString &path, int group)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Status::error(QDir::toNativeSeparators(path));
    QBuffer bytes;
    // The whole file goes into a QBuffer, which StreamToZip reads from position 0.
    bytes.setData(file.readAll());
    if (file.error() != QFileDevice::NoError || !bytes.open(QIODevice::ReadOnly))
        return Status::error(QDir::toNativeSeparators(path));

    const ImportedNoteName name = parseNoteFileName(QFileInfo(path).fileName());
    if (Status s = noteBook.Append(); !s) return s;
    Status s = noteBook.FieldByName(QStringLiteral("Group")).Assign(group);
    if (s) s = noteBook.FieldByName(QStringLiteral("Title")).Assign(name.title);
    // A name without a readable date gets today's date.
    if (s) s = noteBook.FieldByName(QStringLiteral("workdate")).Assign(name.date.value_or(Clock::today()));
    if (s) s = noteBook.FieldByName(QStringLiteral("NewDate")).Assign(Clock::now());
    // Posted before the member is written; the Id used for the member name is read from the posted
    // row.
    if (s) s = noteBook.Post();
    if (!s) {
        noteBook.Cancel();
        return s;
    }
    const qint64 id = noteBook.FieldByName(QStringLiteral("Id")).AsLargeInt();
    const int archive = MemberStore::GetNoteFileNum();
    // The member is written before the row refers to it, so the row never points at an absent
    // body.
    s = MemberStore::StreamToZip(MemberStore::noteArchiveName(archive), MemberStore::noteMemberName(id),
                                 &bytes);
    if (s) s = noteBook.Edit();
    if (s) s = noteBook.FieldByName(QStringLiteral("body")).Assign(MemberStore::noteBodyReference(archive));
    if (s) s = noteBook.Post();
    if (!s) {
        noteBook.Cancel();
        // Cancels a pending edit, then finds the new row by Id and deletes it, so no row is left
        // without a body. Delete's own status is dropped.
        if (noteBook.Locate(QStringLiteral("Id"), id)) (void)noteBook.Delete(); // the error below says enough
        return Status::error(QDir::toNativeSeparators(path) + QStringLiteral(": ") + s.message());
    }
    return {};
}

} // namespace

QString noteExportFileName(const QString &groupCaption, const QDate &day, const QString &title)
{
    // For example, caption "Work(3)", title "abc" and a date give "Work(3)(2005-3-14)abc.rtf".
    return withoutUnsafeCharacters(groupCaption) + QLatin1Char('(') + shortDateText(day) + QLatin1Char(')') +
           withoutUnsafeCharacters(title) + QStringLiteral(".rtf");
}

ImportedNoteName parseNoteFileName(const QString &fileName)
{
    // The extension with its leading dot, or empty when the name has none.
    const QString extension =
        QFileInfo(fileName).suffix().isEmpty() ? QString() : QLatin1Char('.') + QFileInfo(fileName).suffix();
    const auto withoutExtension = [&extension](QString text) {
        return extension.isEmpty() ? text : text.remove(extension);
    };
    // Traced with "Work(3)(2005-3-14)abc.rtf": rest = "2005-3-14)abc.rtf", the date text is
    // "2005-3-14" and the title is "abc".
    const qsizetype mark = fileName.indexOf(QStringLiteral(")("));
    if (mark < 0) return {withoutExtension(fileName), std::nullopt};
    const QString rest = fileName.mid(mark + 2);
    const qsizetype close = rest.indexOf(QLatin1Char(')'));
    // With ")(" present but no later ")", all text after ")(" becomes the title, without a date.
    if (close < 0) return {withoutExtension(rest), std::nullopt};
    ImportedNoteName name{withoutExtension(rest.mid(close + 1)), std::nullopt};
    // Text that parseDateText cannot read leaves the date unset.
    if (const auto day = parseDateText(rest.left(close).trimmed())) name.date = day->date();
    return name;
}

Status exportNotesToFolder(TGnTbl &noteBook, const QString &folder, const QString &groupCaption, int *written)
{
    *written = 0;
    // An inactive table writes nothing and reports ok.
    if (!noteBook.Active()) return {};
    const int here = noteBook.RecNo();
    QSet<QString> taken;
    Status result;
    QTextDocument document;
    const TField id = noteBook.FieldByName(QStringLiteral("Id"));
    const TField body = noteBook.FieldByName(QStringLiteral("body"));
    const TField day = noteBook.FieldByName(QStringLiteral("workdate"));
    const TField title = noteBook.FieldByName(QStringLiteral("Title"));
    // The loop condition also tests `result`, so the first failed write ends the export.
    for (noteBook.First(); !noteBook.Eof() && result; noteBook.Next()) {
        loadNoteBody(body.AsString(), id.AsLargeInt(), &document);
        const QString name =
            uniqueName(noteExportFileName(groupCaption, day.AsDate(), title.AsString()), &taken);
        // One document is reused; loadNoteBody clears it before each note.
        result = writeFile(QDir(folder).filePath(name), SaveRichLines(document));
        if (result) ++*written;
    }
    if (here >= 0) noteBook.MoveTo(here);
    return result;
}

Status importNoteFiles(TGnTbl &noteBook, const QStringList &files, int group, int *imported)
{
    *imported = 0;
    QStringList failed;
    for (const QString &path : files) {
        if (Status s = importNoteFile(noteBook, path, group); !s)
            failed << s.message();
        else
            ++*imported;
    }
    // The table is saved only when at least one note was added. Its error is appended after the
    // per-file errors, one per line.
    Status saved = *imported > 0 ? noteBook.SaveTable() : Status();
    if (!failed.isEmpty())
        return Status::error(failed.join(QLatin1Char('\n')) +
                             (saved ? QString() : QLatin1Char('\n') + saved.message()));
    return saved;
}

} // namespace tessarin
