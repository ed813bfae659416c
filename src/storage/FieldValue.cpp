/*
 * Converts values between the loose QVariant forms callers and SQLite hand over and the typed
 * value each field kind holds. typedFieldValue checks a value being written and returns nullopt
 * when the field cannot hold it, or an empty QVariant when the field is to be null.
 * fieldValueFromStored reads back what a column returned and never fails: values it cannot read
 * become 0, false or null. The private helpers for integers, reals and dates serve both
 * directions, and fieldValueText and fieldValueNumber give the text and numeric views both sides
 * rely on, with dates as the shared date value.
 */
#include "storage/FieldValue.h"

#include "platform/DateValue.h"
#include "platform/Gbk.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <limits>

namespace tessarin
{

namespace
{

// Bool is left out; every caller that needs it as 1 or 0 tests for it first.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isDateLike(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// Doubles are rounded half away from zero (2.5 gives 3, -2.5 gives -3). Dates give their day
// number. Text is trimmed and must be a whole integer, so " 42 " gives 42 and "4.2" gives nothing.
std::optional<qint64> integerOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = std::round(v.toDouble());
        // 2^63 is exact as a double; anything at or beyond it does not fit.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return std::nullopt;
        return qint64(d);
    }
    if (isNumber(v)) return v.toLongLong();
    // Floor, not truncation, so a date-time on a day before the date value's zero still gives that
    // day's number.
    if (isDateLike(v)) return qint64(std::floor(fieldValueNumber(v)));
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (ok) return n;
    return std::nullopt;
}

// Text must parse completely to a finite number, so "1e400" and "abc" give nothing.
std::optional<double> realOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1.0 : 0.0;
    if (isNumber(v) || isDateLike(v)) return fieldValueNumber(v);
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok && std::isfinite(d)) return d;
    return std::nullopt;
}

// A QDate becomes midnight of that day, a number is read as a shared date value, and any other
// value is parsed as date text; invalid dates give nothing.
std::optional<QDateTime> dateTimeOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().isValid() ? std::optional(v.toDateTime()) : std::nullopt;
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().isValid() ? std::optional(QDateTime(v.toDate(), QTime(0, 0))) : std::nullopt;
    if (isNumber(v)) return dateTimeFromValue(v.toDouble());
    return parseDateText(v.toString());
}

// Both bounds are inclusive: for a Word, 65535 passes but 65536 and -1 fail. A wide result stays
// 64-bit, and any other result becomes an int.
std::optional<QVariant> boundedInteger(const QVariant &value, qint64 low, qint64 high, bool wide)
{
    const auto n = integerOf(value);
    if (!n || *n < low || *n > high) return std::nullopt;
    return wide ? QVariant(*n) : QVariant(int(*n));
}

} // namespace

