/*
 * Turns the condition table's rows into a where clause and applies one field value to every card
 * that clause selects. CreateConditionTable shapes the condition table after the address book.
 * ConditionText reads it row by row into quoted tests. PreviewStatement puts that text after a
 * where for display. ModifyCards puts it after a where in a query that collects card numbers, then
 * edits the cards one by one.
 */
#include "addressbook/AddrBatMod.h"

#include "addressbook/AddrSearch.h"
#include "storage/FieldValue.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"

namespace tessarin
{

namespace
{

// A typed value of the condition table as a literal of the statement.
QString literal(const FieldDef &def, const QVariant &value)
{
    // Numbers go in bare, and 17 significant digits let a double come back unchanged. Every other
    // kind, text and dates included, is quoted.
    switch (def.kind) {
    case FieldKind::Boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::Int64:
    case FieldKind::AutoInc:
        return QString::number(value.toLongLong());
    case FieldKind::Float:
    case FieldKind::Money:
        return QString::number(value.toDouble(), 'g', 17);
    default:
        return MemoryDatabase::quote(fieldValueText(value));
    }
}

QString columnName(const QString &name)
{
    // The comparison ignores case, so "GROUP" is renamed as well.
    return name.compare(QLatin1String("group"), Qt::CaseInsensitive) == 0 ? QStringLiteral("grpname") : name;
}

} // namespace

Status CreateConditionTable(TDataSet &conditions, const TDataSet &addrBook)
{
    conditions.Close();
    FieldDefs defs;
    for (const FieldDef &def : addrBook.Fields())
        if (!def.calculated)
            defs << (def.kind == FieldKind::AutoInc ? FieldDef{def.name, FieldKind::Int64, 0, false} : def);
    defs << strField(lineRelateField(), 8);
    conditions.FieldDefinitions = defs;
    return conditions.CreateDataSet();
}

QString ConditionText(TDataSet &conditions)
{
    QString text;
    const int relation = conditions.FieldIndex(lineRelateField());
    const int rows = conditions.RecordCount();
    for (int row = 0; row < rows; ++row) {
        QStringList tests;
        for (int f = 0; f < conditions.Fields().size(); ++f) {
            const FieldDef &def = conditions.Fields().at(f);
            if (f == relation || def.calculated ||
                def.name.compare(QLatin1String("userid"), Qt::CaseInsensitive) == 0)
                continue;
            const QVariant value = conditions.valueAt(row, f);
            // Empty values are not tests, so a blank row adds nothing.
            if (fieldValueText(value).isEmpty()) continue;
            const QString name = columnName(def.name);
            // Example: name 张 gives (name like '%张%'), and age 30 gives (age = 30).
            if (def.isText())
                tests << QStringLiteral("(%1 like %2)")
                             .arg(name, MemoryDatabase::quote(u'%' + fieldValueText(value) + u'%'));
            else
                tests << QStringLiteral("(%1 = %2)").arg(name, literal(def, value));
        }
        // A row with no tests is skipped, and its relation with it.
        if (tests.isEmpty()) continue;
        const QString joined = tests.join(QStringLiteral(" and "));
        // The first row with tests starts the text, so its own relation is never read.
        if (text.isEmpty()) {
            text = joined;
            continue;
        }
        // Example: rows with tests A, B and C, where B's row says 并且 and C's says anything else,
        // give "A and B or C". This binds as (A and B) or C.
        const bool both =
            relation >= 0 && conditions.valueAt(row, relation).toString().trimmed() == andRelation();
        text += (both ? QStringLiteral(" and ") : QStringLiteral(" or ")) + joined;
    }
    return text;
}

QString PreviewStatement(const QString &addrBookName, const QString &condition)
{
    return condition.isEmpty() ? QStringLiteral("select * from %1 order by relate,name").arg(addrBookName)
                               : QStringLiteral("select * from %1 where %2 order by relate,name")
                                     .arg(addrBookName, condition);
}

Status ModifyCards(TDataSet &addrBook, const QString &condition, const QString &field, const QString &value,
                   int *changed)
{
    *changed = 0;
    // Field and value are checked before anything is read or edited, so these failures change no
    // card.
    const int target = addrBook.FieldIndex(field);
    if (target < 0) return Status::error(field);
    const FieldDef def = addrBook.Fields().at(target);
    if (!typedFieldValue(def, value)) return Status::error(value);
    TQuery selected(addrBook.memoryDatabase(), QStringLiteral("AddrBatModQry"), {addrBook.name()});
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition;
    if (Status s = selected.OpenSql(QStringLiteral("select userid from %1%2").arg(addrBook.name(), where));
        !s)
        return s;
    // Card numbers are gathered before any edit, so editing cannot change which cards the loop
    // visits.
    QVariantList ids;
    for (selected.First(); !selected.Eof(); selected.Next())
        ids << selected.FieldAt(0).Value();
    const AddrViewState view = CurrentAddrView(addrBook);
    // Showing every card lets Locate reach cards that the book's filter hides. The saved view is
    // put back at the end, after an error as well.
    ShowAllCards(addrBook);
    Status result;
    for (const QVariant &id : std::as_const(ids)) {
        // A card number that is no longer present is skipped and not counted.
        if (!addrBook.Locate(QStringLiteral("userid"), id)) continue;
        if (Status s = addrBook.Edit(); !s) {
            result = s;
            break;
        }
        if (Status s = addrBook.FieldAt(target).Assign(value); !s) {
            // Cancel leaves the failing card unchanged. Cards posted before it keep the new value
            // and stay counted.
            addrBook.Cancel();
            result = s;
            break;
        }
        if (Status s = addrBook.Post(); !s) {
            addrBook.Cancel();
            result = s;
            break;
        }
        ++*changed;
    }
    SetAddrView(addrBook, view);
    return result;
}

} // namespace tessarin
