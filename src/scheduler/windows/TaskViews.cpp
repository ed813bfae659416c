/*
 * Paints the schedule window's week grid, its day-page panels and the entry lines of a month cell
 * from texts handed in by the window. The widgets keep only those texts and turn mouse input into
 * signals that carry a day number or a task id. Entry texts come as one string per day and are
 * split on a separator; whatever does not fit is marked by a red circle or by "...".
 */
#include "scheduler/windows/TaskViews.h"

#include <QMouseEvent>
#include <QPainter>

namespace tessarin
{

namespace
{

// Diameter in pixels of the "more entries" mark.
constexpr int kCircle = 10;

// The circle sits 2 pixels inside the cell's bottom-right corner. Saving and restoring the painter
// keeps the caller's pen and brush.
void drawMoreCircle(QPainter *painter, const QRect &cell)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::red);
    painter->drawEllipse(cell.right() - kCircle - 2, cell.bottom() - kCircle - 2, kCircle, kCircle);
    painter->restore();
}

} // namespace

QStringList entryLines(const QString &dayText)
{
    // Each entry is preceded by the separator, so the piece before the first one is empty and
    // dropped: "|:|A|:|B" gives ["A", "B"].
    return dayText.split(QStringLiteral("|:|"), Qt::SkipEmptyParts);
}

void drawEntries(QPainter *painter, const QRect &cell, const QStringList &lines, int firstLineTop)
{
    // Each line is one font height plus a pixel of spacing.
    const int step = painter->fontMetrics().height() + 1;
    // Whole lines only: a cell bottom at 100, lines from 40 and a step of 15 give 60 / 15 = 4
    // lines; a first line below the bottom gives 0.
    const int room = qMax(0, (cell.bottom() - firstLineTop) / step);
    const int shown = qMin(room, int(lines.size()));
    for (int i = 0; i < shown; ++i)
        painter->drawText(QRect(cell.left() + 6, firstLineTop + i * step, cell.width() - 8, step),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
    // The circle appears only when at least one line was left out.
    if (shown < lines.size()) drawMoreCircle(painter, cell);
}

TaskWeekGrid::TaskWeekGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WeekGrid"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void TaskWeekGrid::setWeek(const std::array<QString, 7> &headers, const PeriodEntries &entries,
                           const QString &weekText)
{
    m_headers = headers;
    for (int k = 0; k < 7; ++k)
        m_lines[k] = entryLines(entries[k + 1].text);
    m_weekText = weekText;
    update();
}

QRect TaskWeekGrid::cell(int index) const
{
    // Four columns by two rows. In a 400 × 200 widget, cell 5 is column 1 and row 1: x 100, y 100,
    // 100 × 100.
    const int w = width() / 4;
    const int h = height() / 2;
    // Shrunk by a pixel on the right and bottom so that drawRect's outline stays inside the cell.
    return QRect((index % 4) * w, (index / 4) * h, w, h).adjusted(0, 0, -1, -1);
}

void TaskWeekGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    for (int i = 0; i < 8; ++i)
        painter.drawRect(cell(i));
    const int lineHeight = fontMetrics().height() + 4;
    QFont bold = font();
    bold.setBold(true);
    for (int k = 0; k < 7; ++k) {
        const QRect r = cell(k);
        QString header = m_headers[k];
        // A '*' in the header marks a festive day: the header is drawn in red and the star is
        // taken out of the shown text.
        const bool festive = header.contains(u'*');
        painter.setFont(bold);
        painter.setPen(festive ? QColor(Qt::red) : palette().color(QPalette::Text));
        painter.drawText(QRect(r.left(), r.top() + 2, r.width(), lineHeight), Qt::AlignCenter,
                         header.remove(u'*'));
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::Text));
        // Lines per cell: the cell's height over the line height, less the header.
        const int room = r.height() / lineHeight - 1;
        // The header takes the first line: a 100-pixel cell with 20-pixel lines has room for 5 − 1
        // = 4 entries.
        const int shown = qMin(room, int(m_lines[k].size()));
        for (int i = 0; i < shown; ++i)
            painter.drawText(
                QRect(r.left() + 6, r.top() + 2 + (i + 1) * lineHeight, r.width() - 8, lineHeight),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_lines[k][i]);
        if (shown < m_lines[k].size()) drawMoreCircle(&painter, r);
    }
    painter.setFont(bold);
    // The eighth cell shows the week text in bold and no entries.
    painter.drawText(cell(7), Qt::AlignCenter, m_weekText);
}

void TaskWeekGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Cells do not overlap, so at most one day is reported, numbered 1 … 7 for cells 0 … 6.
    for (int k = 0; k < 7; ++k)
        if (cell(k).contains(event->position().toPoint())) Q_EMIT dayDoubleClicked(k + 1);
}

TaskDayPanel::TaskDayPanel(bool twoLines, QWidget *parent) : QWidget(parent), m_twoLines(twoLines)
{
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
}

void TaskDayPanel::setItems(const QList<Item> &items, bool more)
{
    m_items = items;
    m_more = more;
    update();
}

void TaskDayPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont bold = font();
    bold.setBold(true);
    // Every text line is 15 pixels, so a two-line item fills the 30 pixels of rowHeight and a
    // one-line item its 15.
    const int line = 15;
    for (int i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        // Items start 4 pixels from the top, one rowHeight apart; itemAt uses the same layout.
        int top = 4 + i * rowHeight();
        if (m_twoLines) {
            painter.setFont(bold);
            painter.drawText(QRect(6, top, width() - 12, line), Qt::AlignLeft | Qt::AlignVCenter, item.head);
            top += line;
        }
        QFont plain = font();
        plain.setStrikeOut(item.struck);
        painter.setFont(plain);
        painter.drawText(QRect(6, top, width() - 12, line),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
    }
    // The "..." goes in the row after the last item, where one more item would have been drawn.
    if (m_more) {
        painter.setFont(bold);
        painter.drawText(QRect(6, 4 + int(m_items.size()) * rowHeight(), width() - 12, line), Qt::AlignLeft,
                         QStringLiteral("..."));
    }
}

int TaskDayPanel::itemAt(const QPoint &point) const
{
    // Integer division rounds toward zero: y = 2 gives (2 − 4) / 15 = 0, so the y ≥ 4 test below
    // is what keeps the top margin off item 0.
    const int i = (point.y() - 4) / rowHeight();
    // Points below the last item give −1 as well.
    return point.y() >= 4 && i < m_items.size() ? i : -1;
}

void TaskDayPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release over an item reports its task id.
    if (event->button() != Qt::LeftButton) return;
    if (const int i = itemAt(event->position().toPoint()); i >= 0) Q_EMIT itemClicked(m_items[i].taskId);
}

void TaskDayPanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click counts only on an empty panel or on space below the items.
    if (m_items.isEmpty() || itemAt(event->position().toPoint()) < 0) Q_EMIT emptyDoubleClicked();
}

} // namespace tessarin
