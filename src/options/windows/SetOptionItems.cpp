// TSetOptionFrm's page of income and expense items: a tree over IoItem, changed in the tree
// and written back whole by its save button.
#include "options/windows/SetOption.h"

#include "options/ItemTree.h"
#include "platform/LangFile.h"
#include "storage/datamod.h"
#include "ui/Messages.h"
#include "ui/NamedControl.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QTreeWidget>

namespace tessarin
{

namespace
{

// Each tree item keeps its IoItem id under this role in column 0. Items added in the window carry
// 0 until saved.
constexpr int kIdRole = Qt::UserRole;

QTreeWidgetItem *newItem(const QString &name, int id)
{
    auto *item = new QTreeWidgetItem(QStringList{name});
    item->setData(0, kIdRole, id);
    return item;
}

// Builds the tree depth first, with a null parent putting nodes at the top level. nodeOf does the
// reverse, reading name, id and children back into ItemNode values.
void addNodes(QTreeWidgetItem *parent, QTreeWidget *tree, const QList<ItemNode> &nodes)
{
    for (const ItemNode &node : nodes) {
        QTreeWidgetItem *item = newItem(node.name, node.id);
        if (parent)
            parent->addChild(item);
        else
            tree->addTopLevelItem(item);
        addNodes(item, tree, node.children);
    }
}

ItemNode nodeOf(const QTreeWidgetItem *item)
{
    ItemNode node{item->text(0), item->data(0, kIdRole).toInt(), {}};
    for (int i = 0; i < item->childCount(); ++i)
        node.children.append(nodeOf(item->child(i)));
    return node;
}

} // namespace

QWidget *TSetOptionFrm::createItemPage()
{
    auto *page = namedControl<QWidget>(this, "tsIoItem");
    ItemTree = namedControl<QTreeWidget>(page, "ItemTree");
    ItemTree->setHeaderHidden(true);
    btnAddSibling = namedControl<QPushButton>(page, "btnAddSibling");
    btnAddChild = namedControl<QPushButton>(page, "btnAddChild");
    btnDelItem = namedControl<QPushButton>(page, "btnDelItem");
    btnSaveItems = namedControl<QPushButton>(page, "btnSaveItems");
    connect(ItemTree, &QTreeWidget::itemSelectionChanged, this, &TSetOptionFrm::updateItemButtons);
    connect(btnAddSibling, &QPushButton::clicked, this, &TSetOptionFrm::btnAddSiblingClick);
    connect(btnAddChild, &QPushButton::clicked, this, &TSetOptionFrm::btnAddChildClick);
    connect(btnDelItem, &QPushButton::clicked, this, &TSetOptionFrm::btnDelItemClick);
    connect(btnSaveItems, &QPushButton::clicked, this, &TSetOptionFrm::btnSaveItemsClick);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {btnAddSibling, btnAddChild, btnDelItem, btnSaveItems})
        buttons->addWidget(button);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(ItemTree, 1);
    layout->addLayout(buttons);
    return page;
}

void TSetOptionFrm::loadItemTree()
{
    ItemTree->clear();
    if (m_dm && m_dm->IoItem.Active()) addNodes(nullptr, ItemTree, ReadItemTree(m_dm->IoItem));
    // Depth 0 expands only the top-level items, showing their direct children.
    ItemTree->expandToDepth(0);
    // Without an active IoItem the tree stays empty and cannot be saved.
    btnSaveItems->setEnabled(m_dm && m_dm->IoItem.Active());
    updateItemButtons();
}

void TSetOptionFrm::updateItemButtons()
{
    // Both checks are needed because the current item can remain after the selection has been
    // cleared.
    const bool selected = ItemTree->currentItem() && !ItemTree->selectedItems().isEmpty();
    for (QPushButton *button : {btnAddSibling, btnAddChild, btnDelItem})
        button->setEnabled(selected);
}

QString TSetOptionFrm::askItemName()
{
    const QString title = GetLangStr(QStringLiteral("InputItemName"));
    // Cancelling returns a null string, and trimming turns a blank name into an empty one; addItem
    // adds nothing for either.
    return QInputDialog::getText(this, title, title).trimmed();
}

void TSetOptionFrm::addItem(QTreeWidgetItem *parent)
{
    const QString name = askItemName();
    if (name.isEmpty()) return;
    QTreeWidgetItem *item = newItem(name, 0);
    if (parent) {
        parent->addChild(item);
        parent->setExpanded(true);
    } else {
        ItemTree->addTopLevelItem(item);
    }
    ItemTree->setCurrentItem(item);
}

void TSetOptionFrm::btnAddSiblingClick()
{
    // A top-level item has no parent, so its sibling is added at the top level.
    if (QTreeWidgetItem *selected = ItemTree->currentItem()) addItem(selected->parent());
}

void TSetOptionFrm::btnAddChildClick()
{
    if (QTreeWidgetItem *selected = ItemTree->currentItem()) addItem(selected);
}

void TSetOptionFrm::btnDelItemClick()
{
    // With no current item this deletes nothing. The buttons are updated because the selection may
    // now be empty.
    delete ItemTree->currentItem(); // with its children
    updateItemButtons();
}

void TSetOptionFrm::btnSaveItemsClick()
{
    if (!m_dm) return;
    QList<ItemNode> roots;
    for (int i = 0; i < ItemTree->topLevelItemCount(); ++i)
        roots.append(nodeOf(ItemTree->topLevelItem(i)));
    // The whole tree is written, then the table is reopened. A failure at either step shows a
    // message and leaves the tree as edited.
    Status saved = WriteItemTree(m_dm->IoItem, roots);
    if (saved) saved = m_dm->IoItem.OpenTable();
    if (!saved) {
        ShowFailure(QStringLiteral("SaveFailed"), saved);
        return;
    }
    loadItemTree(); // the items now carry the numbers they were saved under
}

} // namespace tessarin
