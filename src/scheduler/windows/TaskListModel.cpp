/*
 * A proxy over the schedule's TableModel that changes only how cells look. The kind and priority
 * columns show icons instead of numbers, with the kind's localized name as tooltip. Rows whose
 * Status equals the localized finished word get a green background. Boolean cells read as the
 * localized yes word or nothing, and a text "False" shows as nothing. CentredIconDelegate draws
 * those icons in the middle of the cell rather than at its left edge.
 */
#include "scheduler/windows/TaskListModel.h"

#include "platform/LangFile.h"
#include "storage/DataSet.h"
#include "storage/TableModel.h"
#include "ui/ProgramIcon.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

namespace tessarin
{

namespace
{

// Background returned for every cell of a row whose Status text equals the localized
// "HaveFinished" string.
const QColor kFinishedRow(172, 252, 219);

// Both tables are indexed by kind minus one, so kind 1 uses the first entry; isKind keeps the
// index inside the five entries.
const char *const kKindNames[] = {"TaskKind1", "TaskKind2", "TaskKind3", "TaskKind4", "TaskKind5"};
const char *const kKindIcons[] = {"kind-appointment", "kind-plan", "kind-todo", "kind-holiday", "kind-match"};

bool isKind(int kind)
{
    return kind >= 1 && kind <= 5;
}

// Paints a round badge of `size` pixels with the digit in the middle. The hue is (priority − 1) ×
// 15 degrees: priority 1 gives 0 (red), 3 gives 30 (orange), 5 gives 60 (yellow) and 8 gives 105
// (green).
QPixmap priorityBadge(int priority, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Hue runs from red (most urgent) through orange and yellow to green; 9 is plain grey.
    const QColor fill =
        priority == 9 ? QColor(160, 160, 160) : QColor::fromHsv((priority - 1) * 15, 200, 230);
    painter.setPen(fill.darker(140));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(size * 3 / 4);
    painter.setFont(font);
    // The digit is white on priorities 1 to 4 and black on 5 to 9.
    painter.setPen(priority <= 4 ? Qt::white : Qt::black);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::number(priority));
    return pixmap;
}

} // namespace

QIcon TaskKindIcon(int kind)
{
    return isKind(kind) ? ProgramIcon(QString(), QLatin1String(kKindIcons[kind - 1])) : QIcon();
}

// Outside 1 … 9 the result is a null icon. Three pixmap sizes let the view pick the one nearest
// its icon size instead of scaling a single one.
QIcon PriorityIcon(int priority)
{
    if (priority < 1 || priority > 9) return {};
    QIcon icon;
    for (int size : {16, 24, 32})
        icon.addPixmap(priorityBadge(priority, size));
    return icon;
}

TableModel *TaskListModel::table() const
{
    return static_cast<TableModel *>(sourceModel());
}

QVariant TaskListModel::data(const QModelIndex &index, int role) const
{
    TDataSet *rows = table()->dataSet();
    // Maps the proxy column to the dataset field behind it, so the special cases below follow the
    // field name and not the column's position.
    const QString field = rows->FieldAt(table()->fieldIndexOfColumn(index.column())).FieldName();
    if (role == Qt::BackgroundRole) {
        const QVariant status = rows->valueAt(index.row(), rows->FieldIndex(QStringLiteral("Status")));
        // Compares against the text in the current language, so a row finished under another
        // language's word keeps the plain background.
        if (status.toString() == GetLangStr(QStringLiteral("HaveFinished"))) return kFinishedRow;
    }
    // Kind and priority are drawn as icons in every language; their words stay in the tooltip.
    const bool isKindColumn = field.compare(u"TaskType", Qt::CaseInsensitive) == 0;
    const bool isPriorityColumn = field.compare(u"priority", Qt::CaseInsensitive) == 0;
    if (isKindColumn || isPriorityColumn) {
        // The raw value is read through the source's display role, so both the icon and the text
        // come from the stored number.
        const QVariant value = QIdentityProxyModel::data(index, Qt::DisplayRole);
        const int number = value.toInt();
        switch (role) {
        case Qt::DecorationRole:
            return isKindColumn ? TaskKindIcon(number) : PriorityIcon(number);
        case Qt::DisplayRole:
            // A value without an icon keeps its text; priority 0 (none) shows nothing.
            if (isKindColumn) return isKind(number) ? QVariant() : value;
            // Priorities 0 to 9 show no text: 1 to 9 have a badge and 0 stays blank. A stray value
            // such as 12 keeps its number.
            return number >= 0 && number <= 9 ? QVariant() : value;
        case Qt::ToolTipRole:
            if (isKindColumn && isKind(number)) return GetLangStr(QLatin1String(kKindNames[number - 1]));
            return value;
        default:
            break;
        }
    }
    if (role == Qt::DisplayRole) {
        const QVariant value = QIdentityProxyModel::data(index, role);
        // A real boolean reads as the yes word when true and as nothing when false.
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? GetLangStr(QStringLiteral("YesStr")) : QString();
        // Also covers a false value that reaches the proxy as text.
        if (value.toString() == u"False") return QString();
        return value;
    }
    return QIdentityProxyModel::data(index, role);
}

// The icon is taken out of the style option so the style draws only background, selection and
// focus. The icon is then painted over that, centred.
void CentredIconDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QIcon icon = item.icon;
    item.icon = QIcon();
    item.features &= ~QStyleOptionViewItem::HasDecoration;
    const QStyle *style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    // Uses decorationSize, so the badge keeps the view's icon size and is centred in the whole
    // cell rectangle.
    const QRect place = QStyle::alignedRect(item.direction, Qt::AlignCenter, item.decorationSize, item.rect);
    icon.paint(painter, place, Qt::AlignCenter,
               item.state & QStyle::State_Selected ? QIcon::Selected : QIcon::Normal);
}

QSize CentredIconDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Eight extra pixels of width leave room on both sides of the centred icon.
    return QStyledItemDelegate::sizeHint(option, index) + QSize(8, 0);
}

} // namespace tessarin
