// The month grid drawn into an image at wide and narrow sizes; every text it draws is
// recorded with its day, colour and weight.
#include "platform/Session.h"
#include "ui/CnCalendar.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <QTest>

using namespace tessarin;

namespace
{

// One call to drawCellText. It keeps the pen colour and font weight in force at that moment, plus
// the target rectangle and alignment flags.
struct DrawnText {
    QDate date; // invalid in the header
    QString text;
    QColor colour;
    bool bold = false;
    QRect rect;
    int flags = 0;
};

// A calendar that logs each text it draws and then lets the base class draw it, so the image still
// holds the real output. The constructor fixes a Chinese locale, Monday first and lunar texts on,
// so weekday names and cell positions are predictable.
class RecordingCalendar : public TCnCalendar
{
public:
    RecordingCalendar()
    {
        setLocale(QLocale(QLocale::Chinese, QLocale::China));
        setFirstDayOfWeek(Qt::Monday);
        setShowCnDate(true);
    }

    // Lays the grid out with cells of the given size and draws it into an image.
    void paintWithCells(int cellWidth, int dayRowHeight)
    {
        QTableView *view = grid();
        // A rough first size, corrected once the real viewport is known. Showing the window and
        // waiting for exposure gives the layout its true sizes.
        resize(7 * cellWidth + 40, 7 * dayRowHeight + 80);
        show();
        QVERIFY(QTest::qWaitForWindowExposed(this));
        // Grow or shrink the whole control until the grid has the wanted cells.
        resize(width() + 7 * cellWidth - view->viewport()->width(),
               height() + view->verticalHeader()->sectionSize(0) + 6 * dayRowHeight -
                   view->viewport()->height());
        // Lets the layout apply the corrected size before the section sizes are checked. For
        // example, a viewport 410 wide with 60-pixel cells wanted grows the control by 420 - 410 =
        // 10.
        QCoreApplication::processEvents();
        QCOMPARE(view->horizontalHeader()->sectionSize(0), cellWidth);
        // Row 0 is the weekday header, so the first day row, section 1, carries the day-row
        // height.
        QCOMPARE(view->verticalHeader()->sectionSize(1), dayRowHeight);
        renderImage();
    }

    void renderImage()
    {
        // Each render starts from an empty log and a white image. Texts from an earlier paint are
        // not counted, and red pixels can only come from this drawing.
        drawn.clear();
        image = QImage(size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        render(&image);
    }

    // Keeps drawing order. In cells that show lunar text it is drawn before the day number, so
    // index 0 is the lunar text and the last entry is the number.
    QList<DrawnText> textsOf(QDate date) const
    {
        QList<DrawnText> result;
        for (const DrawnText &t : drawn) {
            if (t.date == date) result << t;
        }
        return result;
    }

    QStringList headerTexts() const
    {
        QStringList result;
        for (const DrawnText &t : drawn) {
            if (!t.date.isValid()) result << t.text;
        }
        return result;
    }

    // Whether the image holds a red pixel inside a rectangle of the grid.
    bool hasRedPixel(const QRect &cellRect) const
    {
        // drawCellText rectangles are in viewport coordinates while the image covers the whole
        // control, hence the offset. The colour thresholds accept antialiased red, not only pure
        // red.
        const QRect rect = cellRect.translated(grid()->viewport()->mapTo(this, QPoint()));
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 90 && c.blue() < 90) return true;
            }
        }
        return false;
    }

    // Finds the calendar's inner table view by the object name that Qt gives it.
    QTableView *grid() const { return findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview")); }

    // Mutable because the overriding drawCellText is const.
    mutable QList<DrawnText> drawn;
    QImage image;

protected:
    void drawCellText(QPainter *painter, const QRect &rect, int flags, const QString &text,
                      QDate date) const override
    {
        // Colour and weight are read from the painter the base class is about to use, so they
        // match what reaches the image.
        drawn.append({date, text, painter->pen().color(), painter->font().bold(), rect, flags});
        TCnCalendar::drawCellText(painter, rect, flags, text, date);
    }
};

} // namespace

