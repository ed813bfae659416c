/*
 * Computes the derived fields of the deposit and article tables and checks numbers typed into
 * their money and day fields. The calculated-field handlers read the current row's stored fields,
 * work out a close date or a money product, and write it with setField. When no value results,
 * they leave the field empty. Money products go through moneyTimes, which works in whole
 * ten-thousandths and checks for overflow before returning.
 */
#include "accounts/AccountEvents.h"

#include "platform/DateValue.h"
#include "storage/DataEvents.h"
#include "storage/GreenTbl.h"

#include <cmath>

namespace tessarin
{

namespace
{

// count × amount as money computes it: the amount held to four decimal places, the product
// exact in those units. Empty when it leaves money's 64-bit range.
std::optional<double> moneyTimes(qint64 count, double amount)
{
    // Example: amount 12.345 and count 3 give units 123450, product 370350, result 37.035.
    const double units = std::nearbyint(amount * 10000.0);
    // This is checked before the cast, since converting a double outside qint64's range is
    // undefined.
    if (!std::isfinite(units) || std::fabs(units) >= 9.2e18) return std::nullopt;
    qint64 product = 0;
    if (__builtin_mul_overflow(qint64(units), count, &product)) return std::nullopt;
    return double(product) / 10000.0;
}

void setMoneyProduct(TDataSet &ds, const QString &target, qint64 count, const QString &amountField)
{
    // Both handlers pass Num here as the count, so Value and CurValue share one rounding rule.
    const std::optional<double> value = moneyTimes(count, ds.FieldByName(amountField).AsFloat());
    setField(ds, target, value ? QVariant(*value) : QVariant());
}

QDate closeDateOf(TDataSet &fixSave)
{
    return FixSaveCloseDate(fixSave.FieldByName(QStringLiteral("TranDate")).AsDate(),
                            fixSave.FieldByName(QStringLiteral("fixdays")).AsInteger());
}

} // namespace

NumberEntry ProfdnumSetText(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Infinity and NaN are refused along with text that does not parse.
    if (!ok || !std::isfinite(value)) return {std::nullopt, QStringLiteral("PleaseInputValidNum")};
    return {value, {}};
}

QDate FixSaveCloseDate(const QDate &tranDate, int fixdays)
{
    // A negative fixdays counts months backwards from tranDate.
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
    // Runs for each row read, so CloseDate follows TranDate and fixdays without being stored.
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

} // namespace tessarin
