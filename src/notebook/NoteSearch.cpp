/*
 * Turns search terms into a where-condition for NoteBook, runs it as a select of ids and titles,
 * and narrows the NoteBook table to the ids found through one "id in (...)" filter. A separate
 * helper keeps a history of searched texts.
 */
#include "notebook/NoteSearch.h"

#include "platform/DateValue.h"
#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"

namespace tessarin
{

QString noteSearchCondition(const NoteSearchTerms &terms)
{
    // Each term that is set adds one bracketed clause and unset terms add none, so with no terms
    // the condition is empty and the select covers the whole table.
    QStringList parts;
    if (!terms.title.isEmpty()) {
        QString title =
            QStringLiteral("(lower(title) like %1)")
                .arg(MemoryDatabase::quote(QLatin1Char('%') + terms.title.toLower() + QLatin1Char('%')));
        // With a title and body hits, a note matches by its title or by its id; for hits 4 and 9
        // the clause becomes "(<title clause> or (id in (4,9)))". An empty hit list adds nothing.
        if (terms.bodyHits && !terms.bodyHits->isEmpty()) {
            QStringList ids;
            for (const qint64 id : *terms.bodyHits)
                ids << QString::number(id);
            title = QStringLiteral("(%1 or (id in (%2)))").arg(title, ids.join(QLatin1Char(',')));
        }
        parts << title;
    }
    if (terms.group >= 0) parts << QStringLiteral("(group = %1)").arg(terms.group);
    if (terms.begin)
        parts << QStringLiteral("(workdate >= %1)").arg(dayNumberText(toDateValue(*terms.begin)));
    if (terms.end) parts << QStringLiteral("(workdate <= %1)").arg(dayNumberText(toDateValue(*terms.end)));
    return parts.join(QStringLiteral(" and "));
}

Status runNoteSearch(TQuery &query, TGnTbl &noteBook, const NoteSearchTerms &terms, int *found,
                     QList<NoteHit> *hits)
{
    *found = 0;
    if (hits) hits->clear();
    const QString condition = noteSearchCondition(terms);
    QString statement = QStringLiteral("select id, title from NoteBook");
    if (!condition.isEmpty()) statement += QStringLiteral(" where ") + condition;
    // The filter is off while the query runs and is switched on afterwards whatever the outcome. A
    // failed or empty search keeps the previous filter text.
    noteBook.setFiltered(false);
    Status s = query.OpenSql(statement);
    if (s) {
        QStringList ids;
        const TField id = query.FieldByName(QStringLiteral("id"));
        const TField title = query.FieldByName(QStringLiteral("title"));
        for (query.First(); !query.Eof(); query.Next()) {
            ids << QString::number(id.AsLargeInt());
            if (hits) hits->append({id.AsLargeInt(), title.AsString()});
        }
        query.Close();
        *found = int(ids.size());
        if (!ids.isEmpty()) noteBook.setFilter(QStringLiteral("id in (%1)").arg(ids.join(QLatin1Char(','))));
    }
    noteBook.setFiltered(true);
    return s;
}

void addToNoteSearchHistory(QStringList *history, const QString &text)
{
    // A text already in the list keeps its place; it is not moved to the top.
    if (!history->contains(text)) history->prepend(text);
}

} // namespace tessarin
