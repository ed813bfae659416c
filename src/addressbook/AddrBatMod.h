// The batch modification of the address book: a table of conditions laid out like a card
// selects cards, and one field of every selected card takes one value.
//
// Condition table: the columns of AddrBook plus `linerelate`. In each row, every non-empty
// column but the card number and `linerelate` is a test: a text column must hold the value,
// any other must equal it; the tests of a row are joined with "and". Rows with tests are
// joined in table order, with "and" when `linerelate` is 并且 and "or" otherwise, without
// parentheses, so "and" binds first. A test of a column `group` (older layouts) applies to
// `grpname`. Values reach the condition quoted; the new value never enters a statement: it
// is assigned to each selected card, which passes the before-post event.
#pragma once

#include "storage/Status.h"

#include <QList>
#include <QString>

namespace tessarin
{

class TDataSet;

// The column that says how a row joins the rows before it.
inline QString lineRelateField()
{
    return QStringLiteral("linerelate");
}
inline QString andRelation()
{
    return QStringLiteral("并且");
}
inline QString orRelation()
{
    return QStringLiteral("或者");
}

// Gives the condition table the columns of the book plus `linerelate` (text, 8 bytes) and
// no rows.
Status CreateConditionTable(TDataSet &conditions, const TDataSet &addrBook);

// The condition of the table's rows ("" for none: every card).
QString ConditionText(TDataSet &conditions);

// The select of the preview.
QString PreviewStatement(const QString &addrBookName, const QString &condition);

// Sets `field` to `value` in every card the condition selects (all for ""), whatever the
// book's filter, which stays as it was. `changed` receives the number of cards. Fails,
// changing nothing, when the condition cannot be run or the value does not suit the field;
// a card whose post is refused ends it with the error.
Status ModifyCards(TDataSet &addrBook, const QString &condition, const QString &field, const QString &value,
                   int *changed);

} // namespace tessarin
