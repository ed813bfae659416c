#include "storage/DataEvents.h"

#include "platform/DateValue.h"
#include "storage/GreenTbl.h"

#include <cmath>

namespace tessarin
{

namespace
{

// A field that the table lacks is skipped: these handlers serve layouts they do not own.
void setField(TDataSet &ds, const QString &name, const QVariant &value)
{
    if (const TField f = ds.FieldByName(name); f.isValid()) f.setValue(value);
}

// A new row that must have its autoinc number at once is posted and reopened for editing.
void postAndEdit(TDataSet &ds)
{
    if (ds.Post()) ds.Edit();
}

// count × amount as money computes it: the amount held to four decimal places, the product
// exact in those units. Empty when it leaves money's 64-bit range.
std::optional<double> moneyTimes(qint64 count, double amount)
{
    const double units = std::nearbyint(amount * 10000.0);
    if (!std::isfinite(units) || std::fabs(units) >= 9.2e18) return std::nullopt;
    qint64 product = 0;
    if (__builtin_mul_overflow(qint64(units), count, &product)) return std::nullopt;
    return double(product) / 10000.0;
}

void setMoneyProduct(TDataSet &ds, const QString &target, qint64 count, const QString &amountField)
{
    const std::optional<double> value = moneyTimes(count, ds.FieldByName(amountField).AsFloat());
    setField(ds, target, value ? QVariant(*value) : QVariant());
}

bool numberTaken(TDataSet &ds, int fieldIndex, int number)
{
    const int rows = ds.RecordCount();
    for (int row = 0; row < rows; ++row) {
        const QVariant v = ds.valueAt(row, fieldIndex);
        if (!v.isNull() && v.toLongLong() == number) return true;
    }
    return false;
}

QDate closeDateOf(TDataSet &fixSave)
{
    return FixSaveCloseDate(fixSave.FieldByName(QStringLiteral("TranDate")).AsDate(),
                            fixSave.FieldByName(QStringLiteral("fixdays")).AsInteger());
}

} // namespace

void NoteBookNewRecord(TDataSet &noteBook, const NoteBookWindow &window)
{
    if (!window.isOpen()) return;
    setField(noteBook, QStringLiteral("Group"), window.selectedGroup());
    if (const TField day = noteBook.FieldByName(QStringLiteral("workdate"));
        day.isValid() && day.IsNull() && window.selectedDate)
        day.setValue(window.selectedDate());
    postAndEdit(noteBook);
}

void installNoteBookEvents(TGnTbl &noteBook, const NoteBookWindow &window)
{
    noteBook.OnNewRecord = [&window](TDataSet &ds) { NoteBookNewRecord(ds, window); };
}

void connectDeleteButton(TDataSet &ds, QObject *context, std::function<void(bool)> setEnabled)
{
    const auto update = [&ds, setEnabled = std::move(setEnabled)] {
        setEnabled(ds.Active() && !ds.IsEmpty());
    };
    update();
    QObject::connect(&ds, &TDataSet::dataChanged, context, update);
    QObject::connect(&ds, &TDataSet::structureChanged, context, update);
    QObject::connect(&ds, &TDataSet::stateChanged, context, update);
}

NumberEntry ProfdnumSetText(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return {std::nullopt, QStringLiteral("PleaseInputValidNum")};
    return {value, {}};
}

QDate FixSaveCloseDate(const QDate &tranDate, int fixdays)
{
    if (fixdays == 0 || !tranDate.isValid() || tranDate.year() <= 1930) return {};
    // addMonths clamps a day that the target month lacks to its last day.
    return tranDate.addMonths(fixdays);
}

QString FixSaveCloseDateGetText(TDataSet &fixSave)
{
    const QDate close = closeDateOf(fixSave);
    return close.isValid() ? shortDateText(close) : QString();
}

void installFixSaveEvents(TGnTbl &fixSave)
{
    fixSave.OnCalcFields = [](TDataSet &ds) {
        const QDate close = closeDateOf(ds);
        setField(ds, QStringLiteral("CloseDate"), close.isValid() ? QVariant(close) : QVariant());
    };
}

void ArtListCalcFields(TDataSet &artList)
{
    const qint64 num = artList.FieldByName(QStringLiteral("Num")).AsInteger();
    setMoneyProduct(artList, QStringLiteral("Value"), num, QStringLiteral("Price"));
    setMoneyProduct(artList, QStringLiteral("CurValue"), num, QStringLiteral("CurPrice"));
}

void installArtListEvents(TGnTbl &artList)
{
    artList.OnCalcFields = ArtListCalcFields;
}

void CabCondNewRecord(TDataSet &mailCab, TDataSet &cabCond)
{
    if (mailCab.State() == DataSetState::Edit || mailCab.State() == DataSetState::Insert) mailCab.Post();
    setField(cabCond, QStringLiteral("id"), mailCab.FieldByName(QStringLiteral("Id")).Value());
    // `no` is the table's counter; a number given before (rows were deleted) would collide.
    const int next = cabCond.RecordCount() + 1;
    const int noIndex = cabCond.FieldIndex(QStringLiteral("no"));
    if (noIndex >= 0 && !numberTaken(cabCond, noIndex, next)) cabCond.FieldAt(noIndex).setValue(next);
    postAndEdit(cabCond);
}

void installCabCondEvents(TGnTbl &mailCab, TGnTbl &cabCond)
{
    cabCond.OnNewRecord = [&mailCab](TDataSet &ds) { CabCondNewRecord(mailCab, ds); };
}

} // namespace tessarin
