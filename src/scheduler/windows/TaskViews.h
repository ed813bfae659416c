// The drawn parts of the schedule window: the week grid (four columns by two rows, the
// eighth cell the week number), a panel of the day page, and the entries the month page
// draws under a day number. Each draws the texts the window computed and reports clicks.
#pragma once

#include "scheduler/PeriodExpansion.h"

#include <QWidget>

#include <array>

namespace tessarin
{

// The entries of a day text ("|:|" before each) as lines.
QStringList entryLines(const QString &dayText);

// Draws a day's entries one per line under the cell's top line, as many as fit; a red
// circle in the bottom right corner says that more are left.
void drawEntries(QPainter *painter, const QRect &cell, const QStringList &lines, int firstLineTop);

class TaskWeekGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TaskWeekGrid(QWidget *parent = nullptr);

    // Days 1 … 7: the header, then the entries; the eighth cell's text.
    void setWeek(const std::array<QString, 7> &headers, const PeriodEntries &entries,
                 const QString &weekText);
    const std::array<QStringList, 7> &dayLines() const { return m_lines; }
    const QString &weekText() const { return m_weekText; }

Q_SIGNALS:
    void dayDoubleClicked(int day); // 1 = Monday … 7 = Sunday

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QRect cell(int index) const; // 0 … 7
    std::array<QString, 7> m_headers;
    std::array<QStringList, 7> m_lines;
    QString m_weekText;
};

// One panel of the day page: appointments and plans take two lines per item (a bold line
// of times or dates, then the text), to-dos and holidays one.
class TaskDayPanel : public QWidget
{
    Q_OBJECT
public:
    struct Item {
        int taskId = 0;
        QString head; // bold line; empty for one-line panels
        QString text;
        bool struck = false;
    };

    TaskDayPanel(bool twoLines, QWidget *parent = nullptr);
    void setItems(const QList<Item> &items, bool more);
    const QList<Item> &items() const { return m_items; }
    bool more() const { return m_more; }

Q_SIGNALS:
    void itemClicked(int taskId);
    void emptyDoubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int itemAt(const QPoint &point) const;
    int rowHeight() const { return m_twoLines ? 30 : 15; }

    bool m_twoLines;
    QList<Item> m_items;
    bool m_more = false;
};

} // namespace tessarin
