/*
 * Converts between a field definition and the SQLite column type that stores it. Every kind's
 * declared name reads back to the same kind, and a String keeps its byte size in the VARCHAR
 * length, so a table's columns rebuild its fields. Plain SQLite names such as TEXT or BLOB map to
 * the nearest kind, and the calculated flag is never carried.
 */
#include "storage/FieldDef.h"

#include <QHash>
#include <QRegularExpression>

namespace tessarin
{

QString declaredType(const FieldDef &def)
{
    switch (def.kind) {
    case FieldKind::String:
        return QStringLiteral("VARCHAR(%1)").arg(def.stringSize());
    case FieldKind::Integer:
        return QStringLiteral("INTEGER");
    case FieldKind::Word:
        return QStringLiteral("WORD");
    case FieldKind::Int64:
        return QStringLiteral("INT64");
    case FieldKind::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldKind::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldKind::Date:
        return QStringLiteral("DATE");
    case FieldKind::DateTime:
        return QStringLiteral("DATETIME");
    case FieldKind::Float:
        return QStringLiteral("FLOAT");
    case FieldKind::Money:
        return QStringLiteral("MONEY");
    // "TEXT" gives the column text affinity: a bare "MEMO" would have numeric affinity and
    // store a memo "0123" as the number 123.
    case FieldKind::Memo:
        return QStringLiteral("MEMO TEXT");
    case FieldKind::Picture:
        return QStringLiteral("GRAPHIC");
    }
    // Reached only for a value outside the enum; it reads back as a Memo, like any name the table
    // below does not know.
    return QStringLiteral("MEMO");
}

FieldDef fieldFromDeclaredType(const QString &name, const QString &declared)
{
    // Spaces are collapsed and letters raised so that "varchar( 30 )" matches; a bare "CHAR" has
    // no size capture, becomes size 0 and so stores 20 bytes.
    const QString type = declared.simplified().toUpper();
    static const QRegularExpression varchar(QStringLiteral("^(?:VAR)?CHAR\\s*(?:\\(\\s*(\\d+)\\s*\\))?$"));
    if (const auto m = varchar.match(type); m.hasMatch()) return strField(name, m.captured(1).toInt());
    // Tested before the table, which has no such key, so any declared type beginning with these
    // words is an AutoInc rather than a Memo.
    if (type.startsWith(QLatin1String("INTEGER PRIMARY KEY"))) return field(name, FieldKind::AutoInc);

    // The names this system declares, then the plain SQLite ones a result table may carry.
    static const QHash<QString, FieldKind> kinds{
        {QStringLiteral("INTEGER"), FieldKind::Integer}, {QStringLiteral("WORD"), FieldKind::Word},
        {QStringLiteral("INT64"), FieldKind::Int64},     {QStringLiteral("BOOLEAN"), FieldKind::Boolean},
        {QStringLiteral("DATE"), FieldKind::Date},       {QStringLiteral("DATETIME"), FieldKind::DateTime},
        {QStringLiteral("FLOAT"), FieldKind::Float},     {QStringLiteral("MONEY"), FieldKind::Money},
        {QStringLiteral("MEMO TEXT"), FieldKind::Memo},  {QStringLiteral("GRAPHIC"), FieldKind::Picture},
        {QStringLiteral("MEMO"), FieldKind::Memo},       {QStringLiteral("INT"), FieldKind::Int64},
        {QStringLiteral("BIGINT"), FieldKind::Int64},    {QStringLiteral("REAL"), FieldKind::Float},
        {QStringLiteral("NUM"), FieldKind::Float},       {QStringLiteral("NUMERIC"), FieldKind::Float},
        {QStringLiteral("DOUBLE"), FieldKind::Float},    {QStringLiteral("TEXT"), FieldKind::Memo},
        {QStringLiteral("BLOB"), FieldKind::Picture},
    };
    // Lookup is exact: "INTEGER" gives Integer but "INT" and "BIGINT" give Int64, and anything
    // else falls back to Memo.
    return field(name, kinds.value(type, FieldKind::Memo));
}

} // namespace tessarin
