// Values of fields in their three forms: what callers assign (any QVariant), the typed value
// a dataset holds (QString, int, qint64, bool, double, QDate, QDateTime, QByteArray, or null)
// and what SQLite stores. Texts are cut to String sizes here, so every write path cuts alike.
#pragma once

#include "storage/FieldDef.h"

#include <QVariant>
#include <optional>

namespace tessarin
{

// The typed value of `value` for a field of `def`, or nothing when it cannot be held
// (a number out of range, a text that is no number or date). Empty texts become null.
std::optional<QVariant> typedFieldValue(const FieldDef &def, const QVariant &value);

// The typed value of what SQLite returned for a column of `def` (see columnValue).
QVariant fieldValueFromStored(const FieldDef &def, const QVariant &stored);

// Conversions of a typed value for the TField accessors.
QString fieldValueText(const QVariant &value);
double fieldValueNumber(const QVariant &value);
QDateTime fieldValueDateTime(const QVariant &value);

} // namespace tessarin