std::optional<QVariant> typedFieldValue(const FieldDef &def, const QVariant &value)
{
    // Null or invalid input stores null for every kind, before any kind-specific check.
    if (value.isNull() || !value.isValid()) return QVariant();
    const bool blankText = value.typeId() == QMetaType::QString && value.toString().isEmpty();
    switch (def.kind) {
    case FieldKind::String: {
        // Cut to the field's byte size, 20 when none is declared; a text that ends up empty stores
        // null.
        const QString text = cutToGbkBytes(fieldValueText(value), def.stringSize());
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case FieldKind::Memo: {
        const QString text = fieldValueText(value);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case FieldKind::Picture: {
        // Any value other than bytes is stored as the UTF-8 of its text.
        const QByteArray bytes =
            value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }
    default:
        break;
    }
    // An empty text clears a field of any kind, as a blank edit box does.
    if (blankText) return QVariant();
    // Integers go through integerOf, so the double 3.6 stores 4 in an Integer field, while the
    // text "3.6" is refused.
    switch (def.kind) {
    case FieldKind::Integer:
        return boundedInteger(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(),
                              false);
    case FieldKind::Word:
        return boundedInteger(value, 0, 65535, false);
    case FieldKind::Int64:
    case FieldKind::AutoInc:
        return boundedInteger(value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                              true);
    case FieldKind::Boolean: {
        // Any nonzero number is true; only the four texts below are read, so "yes" is refused.
        if (value.typeId() == QMetaType::Bool || isNumber(value)) return QVariant(value.toBool());
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1")) return QVariant(true);
        if (text == QLatin1String("false") || text == QLatin1String("0")) return QVariant(false);
        return std::nullopt;
    }
    case FieldKind::Date: {
        // A date or a day number needs no local date-time, which asks the time zone.
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().isValid() ? std::optional(value) : std::nullopt;
        if (isNumber(value)) {
            // Rounded to the millisecond as a date-time would be, then the day taken.
            const double number = value.toDouble();
            const double day = std::floor(number);
            // Example: 0.9999999999 gives a fraction of 86399999.99 ms, which rounds to 86400000,
            // so the value stores day 1 rather than day 0.
            const bool nextDay = std::llround((number - day) * 86400000.0) >= 86400000;
            return QVariant(dateFromValue(nextDay ? day + 1 : day));
        }
        // A date-time or date text keeps only its day.
        const auto moment = dateTimeOf(value);
        return moment ? std::optional(QVariant(moment->date())) : std::nullopt;
    }
    case FieldKind::DateTime: {
        const auto moment = dateTimeOf(value);
        return moment ? std::optional(QVariant(*moment)) : std::nullopt;
    }
    case FieldKind::Float:
    case FieldKind::Money: {
        const auto d = realOf(value);
        return d ? std::optional(QVariant(*d)) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The stored value is whatever the column returned. Any case that cannot be read falls back to 0,
// 0.0, false or null, so reading a row never fails.
QVariant fieldValueFromStored(const FieldDef &def, const QVariant &stored)
{
    if (stored.isNull()) return QVariant();
    switch (def.kind) {
    case FieldKind::String:
    case FieldKind::Memo: {
        // An empty text written by a statement reads as the NULL the dataset would store.
        const QString text = stored.typeId() == QMetaType::QByteArray
                                 ? QString::fromUtf8(stored.toByteArray())
                                 : stored.toString();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case FieldKind::Picture:
        // Text found in a picture column reads as its UTF-8 bytes.
        return stored.typeId() == QMetaType::QByteArray ? stored : QVariant(stored.toString().toUtf8());
    case FieldKind::Integer:
    case FieldKind::Word:
        return QVariant(int(integerOf(stored).value_or(0)));
    case FieldKind::Int64:
    case FieldKind::AutoInc:
        return QVariant(integerOf(stored).value_or(0));
    case FieldKind::Boolean:
        // Reuses the write check, so stored "true" or "1" read as true; blank text, an unknown
        // text or a null result all read as false.
        return QVariant(typedFieldValue(def, stored).value_or(QVariant(false)).toBool());
    case FieldKind::Date:
        // SQLite returns a stored day number as a double or a 64-bit integer, and it is read
        // directly as a day.
        if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::LongLong)
            return QVariant(dateFromValue(stored.toDouble())); // skips building a local date-time
        [[fallthrough]];
    case FieldKind::DateTime: {
        const auto moment = dateTimeOf(stored);
        if (!moment) return QVariant();
        return def.kind == FieldKind::Date ? QVariant(moment->date()) : QVariant(*moment);
    }
    case FieldKind::Float:
    case FieldKind::Money:
        return QVariant(realOf(stored).value_or(0.0));
    }
    return stored;
}

// Gives the text shown for a value and the text stored in text fields.
QString fieldValueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return shortDateText(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        // A date-time at exactly midnight shows as a date only, so a Date written into a text
        // field reads the same either way.
        if (moment.time() == QTime(0, 0)) return shortDateText(moment.date());
        return shortDateText(moment.date()) + QLatin1Char(' ') +
               moment.time().toString(QStringLiteral("h:mm:ss"));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as "0.3".
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

double fieldValueNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return toDateValue(value.toDate());
    case QMetaType::QDateTime:
        return toDateValue(value.toDateTime());
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    default:
        return value.toDouble();
    }
}

QDateTime fieldValueDateTime(const QVariant &value)
{
    // Null and unreadable values both give an invalid QDateTime.
    if (value.isNull()) return {};
    return dateTimeOf(value).value_or(QDateTime());
}

} // namespace tessarin
