// Note bodies between the NoteBook rows, their archive members and the editor's document.
// A row's body is "@!@" + N (the member "note" + Id + ".txt" of archive N) or, in older
// data, the text itself; such a row is converted the first time it is shown.
#pragma once

#include "storage/Status.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QTextDocument;

namespace tessarin
{

class TGnTbl;

// The note whose body a document shows.
struct ShownNote {
    qint64 id = -1;  // -1: none
    int archive = 1; // N of the archive that holds its body
};

// Runs `change` on the row of `id` in edit state and posts it (cancels when `change` fails);
// the current row stays where it was. A row that is not listed is left alone: `listed`
// then receives false and the result is ok.
Status editNoteRow(TGnTbl &noteBook, qint64 id, const std::function<Status()> &change,
                   bool *listed = nullptr);

// Shows the body of the current NoteBook row in `document`. An archived body is read from
// its member; a missing or unreadable member leaves the document empty (and is logged). An
// inline body is put in as it stands, then the row gets "@!@" + GetNoteFileNum and the text
// is written as its member, so that from then on the archive holds it; so is an empty body
// (a new note gets its empty member at once). `shown` receives the note. An error means
// the conversion could not be stored; the row then keeps its inline body.
Status showNoteBody(TGnTbl &noteBook, QTextDocument *document, ShownNote *shown);

// Writes `document` as the member of `note`, sets the row's NewDate to now and saves the
// NoteBook table. The row is found by its Id; the current row stays where it was.
Status saveNoteBody(TGnTbl &noteBook, const ShownNote &note, const QTextDocument &document);

// The stored bytes of a body: the member for an archived body (empty when it cannot be
// read), the text itself (UTF-8) for an inline one. For printing and export, which change
// nothing.
QByteArray noteBodyBytes(const QString &body, qint64 id);

// Loads a body as noteBodyBytes reads it into `document`.
void loadNoteBody(const QString &body, qint64 id, QTextDocument *document);

} // namespace tessarin
