// Record events of the data module's tables that need nothing above storage: the new-note
// default of the notebook, the "has rows" feed of the windows' delete buttons, and the
// small handlers of the accounts and mail tables, whose windows this system does not have.
// The code that owns each table installs them; the handlers never refuse a post.
#pragma once

#include "storage/DataSet.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace tessarin
{

class TGnTbl;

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

// The number typed into a money or day field of the accounts tables, or the language key
// of the message to show; a refused text leaves the field's old value.
struct NumberEntry {
    std::optional<double> value;
    QString errorKey; // "PleaseInputValidNum" when refused
};
NumberEntry ProfdnumSetText(const QString &text);

// The close date of a deposit: fixdays months after tranDate, the day clamped to the end
// of a shorter month (31 January + 1 month = 28 or 29 February). Null when fixdays is 0
// or tranDate is not after 1930.
QDate FixSaveCloseDate(const QDate &tranDate, int fixdays);
// The close date of FixSave's current row as the short date text, or empty.
QString FixSaveCloseDateGetText(TDataSet &fixSave);
// Fills the calculated CloseDate of every row read.
void installFixSaveEvents(TGnTbl &fixSave);

// Value := Num × Price, CurValue := Num × CurPrice, each worked out in money's four
// decimal places. A product beyond the range of money leaves the field empty.
void ArtListCalcFields(TDataSet &artList);
void installArtListEvents(TGnTbl &artList);

// Posts the current MailCAB row, ties the new CabCond row to it (id := MailCAB.Id),
// numbers it no := row count + 1 (left to the counter when that number is taken), posts
// it and puts it back into edit state.
void CabCondNewRecord(TDataSet &mailCab, TDataSet &cabCond);
// `mailCab` must outlive the handler.
void installCabCondEvents(TGnTbl &mailCab, TGnTbl &cabCond);

} // namespace tessarin
