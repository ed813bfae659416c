// The mechanism of record rules, and the rules of the data module's tables that need nothing
// above storage: the new-note default of the notebook and the "has rows" feed of the
// windows' delete buttons. The module that owns a table installs its rules (the accounts
// and mail rules live in their own libraries); the handlers never refuse a post.
#pragma once

#include "storage/DataSet.h"

#include <QDate>
#include <QString>
#include <functional>

namespace tessarin
{

class TGnTbl;

// Sets a field that the table has; a field it lacks is skipped, as rules serve layouts they
// do not own.
void setField(TDataSet &ds, const QString &name, const QVariant &value);
// Posts a new row that must have its autoinc number at once and reopens it for editing.
void postAndEdit(TDataSet &ds);

// What a new note takes from the notebook window while it is open. The window sets both
// providers when it opens and clears them when it closes; while selectedGroup is empty
// the window counts as closed and a new note gets nothing.
struct NoteBookWindow {
    std::function<int()> selectedGroup;  // index of the group selected in the group list
    std::function<QDate()> selectedDate; // day selected in the calendar
    bool isOpen() const { return bool(selectedGroup); }
};

// With the window open: Group := the selected group, workdate := the selected day when
// empty; then the note is posted (so it gets its Id) and put back into edit state.
void NoteBookNewRecord(TDataSet &noteBook, const NoteBookWindow &window);
// `window` must outlive the table's use of the handler.
void installNoteBookEvents(TGnTbl &noteBook, const NoteBookWindow &window);

// Calls setEnabled(has rows) now and after every change of `ds` until `context` is gone:
// the address book, notebook and schedule windows enable their delete buttons with it.
void connectDeleteButton(TDataSet &ds, QObject *context, std::function<void(bool)> setEnabled);

} // namespace tessarin
