// Notes as files: the name an exported note gets (group caption, date and title, as
// Work(3)(2005-3-14)abc.rtf), what an imported file's name says about its date and title,
// and the batch export and import of the notebook.
#pragma once

#include "storage/Status.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace tessarin
{

class TGnTbl;

// caption + "(" + short date + ")" + title + ".rtf", without the characters * / : < > ? \ |
// " and control characters, which no file name may hold here or on the systems the files
// travel to. The caption is cleaned too: a group may be named "A/B".
QString noteExportFileName(const QString &groupCaption, const QDate &day, const QString &title);

struct ImportedNoteName {
    QString title;
    std::optional<QDate> date; // unset: the name carries no readable date
};

// Reads a file name (without folder) as the export writes it: when it holds ")(",
// everything up to the first ")(" is dropped, the text before the next ")" is the date and
// the rest, without the file's extension wherever it occurs, the title. A name without
// ")(" gives its base name as the title and no date.
ImportedNoteName parseNoteFileName(const QString &fileName);

// Writes every listed NoteBook row (in the table's order and filter) as an RTF file into
// `folder`, named by noteExportFileName. Two notes that would get one name in one batch
// are kept apart by " (2)", " (3)" ... after the title. `written` receives the number of
// files written. Stops at the first file that cannot be written. The current row is kept.
Status exportNotesToFolder(TGnTbl &noteBook, const QString &folder, const QString &groupCaption,
                           int *written);

// Adds each file as a new note of group `group`: its bytes become the body member, its
// name gives the title and date (today when the name has none), then the table is saved.
// A file that cannot be read is skipped and named in the error; the others are imported.
// `imported` receives the number of notes added.
Status importNoteFiles(TGnTbl &noteBook, const QStringList &files, int group, int *imported);

} // namespace tessarin
