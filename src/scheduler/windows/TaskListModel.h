// The schedule's list grid over the list query: kinds and priorities as icons, finished
// rows coloured, "False" shown empty.
#pragma once

#include <QIcon>
#include <QIdentityProxyModel>
#include <QStyledItemDelegate>

namespace tessarin
{

class TableModel;

// The icon of a schedule item's kind (1 appointment … 5 match); none for other values.
QIcon TaskKindIcon(int kind);

// A badge with the priority's digit, red for 1 fading to grey for 9; none for 0 and others.
QIcon PriorityIcon(int priority);

class TaskListModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    TableModel *table() const;
};

// Draws a cell's icon in the middle of its column (the kind and priority columns).
class CentredIconDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tessarin
