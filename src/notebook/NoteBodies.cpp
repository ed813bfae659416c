/*
 * Moves note bodies between NoteBook rows, their archive members and the editor's QTextDocument.
 * showNoteBody reads an archived body, or converts an inline one by writing its member first and
 * only then pointing the row at it. saveNoteBody writes the member and stamps NewDate. Both change
 * the row through editNoteRow, which finds the row by Id and restores the current position.
 * noteBodyBytes and loadNoteBody only read. writeMember is the single write path, storing the
 * member and then the text index.
 */
#include "notebook/NoteBodies.h"

#include "notebook/MemberStore.h"
#include "notebook/NoteLog.h"
#include "notebook/NoteTextIndex.h"
#include "notebook/RichText.h"
#include "platform/Clock.h"
#include "storage/GreenTbl.h"

#include <QTextDocument>

#include <functional>

namespace tessarin
{

using namespace MemberStore;

namespace
{

const QString kId = QStringLiteral("Id");
const QString kBody = QStringLiteral("body");

// The member, then the text index when the user has one; the index is derived data, so a
// failure there is only logged.
Status writeMember(const ShownNote &note, const QTextDocument &document)
{
    // An archive number below 1 (for example 0) is written to archive 1, the same floor
    // noteArchiveNumber applies when reading.
    const int archive = std::max(note.archive, 1);
    if (Status s = SaveToZip(noteArchiveName(archive), noteMemberName(note.id), SaveRichLines(document)); !s)
        return s;
    logIfFailed(logNotebook,
                NoteTextIndex::noteSaved(note.id, noteBodyReference(archive), document.toPlainText()),
                QStringLiteral("indexing the text of note %1").arg(note.id));
    return {};
}

} // namespace

Status editNoteRow(TGnTbl &noteBook, qint64 id, const std::function<Status()> &change, bool *listed)
{
    // The saved position is restored at the end, but only when the cursor had to move to reach the
    // row.
    const int here = noteBook.RecNo();
    const bool moved = noteBook.FieldByName(kId).AsLargeInt() != id;
    // A current row that already carries `id` needs no Locate.
    const bool found = !moved || noteBook.Locate(kId, id);
    if (listed) *listed = found;
    if (!found) return {};
    Status s = noteBook.Edit();
    if (s) s = change();
    if (s)
        s = noteBook.Post();
    else
        noteBook.Cancel();
    if (moved && here >= 0) noteBook.MoveTo(here);
    return s;
}

Status showNoteBody(TGnTbl &noteBook, QTextDocument *document, ShownNote *shown)
{
    // Cleared first, so each early return leaves an empty document.
    document->clear();
    const TField id = noteBook.FieldByName(kId);
    if (!noteBook.Active() || noteBook.IsEmpty() || id.IsNull()) {
        *shown = {};
        return {};
    }
    shown->id = id.AsLargeInt();
    const QString body = noteBook.FieldByName(kBody).AsString();
    if (isArchivedBody(body)) {
        shown->archive = noteArchiveNumber(body);
        QByteArray bytes;
        // A false result leaves the document empty and returns ok; only a partly unreadable member
        // is logged.
        if (LoadFromZip(noteArchiveName(shown->archive), noteMemberName(shown->id), &bytes))
            logIfFailed(logNotebook, LoadRichLines(document, bytes),
                        QStringLiteral("body of note %1 partly unreadable").arg(shown->id));
        // Marked unmodified so that showing a note does not count as an edit.
        document->setModified(false);
        return {};
    }
    document->setPlainText(body);
    document->setModified(false);
    // The converted body goes to the first archive that is not full.
    shown->archive = GetNoteFileNum();
    // The member first: a row that points at an archive without its text would lose it.
    if (Status s = writeMember(*shown, *document); !s) return s;
    const TField bodyField = noteBook.FieldByName(kBody);
    const Status converted = editNoteRow(noteBook, shown->id, [&] {
        Status s = bodyField.Assign(noteBodyReference(shown->archive));
        if (s) s = noteBook.FieldByName(QStringLiteral("NewDate")).Assign(Clock::now());
        return s;
    });
    // The table is saved only after the row change succeeded.
    return converted ? noteBook.SaveTable() : converted;
}

Status saveNoteBody(TGnTbl &noteBook, const ShownNote &note, const QTextDocument &document)
{
    // An id below 0 means no note is shown: nothing is written and the result is ok.
    if (note.id < 0) return {};
    if (Status s = writeMember(note, document); !s) return s;
    const TField newDate = noteBook.FieldByName(QStringLiteral("NewDate"));
    // A note dated out of the list keeps its NewDate; its body and row are saved all the same.
    if (Status s = editNoteRow(noteBook, note.id, [&] { return newDate.Assign(Clock::now()); }); !s) return s;
    return noteBook.SaveTable();
}

QByteArray noteBodyBytes(const QString &body, qint64 id)
{
    // An inline body is returned as its own text, UTF-8 encoded, with no archive access.
    if (!isArchivedBody(body)) return body.toUtf8();
    QByteArray bytes;
    if (!LoadFromZip(noteArchiveName(noteArchiveNumber(body)), noteMemberName(id), &bytes))
        qCInfo(logNotebook) << "no readable body for note" << id;
    return bytes;
}

void loadNoteBody(const QString &body, qint64 id, QTextDocument *document)
{
    document->clear();
    const QByteArray bytes = noteBodyBytes(body, id);
    if (bytes.isEmpty()) return;
    logIfFailed(logNotebook, LoadRichLines(document, bytes),
                QStringLiteral("body of note %1 partly unreadable").arg(id));
}

} // namespace tessarin
