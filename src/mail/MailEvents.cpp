/*
 * A handler on the condition table's OnNewRecord gives each new cabinet condition its cabinet's Id
 * and the next free number, then posts it and reopens it for editing.
 */
#include "mail/MailEvents.h"

#include "mail/Log.h"
#include "storage/DataEvents.h"
#include "storage/GreenTbl.h"

namespace tessarin
{

namespace
{

// Scans every row; null values are skipped and the rest are compared as integers.
bool numberTaken(TDataSet &ds, int fieldIndex, int number)
{
    const int rows = ds.RecordCount();
    for (int row = 0; row < rows; ++row) {
        const QVariant v = ds.valueAt(row, fieldIndex);
        if (!v.isNull() && v.toLongLong() == number) return true;
    }
    return false;
}

} // namespace

void CabCondNewRecord(TDataSet &mailCab, TDataSet &cabCond)
{
    // Pending cabinet edits are posted first, so the Id copied below comes from a posted row.
    if (mailCab.State() == DataSetState::Edit || mailCab.State() == DataSetState::Insert)
        logIfFailed(logMail, mailCab.Post(), QStringLiteral("posting the mail cabinet of a new condition"));
    setField(cabCond, QStringLiteral("id"), mailCab.FieldByName(QStringLiteral("Id")).Value());
    // `no` is the table's counter; a number given before (rows were deleted) would collide.
    const int next = cabCond.RecordCount() + 1;
    const int noIndex = cabCond.FieldIndex(QStringLiteral("no"));
    // When the no field is missing or the number is taken, the field is left to the table's
    // counter.
    if (noIndex >= 0 && !numberTaken(cabCond, noIndex, next)) cabCond.FieldAt(noIndex).setValue(next);
    postAndEdit(cabCond);
}

void installCabCondEvents(TGnTbl &mailCab, TGnTbl &cabCond)
{
    cabCond.OnNewRecord = [&mailCab](TDataSet &ds) { CabCondNewRecord(mailCab, ds); };
}

} // namespace tessarin
