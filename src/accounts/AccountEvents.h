// Record rules of the accounts tables (deposits, household articles), whose windows this
// system does not have: the number entry of money and day fields, the close date of a
// deposit and the values of an article. Installed on the data module's tables at start-up.
#pragma once

#include "storage/DataSet.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tessarin
{

class TGnTbl;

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

} // namespace tessarin
