/*
 * Record rules that need only the storage layer. setField sets a field only when the table has it.
 * postAndEdit posts a new row and reopens it for editing. The notebook's new-record rule fills a
 * note from the open notebook window. connectDeleteButton keeps a delete button's enabled state in
 * step with whether a dataset has rows.
 */
#include "storage/DataEvents.h"

#include "storage/GreenTbl.h"
#include "storage/Log.h"

namespace tessarin
{

void setField(TDataSet &ds, const QString &name, const QVariant &value)
{
    // A missing field yields an invalid TField, which is skipped. The result of setValue is not
    // looked at.
    if (const TField f = ds.FieldByName(name); f.isValid()) f.setValue(value);
}

void postAndEdit(TDataSet &ds)
{
    Status s = ds.Post();
    // Edit runs only after a successful Post. A failure of either is logged, not returned, so the
    // calling handler goes on.
    if (s) s = ds.Edit();
    // The message names only the table.
    logIfFailed(logStorage, s, QStringLiteral("posting a new row of %1").arg(ds.name()));
}

void NoteBookNewRecord(TDataSet &noteBook, const NoteBookWindow &window)
{
    if (!window.isOpen()) return;
    setField(noteBook, QStringLiteral("Group"), window.selectedGroup());
    // workdate is set only when it is still empty and the date provider is set.
    if (const TField day = noteBook.FieldByName(QStringLiteral("workdate"));
        day.isValid() && day.IsNull() && window.selectedDate)
        day.setValue(window.selectedDate());
    postAndEdit(noteBook);
}

void installNoteBookEvents(TGnTbl &noteBook, const NoteBookWindow &window)
{
    // The lambda keeps a reference to `window`, so the window's providers are read at each new
    // row, not at install time.
    noteBook.OnNewRecord = [&window](TDataSet &ds) { NoteBookNewRecord(ds, window); };
}

void connectDeleteButton(TDataSet &ds, QObject *context, std::function<void(bool)> setEnabled)
{
    // The lambda holds `ds` by reference; the connections are dropped when either `ds` or
    // `context` is destroyed.
    const auto update = [&ds, setEnabled = std::move(setEnabled)] {
        setEnabled(ds.Active() && !ds.IsEmpty());
    };
    update();
    // Row, structure and state changes are all watched, because closing, filling or deleting can
    // change whether there are rows.
    QObject::connect(&ds, &TDataSet::dataChanged, context, update);
    QObject::connect(&ds, &TDataSet::structureChanged, context, update);
    QObject::connect(&ds, &TDataSet::stateChanged, context, update);
}

} // namespace tessarin