class TestCnCalendar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wideCellsShowLunarTextBesideTheNumber()
    {
        RecordingCalendar calendar;
        calendar.setSelectedDate(QDate(2004, 1, 5));
        calendar.paintWithCells(60, 40);

        // 22 January 2004 is the Spring Festival. In 60×40 cells its name is drawn red and bold at
        // the top left, with the day number at the top right in ordinary style.
        const QList<DrawnText> springFestival = calendar.textsOf(QDate(2004, 1, 22));
        QCOMPARE(springFestival.size(), 2);
        QCOMPARE(springFestival[0].text, QStringLiteral("春节"));
        QCOMPARE(springFestival[0].colour, QColor(Qt::red));
        QVERIFY(springFestival[0].bold);
        QCOMPARE(springFestival[0].flags, int(Qt::AlignLeft | Qt::AlignTop));
        QCOMPARE(springFestival[1].text, QStringLiteral("22"));
        QCOMPARE(springFestival[1].flags, int(Qt::AlignRight | Qt::AlignTop));
        QVERIFY(springFestival[1].colour != QColor(Qt::red));
        QVERIFY(!springFestival[1].bold);
        // Confirms the red reached the image, not just the pen.
        QVERIFY(calendar.hasRedPixel(springFestival[0].rect));

        const QList<DrawnText> secondDay = calendar.textsOf(QDate(2004, 1, 23));
        QCOMPARE(secondDay.size(), 2);
        QCOMPARE(secondDay[0].text, QStringLiteral("初二"));
        QVERIFY(secondDay[0].colour != QColor(Qt::red));
        QVERIFY(!secondDay[0].bold);

        // The twelfth lunar month began on 23 December 2003; days outside January draw nothing.
        QVERIFY(calendar.textsOf(QDate(2003, 12, 23)).isEmpty());
        QVERIFY(calendar.textsOf(QDate(2004, 2, 1)).isEmpty());
        // "04.01" would run into the centred "星期一" at this width, so only wider cells show it.
        const QStringList weekdays = {QStringLiteral("星期一"), QStringLiteral("星期二"),
                                      QStringLiteral("星期三"), QStringLiteral("星期四"),
                                      QStringLiteral("星期五"), QStringLiteral("星期六"),
                                      QStringLiteral("星期日")};
        // At 60 pixels per column the header holds only the seven full weekday names, Monday
        // first.
        QCOMPARE(calendar.headerTexts(), weekdays);
        calendar.paintWithCells(120, 40);
        // At 120 pixels the header gains an extra text right after the first weekday name.
        QCOMPARE(calendar.headerTexts().mid(0, 2), (QStringList{weekdays[0], QStringLiteral("04.01")}));
    }

    void longTextsGiveWay()
    {
        // Two festivals on one day keep the first, clear of the day number.
        RecordingCalendar calendar;
        calendar.setCurrentPage(2003, 12);
        calendar.paintWithCells(60, 40);
        const QList<DrawnText> solstice = calendar.textsOf(QDate(2003, 12, 22));
        QCOMPARE(solstice.value(0).text, QStringLiteral("冬至"));
        // The kept festival name, plus 14 pixels, still fits the 60-pixel cell beside the day
        // number.
        QVERIFY(QFontMetrics(calendar.font()).horizontalAdvance(solstice[0].text) + 14 <= 60);

        // Weekday names too long for their column are shortened, never cut.
        RecordingCalendar english;
        // Replaces the Chinese locale set by the constructor; at 50-pixel columns the short names
        // must appear.
        english.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        english.setCurrentPage(2004, 1);
        english.paintWithCells(50, 40);
        QVERIFY(english.headerTexts().contains(QStringLiteral("Wed")));
        QVERIFY(english.headerTexts().contains(QStringLiteral("Mon")));
        QVERIFY(!english.headerTexts().contains(QStringLiteral("Wednesday")));
    }

    void traditionalInterfaceShowsTraditionalTexts()
    {
        session().LangName = QStringLiteral("中文(繁體)");
        RecordingCalendar calendar;
        calendar.setCurrentPage(2026, 12);
        calendar.paintWithCells(60, 40);
        // Painting reads LangName, so it is cleared only after the texts are recorded; clearing it
        // keeps other tests in simplified Chinese.
        session().LangName.clear();
        QCOMPARE(calendar.textsOf(QDate(2026, 12, 20)).value(0).text, QStringLiteral("澳門"));
        QCOMPARE(calendar.textsOf(QDate(2026, 12, 25)).value(0).text, QStringLiteral("聖誕"));
    }

    void firstDayOfALunarMonthShowsTheMonth()
    {
        RecordingCalendar calendar;
        calendar.setCurrentPage(2004, 2);
        calendar.paintWithCells(60, 40);
        // The first day of a lunar month shows the month's name instead of its day name; the next
        // day is back to 初二.
        QCOMPARE(calendar.textsOf(QDate(2004, 2, 20)).value(0).text, QStringLiteral("二月"));
        QCOMPARE(calendar.textsOf(QDate(2004, 2, 21)).value(0).text, QStringLiteral("初二"));
    }

    void narrowTallCellsShowLunarTextUnderTheNumber()
    {
        RecordingCalendar calendar;
        calendar.setCurrentPage(2004, 1);
        calendar.paintWithCells(35, 40);

        const QList<DrawnText> springFestival = calendar.textsOf(QDate(2004, 1, 22));
        QCOMPARE(springFestival.size(), 2);
        QCOMPARE(springFestival[0].text, QStringLiteral("春节"));
        QCOMPARE(springFestival[0].colour, QColor(Qt::red));
        // Narrow cells drop the bold weight of a festival but keep its red.
        QVERIFY(!springFestival[0].bold);
        QCOMPARE(springFestival[0].flags, int(Qt::AlignCenter));
        QCOMPARE(springFestival[1].text, QStringLiteral("22"));
        // The number takes the upper half of the cell, the lunar text the lower.
        QVERIFY(qAbs(springFestival[0].rect.height() - springFestival[1].rect.height()) <= 1);
        // The number's rectangle ends one pixel above where the lunar text's begins: two halves
        // with no gap or overlap.
        QCOMPARE(springFestival[1].rect.bottom() + 1, springFestival[0].rect.top());

        const QStringList header = calendar.headerTexts();
        // Narrow columns shorten the weekday names to one character and leave out the extra text.
        QCOMPARE(header.first(), QStringLiteral("一"));
        QVERIFY(!header.join(QString()).contains(QStringLiteral("星期")));
        QVERIFY(!header.contains(QStringLiteral("04.01")));
    }

    void narrowShortCellsShowOnlyTheNumber()
    {
        RecordingCalendar calendar;
        calendar.setCurrentPage(2004, 1);
        calendar.paintWithCells(35, 20);
        const QList<DrawnText> springFestival = calendar.textsOf(QDate(2004, 1, 22));
        // At 20 pixels high there is no room for a second line, so only the centred number is
        // drawn.
        QCOMPARE(springFestival.size(), 1);
        QCOMPARE(springFestival[0].text, QStringLiteral("22"));
        QCOMPARE(springFestival[0].flags, int(Qt::AlignCenter));
    }

    void noLunarTexts_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("showCnDate");
        // Years outside the lunar tables fall back to the same plain drawing as switching lunar
        // texts off.
        QTest::newRow("before the tables") << 1900 << true;
        QTest::newRow("after the tables") << 2051 << true;
        QTest::newRow("lunar texts switched off") << 2004 << false;
    }
    void noLunarTexts()
    {
        QFETCH(int, year);
        QFETCH(bool, showCnDate);
        RecordingCalendar calendar;
        calendar.setShowCnDate(showCnDate);
        calendar.setCurrentPage(year, 1);
        calendar.paintWithCells(60, 40);
        int days = 0;
        for (const DrawnText &t : std::as_const(calendar.drawn)) {
            if (!t.date.isValid()) continue;
            ++days;
            // Every dated text is just the day number, centred at the top. Exactly 31 are counted,
            // so days of neighbouring months draw no text.
            QCOMPARE(t.text, QString::number(t.date.day()));
            QCOMPARE(t.flags, int(Qt::AlignHCenter | Qt::AlignTop));
        }
        QCOMPARE(days, 31);
    }

    void markedDaysAreBoldInTheirMonthOnly()
    {
        RecordingCalendar calendar;
        std::array<bool, 31> marks{};
        // Index 0 is the first of the month, so index 4 marks 5 January.
        marks[4] = true; // 5 January
        calendar.setDayMarks(2004, 1, marks);
        calendar.setCurrentPage(2004, 1);
        calendar.paintWithCells(60, 40);
        // The last text of a day is its number, which carries the mark's bold weight.
        QVERIFY(calendar.textsOf(QDate(2004, 1, 5)).constLast().bold);
        QVERIFY(!calendar.textsOf(QDate(2004, 1, 6)).constLast().bold);

        calendar.paintWithCells(35, 40);
        QVERIFY(calendar.textsOf(QDate(2004, 1, 5)).constLast().bold);

        calendar.setCurrentPage(2004, 2);
        calendar.paintWithCells(60, 40);
        // The marks were set for January 2004 only, so 5 February is not bold.
        QVERIFY(!calendar.textsOf(QDate(2004, 2, 5)).constLast().bold);
    }

    void ownerDrawsAfterEveryDayCell()
    {
        RecordingCalendar calendar;
        calendar.setCurrentPage(2004, 1);
        calendar.setSelectedDate(QDate(2004, 1, 22));
        QMap<QDate, QPair<int, int>> cells; // day → (row, column)
        int calls = 0;
        bool selectedSeen = false;
        // The callback runs once for each of the 42 day cells, 6 rows × 7 columns, and checks its
        // arguments on each call. Cells outside January arrive with an invalid date, which leaves
        // 31 map entries.
        calendar.OncnDrawCell = [&](const TCnCalendar *sender, int column, QPainter *canvas,
                                    QStyle::State state, const QRect &, int row, QDate date) {
            ++calls;
            QCOMPARE(sender, &calendar);
            QVERIFY(canvas);
            QVERIFY(row >= 1 && row <= 6 && column >= 0 && column <= 6);
            if (date.isValid()) cells.insert(date, {row, column});
            if (state & QStyle::State_Selected) selectedSeen = date == QDate(2004, 1, 22);
        };
        calendar.paintWithCells(60, 40);
        // paintWithCells has already painted while showing the window, so the counters are reset
        // and one more render is counted alone.
        calls = 0;
        cells.clear();
        selectedSeen = false;
        calendar.renderImage();
        QCOMPARE(calls, 42);
        QCOMPARE(cells.size(), 31);
        // 1 January 2004 was a Thursday; 22 January is in the fourth week.
        QCOMPARE(cells.value(QDate(2004, 1, 1)), qMakePair(1, 3));
        // With Monday first, Thursday is column 3, so the 1st sits at row 1, column 3. For the
        // 22nd, 22 + 3 - 1 = 24, and 24 / 7 = 3 rows on with 24 % 7 = 3 columns, giving row 4,
        // column 3.
        QCOMPARE(cells.value(QDate(2004, 1, 22)), qMakePair(4, 3));
        QVERIFY(selectedSeen);
    }
};

QTEST_MAIN(TestCnCalendar)
#include "test_cncalendar.moc"
