// Field definitions of a table: the kinds a table can hold and their sizes.
#pragma once

#include <QList>
#include <QString>

namespace tessarin
{

enum class FieldKind {
    String,  // text of at most `size` GBK bytes (20 when declared without a size)
    Integer, // 32-bit signed
    Word,    // 16-bit unsigned
    Int64,   // 64-bit signed
    AutoInc, // 64-bit like SQLite's row number, assigned on insert from the table's counter
    Boolean,
    Date,     // a day: the shared date value, whole days
    DateTime, // the shared date value with the time of day as the fraction
    Float,
    Money,   // a 64-bit floating amount shown as money
    Memo,    // text of any length
    Picture, // bytes of any length
};

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::String;
    int size = 0;            // String: bytes (0 means 20); ignored otherwise
    bool calculated = false; // not stored; computed by the table's calc-fields callback

    bool isText() const { return kind == FieldKind::String || kind == FieldKind::Memo; }
    int stringSize() const { return size > 0 ? size : 20; }
};

using FieldDefs = QList<FieldDef>;

// Shorthands for declaring tables.
inline FieldDef strField(const QString &name, int size = 20)
{
    return {name, FieldKind::String, size, false};
}
inline FieldDef field(const QString &name, FieldKind kind)
{
    return {name, kind, 0, false};
}
inline FieldDef calcField(const QString &name, FieldKind kind, int size = 0)
{
    return {name, kind, size, true};
}

// The SQLite column type that stores a field and keeps its kind and size ("VARCHAR(30)",
// "DATE", "MEMO TEXT", "INTEGER PRIMARY KEY AUTOINCREMENT" ...), and the way back. A type that
// fieldFromDeclaredType does not know reads as a memo.
QString declaredType(const FieldDef &def);
FieldDef fieldFromDeclaredType(const QString &name, const QString &declared);

} // namespace tessarin
