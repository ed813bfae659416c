/*
 * Turns the flat item rows into a tree and back. Reading gathers the rows by ID in a sorted map
 * and lists each parent's children in ID order. It then walks depth first from parent 0, and a
 * placed set stops loops; rows that are still unplaced become roots. Writing copies every stored
 * row's values by old ID and empties the table. It then appends the tree depth first with fresh
 * consecutive IDs, giving each node the old values of the row its id names.
 */
#include "options/ItemTree.h"

#include "storage/GreenTbl.h"

#include <QHash>
#include <QSet>
#include <map>

namespace tessarin
{

namespace
{

const QString kId = QStringLiteral("ID");
const QString kPId = QStringLiteral("PId");
const QString kSubName = QStringLiteral("subname");

struct ItemRow {
    int parent;
    QString name;
};

// Marks each visited row in placed before it descends, so a row that is reached twice, as in a
// loop of parents, appears only once.
ItemNode nodeOf(int id, const std::map<int, ItemRow> &rows, const QHash<int, QList<int>> &children,
                QSet<int> &placed)
{
    placed.insert(id);
    ItemNode node{rows.at(id).name, id, {}};
    for (int child : children.value(id))
        if (!placed.contains(child)) node.children.append(nodeOf(child, rows, children, placed));
    return node;
}

using StoredRows = QHash<int, QVariantList>;

Status appendNodes(TGnTbl &items, const QList<ItemNode> &nodes, int parentId, int &nextId,
                   const StoredRows &stored)
{
    for (const ItemNode &node : nodes) {
        if (Status s = items.Append(); !s) return s;
        const auto kept = stored.constFind(node.id);
        // The kept values are assigned before ID, PId and subname, so those three always take the
        // new tree's values. Calculated fields are skipped.
        for (int i = 0; kept != stored.constEnd() && i < kept->size(); ++i) {
            if (items.Fields().at(i).calculated) continue;
            if (Status s = items.FieldAt(i).Assign(kept->at(i)); !s) return s;
        }
        const int id = nextId++;
        for (const auto &[field, value] : {std::pair{kId, QVariant(id)}, std::pair{kPId, QVariant(parentId)},
                                           std::pair{kSubName, QVariant(node.name)}})
            if (Status s = items.FieldByName(field).Assign(value); !s) return s;
        if (Status s = items.Post(); !s) return s;
        // Children are appended right after their parent's post, so roots A (child B) and C get
        // IDs 1, 2 and 3.
        if (Status s = appendNodes(items, node.children, id, nextId, stored); !s) return s;
    }
    return {};
}

} // namespace

QList<ItemNode> ReadItemTree(TDataSet &items)
{
    std::map<int, ItemRow> rows; // in ID order
    const int idIndex = items.FieldIndex(kId), pidIndex = items.FieldIndex(kPId);
    const int nameIndex = items.FieldIndex(kSubName);
    // With duplicate IDs, the last row read wins.
    for (int r = 0; r < items.RecordCount(); ++r)
        rows[items.valueAt(r, idIndex).toInt()] = {items.valueAt(r, pidIndex).toInt(),
                                                   items.valueAt(r, nameIndex).toString()};
    QHash<int, QList<int>> children;
    for (const auto &[id, row] : rows)
        children[row.parent].append(id);

    QList<ItemNode> roots;
    QSet<int> placed;
    // A row with ID 0 would list itself under parent 0, so it is left for the leftover loop.
    for (int id : children.value(0))
        if (id != 0) roots.append(nodeOf(id, rows, children, placed));
    for (const auto &[id, row] : rows)
        if (!placed.contains(id)) roots.append(nodeOf(id, rows, children, placed));
    return roots;
}

Status WriteItemTree(TGnTbl &items, const QList<ItemNode> &roots)
{
    StoredRows stored;
    const int idIndex = items.FieldIndex(kId);
    // The snapshot must come before the delete loop, which removes every stored row.
    for (int r = 0; r < items.RecordCount(); ++r) {
        QVariantList values;
        for (int i = 0; i < items.Fields().size(); ++i)
            values.append(items.valueAt(r, i));
        stored.insert(items.valueAt(r, idIndex).toInt(), values);
    }
    items.First();
    while (!items.IsEmpty())
        if (Status s = items.Delete(); !s) return s;
    int nextId = 1;
    if (Status s = appendNodes(items, roots, 0, nextId, stored); !s) return s;
    if (Status s = items.SaveTable(); !s) return s;
    return items.CloseTable();
}

} // namespace tessarin
