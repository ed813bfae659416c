// Finding notes by title words (and, with the text index, body words) and a date range. The condition is
// built as the notebook's statements are, but the title text reaches it only through the quoting helper, so a
// quote typed into the box is looked for like any other character. The notes found become the NoteBook filter
// as one "id in (...)" list, which holds any number of notes.
#pragma once

#include "storage/Status.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tessarin
{

class TGnTbl;
class TQuery;

struct NoteSearchTerms {
    QString title;                         // compared in lower case anywhere in the title; "" for any
    std::optional<QList<qint64>> bodyHits; // with a title text: notes whose body holds it are found too
    int group = -1;                        // a group position, or -1 for every group
    std::optional<QDate> begin, end;       // inclusive; unset for no limit
};

// The where-condition of the terms joined with " and "; "" when no term is set.
QString noteSearchCondition(const NoteSearchTerms &terms);

// A note found: its Id and title.
struct NoteHit {
    qint64 id = -1;
    QString title;
};

// Runs the search on `query` (which must name NoteBook) and, when notes were found, makes
// them the NoteBook filter (switched on). `found` receives the number of notes found; with
// none the filter is left as it was. The filter is switched on in any case. `hits`, when
// given, receives the notes found in the table's order.
Status runNoteSearch(TQuery &query, TGnTbl &noteBook, const NoteSearchTerms &terms, int *found,
                     QList<NoteHit> *hits = nullptr);

// The search history: `text` put at the top unless the list holds it already.
void addToNoteSearchHistory(QStringList *history, const QString &text);

} // namespace tessarin
