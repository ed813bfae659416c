// The relations and groups of the address book with their numbers of cards, as the group
// tree of the address book window shows them. A card's `relate` holds its relations joined
// by ";" (an empty one counts as 待定); its `grpname` holds, per relation in the same
// order, that relation's groups joined by ",", the parts joined by ";". Relation names
// match as parts of a name, as the record filter does (同事 takes in 老同事).
#pragma once

#include "storage/Status.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessarin
{

class TDataSet;

// The relation an empty `relate` counts as.
inline QString undecidedRelation()
{
    return QStringLiteral("待定");
}
// The node of the cards of a relation that have no group.
inline QString ungroupedNodeName()
{
    return QStringLiteral("未定");
}

// The non-empty relation names of a `relate` value; 待定 for an empty one.
QStringList RelationsOf(const QString &relate);

// The groups of `relation` in a card: the whole `grpname` when `relate` holds one relation,
// else the part of `grpname` at the place of the first entry of `relate` equal to it
// (none when no entry is). Non-empty names only.
QStringList GroupsWithin(const QString &relate, const QString &grpname, const QString &relation);

// The `grpname` of a card from the ticked groups of each of its relations, in the order of
// `relate`: the groups of one relation joined by ",", the parts by ";".
QString JoinGroups(const QString &relate, const QList<QStringList> &groupsPerRelation);

struct AddrGroupNode {
    QString name;
    int count = 0;
};

struct AddrRelationNode {
    QString name;
    int count = 0;
    QList<AddrGroupNode> groups; // in order of first appearance
    int ungrouped = 0;           // cards of the relation without a group
    // The node 未定 is shown under a relation that has groups and cards without one.
    bool showsUngrouped() const { return !groups.isEmpty() && ungrouped > 0; }
};

class AddrGroupTree
{
public:
    // Counts the cards of the table (whatever its filter): relations in descending number of
    // cards of each `relate` value, with their groups. The error of a statement, if any.
    Status build(TDataSet &addrBook);

    int total() const { return m_total; }
    const QList<AddrRelationNode> &relations() const { return m_relations; }
    const AddrRelationNode *relation(const QString &name) const;

    // A card with these values leaves (delta -1) or joins (+1) its relations and groups; a
    // joined relation or group without a node gets one. The total stays.
    void shift(const QString &relate, const QString &grpname, int delta);

private:
    AddrRelationNode *find(const QString &name);
    Status countGroups(TDataSet &addrBook, AddrRelationNode *node);

    int m_total = 0;
    QList<AddrRelationNode> m_relations;
};

} // namespace tessarin
