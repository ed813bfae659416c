/*
 * Converts values in three directions. bindValue chooses a SQLite bind call from the QVariant's
 * type, and columnValue maps a column's storage class back to a QVariant. storedValue predicts
 * from a bound value what columnValue would return, without a round trip. Its switch mirrors
 * bindValue's case by case, so a type added to one must be handled alike in the other.
 */
#include "storage/SqliteValue.h"

#include "platform/DateValue.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <sqlite3.h>

namespace tessarin
{

int bindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    // This test comes before the type switch, so an invalid or null QVariant binds NULL whatever
    // its type.
    if (value.isNull() || !value.isValid()) return sqlite3_bind_null(stmt, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // The static_cast keeps the 64-bit pattern, and storedValue applies the same cast, so the
        // two agree on the value read back.
        return sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QDate:
        // Dates bind as the REAL day number from toDateValue, so they compare with day numbers
        // written in statements.
        return sqlite3_bind_double(stmt, index, toDateValue(value.toDate()));
    case QMetaType::QDateTime:
        return sqlite3_bind_double(stmt, index, toDateValue(value.toDateTime()));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // With SQLITE_TRANSIENT, SQLite takes its own copy, which is needed because `bytes` and
        // `utf8` are locals that are gone on return.
        return sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    // Any other type, QString included, is bound as UTF-8 text of its toString().
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        return sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

QVariant columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        // Every integer reads back as qint64 whatever type was bound: a bound true comes back as
        // 1.
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        // The length comes from the column's byte count, so embedded NUL characters are kept.
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
    }
    default:
        return QVariant();
    }
}

QVariant storedValue(const QVariant &value)
{
    if (value.isNull() || !value.isValid()) return QVariant();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QVariant(qint64(value.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant(qint64(value.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QVariant(static_cast<qint64>(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // NaN is predicted as NULL, and "d == 0 ? 0.0" turns -0.0 into +0.0, because SQLite keeps
        // neither.
        if (std::isnan(d)) return QVariant();
        return QVariant(d == 0 ? 0.0 : d);
    }
    case QMetaType::QDate:
        // The value is a day number, so it predicts the double that columnValue returns for a REAL
        // column.
        return QVariant(toDateValue(value.toDate()));
    case QMetaType::QDateTime:
        return QVariant(toDateValue(value.toDateTime()));
    case QMetaType::QByteArray:
        return value;
    default: {
        const QString text = value.toString();
        // Valid UTF-16 without a leading byte order mark survives as is. Anything else goes
        // through UTF-8 and back, so the result matches what reading the stored text yields.
        if (text.isValidUtf16() && !text.startsWith(QChar(0xFEFF))) return QVariant(text);
        return QVariant(QString::fromUtf8(text.toUtf8()));
    }
    }
}

} // namespace tessarin
