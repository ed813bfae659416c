#include "ui/CnCalendar.h"

#include "calendar/CNYear.h"
#include "platform/Session.h"

#include <QEvent>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

namespace tessarin
{

// Draws the header row itself and leaves the day rows to the calendar's own delegate, which
// calls paintCell for them.
class CnCalendarDelegate : public QStyledItemDelegate
{
public:
    CnCalendarDelegate(TCnCalendar *calendar, QAbstractItemDelegate *dayDelegate)
        : QStyledItemDelegate(calendar), m_calendar(calendar), m_dayDelegate(dayDelegate)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.row() == 0)
            m_calendar->paintHeaderCell(painter, option.rect, index.column(),
                                        index.data(Qt::DisplayRole).toString());
        else
            m_dayDelegate->paint(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_dayDelegate->sizeHint(option, index);
    }

private:
    const TCnCalendar *m_calendar;
    QAbstractItemDelegate *m_dayDelegate;
};

namespace
{

// Below these sizes a cell has no room for a lunar text beside or under the day number.
constexpr int wideCellWidth = 40;
constexpr int tallDayRowHeight = 25;
// Below this width the weekday header drops "星期"; above it Monday also shows "yy.MM".
constexpr int wideHeaderWidth = 39;
// Header rows are kept near this height so that the day rows get the room.
constexpr int headerRowHeight = 18;
constexpr int smallestLunarPointSize = 7;

// A lunar text that would run into the day number (two festivals on one day, long names)
// keeps its first name, then shrinks, then is cut with an ellipsis.
void fitBesideNumber(QPainter *painter, QString &lunar, int width)
{
    QFont font = painter->font();
    if (QFontMetrics(font).horizontalAdvance(lunar) <= width) return;
    const qsizetype separator = lunar.indexOf(u';');
    if (separator > 0) lunar.truncate(separator);
    while (font.pointSize() > smallestLunarPointSize && QFontMetrics(font).horizontalAdvance(lunar) > width)
        font.setPointSize(font.pointSize() - 1);
    painter->setFont(font);
    lunar = QFontMetrics(font).elidedText(lunar, Qt::ElideRight, width);
}

} // namespace

TCnCalendar::TCnCalendar(QWidget *parent) : QCalendarWidget(parent)
{
    // Month and weekday names in the interface's language (the default locale), even where
    // the parent window was made before the language was chosen.
    setLocale(QLocale());
    setHorizontalHeaderFormat(LongDayNames);
    setVerticalHeaderFormat(NoVerticalHeader);
    // With the lunar text at a cell's left and the number at its right, lines keep neighbouring
    // days apart ("7 三十" would read as one day).
    setGridVisible(true);
    m_view = findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    Q_ASSERT(m_view);
    m_view->setItemDelegate(new CnCalendarDelegate(this, m_view->itemDelegate()));
    m_view->verticalHeader()->setMinimumSectionSize(1);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->viewport()->installEventFilter(this);
}

void TCnCalendar::setShowCnDate(bool on)
{
    m_showCnDate = on;
    m_view->viewport()->update();
}

void TCnCalendar::setDayMarks(int year, int month, const std::array<bool, 31> &marks)
{
    m_marksYear = year;
    m_marksMonth = month;
    m_marks = marks;
    m_view->viewport()->update();
}

bool TCnCalendar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) rebalanceRows();
    return QCalendarWidget::eventFilter(watched, event);
}

// Rows of equal height would give the one-line header as much room as a day row: above
// headerRowHeight the header hands its excess to the day rows in equal parts.
void TCnCalendar::rebalanceRows()
{
    QHeaderView *rows = m_view->verticalHeader();
    const int count = rows->count();
    if (count < 2) return;
    const int height = m_view->viewport()->height();
    const int even = height / count;
    const int gain = even > headerRowHeight ? (even - headerRowHeight) / (count - 1) : 0;
    const int header = even - (count - 1) * gain;
    const int dayRow = (height - header) / (count - 1);
    rows->resizeSection(0, header);
    for (int row = 1; row < count; ++row)
        rows->resizeSection(row, row < count - 1 ? dayRow : height - header - (count - 2) * dayRow);
}

void TCnCalendar::drawCellText(QPainter *painter, const QRect &rect, int flags, const QString &text,
                               QDate) const
{
    painter->drawText(rect, flags, text);
}

