// TCnCalendar: the month grid of the schedule and the notebook. Draws its own cells: the
// weekday header (shortened in narrow cells, "yy.MM" beside Monday), the Gregorian day
// numbers, lunar day texts with festivals and solar terms in red (only with ShowCnDate and for
// 1901 to 2050), day numbers in bold for the days the owner marked, and then calls
// OncnDrawCell so that the owner can draw more into a day cell. Only days of the shown month
// get a number; the other cells stay empty.
#pragma once

#include <QCalendarWidget>
#include <QStyle>

#include <array>
#include <functional>

class QTableView;

namespace tessarin
{

class TCnCalendar : public QCalendarWidget
{
    Q_OBJECT
    Q_PROPERTY(bool ShowCnDate READ ShowCnDate WRITE setShowCnDate)
    Q_PROPERTY(bool Simple READ Simple WRITE setSimple)

public:
    // Called after a day cell has been drawn, with the painter restored: the column (0 to 6),
    // the cell's state (State_Selected for the selected day), its rectangle, its row (1 to 6)
    // and its day, which is invalid for a cell outside the shown month.
    using DrawCellHandler = std::function<void(const TCnCalendar *sender, int column, QPainter *canvas,
                                               QStyle::State state, const QRect &rect, int row, QDate date)>;

    explicit TCnCalendar(QWidget *parent = nullptr);

    bool ShowCnDate() const { return m_showCnDate; }
    void setShowCnDate(bool on);

    // Kept for the owners; the drawing does not read it.
    bool Simple() const { return m_simple; }
    void setSimple(bool on) { m_simple = on; }

    DrawCellHandler OncnDrawCell;

    // Marks days 1 to 31 of one month (marks[0] is day 1) to be drawn bold, and repaints. The
    // marks are used only while that year and month are shown.
    void setDayMarks(int year, int month, const std::array<bool, 31> &marks);
    int marksYear() const { return m_marksYear; }
    int marksMonth() const { return m_marksMonth; }

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Every text of the grid is drawn through here, with the painter's pen and font set for
    // it; `date` is the cell's day, invalid in the header.
    virtual void drawCellText(QPainter *painter, const QRect &rect, int flags, const QString &text,
                              QDate date) const;

private:
    friend class CnCalendarDelegate;

    void paintHeaderCell(QPainter *painter, const QRect &rect, int column, const QString &weekday) const;
    void paintDay(QPainter *painter, const QRect &rect, QDate date) const;
    bool isMarked(QDate date) const;
    void rebalanceRows();

    QTableView *m_view = nullptr;
    bool m_showCnDate = false;
    bool m_simple = false;
    std::array<bool, 31> m_marks{};
    int m_marksYear = 0;
    int m_marksMonth = 0;
};

} // namespace tessarin
