// The income and expense items (`IoItem`: `ID`, parent `PId`, text `subname`) as a tree:
// read from the table, and written back whole in tree order.
#pragma once

#include "storage/Status.h"

#include <QList>
#include <QString>

namespace tessarin
{

class TDataSet;
class TGnTbl;

struct ItemNode {
    QString name;
    int id = 0; // the row the node was read from; 0 for a node added since
    QList<ItemNode> children;
};

// The items as a tree: roots are the rows with `PId` 0, children follow their parent, each
// level in `ID` order. Rows whose parent is missing, or that sit in a loop of parents, are
// shown as roots, so that every row can be seen and saved.
QList<ItemNode> ReadItemTree(TDataSet &items);

// Replaces the rows of `items` by the tree, depth first from the roots: each node becomes a
// row with `subname` its name and `PId` its parent's new `ID` (0 for roots), numbered 1, 2,
// ... in that order. A node read from a row keeps that row's other columns (code, kind,
// flags, full name); a new node has them empty. Then saves and closes the table. The stored
// member is replaced in one write: when the save fails, the rows read before stay stored and
// the table stays open with the new rows.
Status WriteItemTree(TGnTbl &items, const QList<ItemNode> &roots);

} // namespace tessarin