void TCnCalendar::paintHeaderCell(QPainter *painter, const QRect &rect, int column,
                                  const QString &weekday) const
{
    painter->save();
    painter->fillRect(rect, palette().window());
    painter->setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(painter->font());
    QString text = weekday;
    if (rect.width() < wideHeaderWidth) text.remove(QStringLiteral("星期"));
    // Long names of other languages ("Wednesday") give way to short ones, then to narrow ones,
    // for the whole row at once so that the header stays even.
    const auto widest = [&](QLocale::FormatType format) {
        int width = 0;
        for (int day = 1; day <= 7; ++day)
            width = qMax(width, metrics.horizontalAdvance(locale().dayName(day, format)));
        return width;
    };
    if (metrics.horizontalAdvance(text) > rect.width() ||
        (text == weekday && widest(QLocale::LongFormat) > rect.width())) {
        const int dayOfWeek = (firstDayOfWeek() - 1 + column) % 7 + 1;
        text =
            locale().dayName(dayOfWeek, widest(QLocale::ShortFormat) <= rect.width() ? QLocale::ShortFormat
                                                                                     : QLocale::NarrowFormat);
    }
    drawCellText(painter, rect, Qt::AlignCenter, text, QDate());
    if (weekday.contains(u'一') && rect.width() > wideHeaderWidth) {
        const QString shown = QStringLiteral("%1.%2")
                                  .arg(yearShown() % 100, 2, 10, QLatin1Char('0'))
                                  .arg(monthShown(), 2, 10, QLatin1Char('0'));
        // Only where it stays clear of the centred weekday; the month is named above the grid.
        const int room = (rect.width() - metrics.horizontalAdvance(text)) / 2;
        if (metrics.horizontalAdvance(shown) + 4 <= room)
            drawCellText(painter, rect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, shown,
                         QDate());
    }
    painter->restore();
}

bool TCnCalendar::isMarked(QDate date) const
{
    return date.year() == m_marksYear && date.month() == m_marksMonth && m_marks[date.day() - 1];
}

void TCnCalendar::paintCell(QPainter *painter, const QRect &rect, QDate date) const
{
    const bool inMonth = date.year() == yearShown() && date.month() == monthShown();
    const bool selected = inMonth && date == selectedDate();
    painter->save();
    painter->fillRect(rect, selected ? palette().highlight() : palette().base());
    painter->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    if (inMonth) paintDay(painter, rect, date);
    painter->restore();

    if (OncnDrawCell) {
        const QModelIndex cell = m_view->indexAt(rect.center());
        const QStyle::State state = selected ? QStyle::State_Selected : QStyle::State_None;
        OncnDrawCell(this, cell.column(), painter, state, rect, cell.row(), inMonth ? date : QDate());
    }
}

void TCnCalendar::paintDay(QPainter *painter, const QRect &rect, QDate date) const
{
    const QString number = QString::number(date.day());
    QFont dayFont = painter->font();
    dayFont.setBold(isMarked(date));
    painter->setFont(dayFont);
    const QPen dayPen = painter->pen();

    if (!m_showCnDate || date.year() < LunarFirstYear || date.year() > LunarLastYear) {
        drawCellText(painter, rect.adjusted(0, 1, 0, 0), Qt::AlignHCenter | Qt::AlignTop, number, date);
        return;
    }
    if (rect.width() < wideCellWidth && rect.height() < tallDayRowHeight) {
        drawCellText(painter, rect, Qt::AlignCenter, number, date);
        return;
    }

    QString lunar = LunarDayText(date);
    if (lunar == QStringLiteral("初一")) lunar = LunarMonthText(date);
    if (session().isTraditional()) lunar = LunarTraditional(lunar);
    const bool festival = lunar.startsWith(u'*');
    if (festival) {
        lunar.remove(0, 1);
        painter->setPen(Qt::red);
    }

    if (rect.width() < wideCellWidth) {
        // Under the number, shrunk until it fits the cell.
        QFont lunarFont = dayFont;
        while (lunarFont.pointSize() > smallestLunarPointSize &&
               QFontMetrics(lunarFont).horizontalAdvance(lunar) > rect.width())
            lunarFont.setPointSize(lunarFont.pointSize() - 1);
        painter->setFont(lunarFont);
        const QRect lowerHalf(rect.left(), rect.top() + rect.height() / 2, rect.width(),
                              rect.height() - rect.height() / 2);
        drawCellText(painter, lowerHalf, Qt::AlignCenter, lunar, date);
        painter->setFont(dayFont);
        painter->setPen(dayPen);
        const QRect upperHalf(rect.left(), rect.top(), rect.width(), rect.height() / 2);
        drawCellText(painter, upperHalf, Qt::AlignCenter, number, date);
        return;
    }

    // Beside the number: lunar text at the top left, the number at the top right.
    if (festival) {
        QFont festivalFont = dayFont;
        festivalFont.setBold(true);
        painter->setFont(festivalFont);
    }
    fitBesideNumber(painter, lunar, rect.width() - QFontMetrics(dayFont).horizontalAdvance(number) - 7);
    drawCellText(painter, rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, lunar, date);
    painter->setFont(dayFont);
    painter->setPen(dayPen);
    drawCellText(painter, rect.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignTop, number, date);
}

} // namespace tessarin
