/*
 * Counts the address cards under each relation and each group for a tree view. `build` groups the
 * table's cards by whole `relate` value, orders those counts in descending order, and splits each
 * value into relation names. A relation met for the first time gets a node, whose groups
 * `countGroups` counts in its own scan of the cards. `shift` then keeps the counts current as
 * single cards change, without querying again. `RelationsOf`, `GroupsWithin` and `JoinGroups` all
 * read or write the same ";" and "," layout of `relate` and `grpname`.
 */
#include "addressbook/AddrGroupTree.h"

#include "storage/MemoryDatabase.h"
#include "storage/Query.h"

namespace tessarin
{

namespace
{

// A group not yet listed is appended with `delta` as its count only when `create` is set, so a
// removal never makes a group with a negative count.
void addTo(QList<AddrGroupNode> *groups, const QString &name, int delta, bool create)
{
    for (AddrGroupNode &g : *groups)
        if (g.name == name) {
            g.count += delta;
            return;
        }
    if (create) groups->append({name, delta});
}

} // namespace

QStringList RelationsOf(const QString &relate)
{
    // A blank or all-space `relate` gives the single relation 待定; otherwise "a; ;b" gives {a, b}.
    if (relate.trimmed().isEmpty()) return {undecidedRelation()};
    QStringList names;
    for (const QString &part : relate.split(u';'))
        if (!part.trimmed().isEmpty()) names << part.trimmed();
    return names;
}

QStringList GroupsWithin(const QString &relate, const QString &grpname, const QString &relation)
{
    QString part;
    // With one relation (no ";"), the whole `grpname` belongs to it, whatever relation is asked
    // for.
    if (!relate.contains(u';')) {
        part = grpname;
    } else {
        // For example, `relate` "同事;朋友", `grpname` "A,B;C" and relation 朋友 give `at` 1 and `part`
        // "C". An absent relation, or a place past the end of `grpname`, leaves `part` empty, so
        // no groups are returned.
        const qsizetype at = relate.split(u';').indexOf(relation);
        const QStringList parts = grpname.split(u';');
        if (at >= 0 && at < parts.size()) part = parts.at(at);
    }
    QStringList groups;
    for (const QString &g : part.split(u','))
        if (!g.trimmed().isEmpty()) groups << g.trimmed();
    return groups;
}

QString JoinGroups(const QString &relate, const QList<QStringList> &groupsPerRelation)
{
    QStringList parts;
    // There is one part per `relate` entry: extra group lists are dropped, and missing ones become
    // empty parts.
    const qsizetype relations = relate.split(u';').size();
    for (qsizetype i = 0; i < relations; ++i)
        parts << (i < groupsPerRelation.size() ? groupsPerRelation.at(i).join(u',') : QString());
    // Trailing empty parts are cut, so "x,y;;" becomes "x,y" and a card with no groups gets "".
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts.join(u';');
}

Status AddrGroupTree::build(TDataSet &addrBook)
{
    m_relations.clear();
    m_total = 0;
    MemoryDatabase &mdb = addrBook.memoryDatabase();
    // `ordered` reads `counts` under the name AddrTreeQry, so `counts` must be open before
    // `ordered`'s statement runs.
    TQuery counts(mdb, QStringLiteral("AddrTreeQry"), {addrBook.name()});
    TQuery ordered(mdb, QStringLiteral("AddrTreeOrd"), {QStringLiteral("AddrTreeQry")});
    if (Status s = counts.OpenSql(
            QStringLiteral("select relate, count(*) as nn from %1 group by relate").arg(addrBook.name()));
        !s)
        return s;
    if (Status s = ordered.OpenSql(QStringLiteral("select relate,nn from AddrTreeQry order by nn desc")); !s)
        return s;
    const TField relate = ordered.FieldByName(QStringLiteral("relate"));
    const TField nn = ordered.FieldByName(QStringLiteral("nn"));
    for (ordered.First(); !ordered.Eof(); ordered.Next()) {
        // The total adds each card once, while a card with two relations adds to both nodes, so
        // the relation counts can sum to more than the total.
        m_total += nn.AsInteger();
        for (const QString &name : RelationsOf(relate.AsString())) {
            // A relation that already has a node only gains to its count; its groups were counted
            // from all matching cards when the node was made.
            if (AddrRelationNode *node = find(name)) {
                node->count += nn.AsInteger();
                continue;
            }
            m_relations.append({name, nn.AsInteger(), {}, 0});
            // The node is passed by pointer into `m_relations`, and `countGroups` finishes before
            // the next append can move the list's storage.
            if (Status s = countGroups(addrBook, &m_relations.last()); !s) return s;
        }
    }
    return {};
}

Status AddrGroupTree::countGroups(TDataSet &addrBook, AddrRelationNode *node)
{
    TQuery cards(addrBook.memoryDatabase(), QStringLiteral("AddrTreeGrp"), {addrBook.name()});
    // LIKE with "%" on both sides matches the name anywhere in `relate`, so 老同事 cards fall under
    // 同事. Groups still come only from an entry equal to the name.
    const QString pattern = QStringLiteral("%") + node->name + QStringLiteral("%");
    if (Status s = cards.OpenSql(QStringLiteral("select relate, grpname from %1 where relate like %2")
                                     .arg(addrBook.name(), MemoryDatabase::quote(pattern)));
        !s)
        return s;
    const TField relate = cards.FieldByName(QStringLiteral("relate"));
    const TField grpname = cards.FieldByName(QStringLiteral("grpname"));
    int ungrouped = 0;
    for (cards.First(); !cards.Eof(); cards.Next()) {
        // Only a card with an empty `grpname` counts as ungrouped here; a card with groups, but
        // none for this relation, adds nothing.
        if (grpname.AsString().isEmpty()) {
            ++ungrouped;
            continue;
        }
        for (const QString &g : GroupsWithin(relate.AsString(), grpname.AsString(), node->name))
            addTo(&node->groups, g, 1, true);
    }
    node->ungrouped = ungrouped;
    return {};
}

const AddrRelationNode *AddrGroupTree::relation(const QString &name) const
{
    for (const AddrRelationNode &r : m_relations)
        if (r.name == name) return &r;
    return nullptr;
}

AddrRelationNode *AddrGroupTree::find(const QString &name)
{
    for (AddrRelationNode &r : m_relations)
        if (r.name == name) return &r;
    return nullptr;
}

void AddrGroupTree::shift(const QString &relate, const QString &grpname, int delta)
{
    for (const QString &name : RelationsOf(relate)) {
        AddrRelationNode *node = find(name);
        if (!node) {
            // Leaving a relation that has no node changes nothing; joining one makes a node with
            // zero counts.
            if (delta < 0) continue;
            m_relations.append({name, 0, {}, 0});
            node = &m_relations.last();
        }
        node->count += delta;
        const QStringList groups = GroupsWithin(relate, grpname, name);
        // Here a card counts as ungrouped whenever it names no group for this relation.
        if (groups.isEmpty()) node->ungrouped += delta;
        for (const QString &g : groups)
            addTo(&node->groups, g, delta, delta > 0);
    }
}

} // namespace tessarin
