// tessarin-tool lunar: the Chinese calendar of every day from one date to another, one
// tab-separated UTF-8 line per day.
#include "ToolCommand.h"

#include "calendar/CNYear.h"

#include <cstdlib>

using namespace tessarin;

namespace
{

// Returns an invalid QDate both for unparsable text and for a year outside
// LunarFirstYear..LunarLastYear, so the caller checks only isValid().
QDate readDate(const QString &text)
{
    // The format wants two-digit month and day: "2026-3-1" is refused, "2026-03-01" accepted.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || date.year() < LunarFirstYear || date.year() > LunarLastYear) return {};
    return date;
}

// Eleven tab-separated fields. LunarDate packs month and day as month*100+day, negative for a leap
// month: -405 prints month 4, leap flag 1, day 5.
QString dayLine(const QDate &date)
{
    const int lunar = LunarDate(date);
    // The lunar year is taken from the day count since 1 January of LunarFirstYear; that day
    // itself is offset 0.
    const LunarDay lunarDay = DaysToLunar(int(QDate(LunarFirstYear, 1, 1).daysTo(date)));
    const QStringList fields = {
        date.toString(Qt::ISODate),
        QString::number(lunarDay.year),
        QString::number(std::abs(lunar) / 100),
        QString::number(lunar < 0 ? 1 : 0),
        QString::number(std::abs(lunar) % 100),
        LunarMonthText(date),
        LunarDayName(date),
        LunarDayText(date),
        DayFestivalText(date),
        QString::number(SolarTerm(date.year(), date.month(), date.day())),
        LunarYearText(lunarDay.year),
    };
    return fields.join(u'\t') + u'\n';
}

int runLunar(const QStringList &args)
{
    if (args.size() != 2) {
        toolErr(QStringLiteral("tessarin-tool lunar: expects FROM and TO (YYYY-MM-DD)\n"));
        return 2;
    }
    QDate range[2];
    for (int i = 0; i < 2; ++i) {
        range[i] = readDate(args[i]);
        if (!range[i].isValid()) {
            toolErr(QStringLiteral(
                        "tessarin-tool lunar: '%1' is not a date YYYY-MM-DD from 1901-01-01 to 2050-12-31\n")
                        .arg(args[i]));
            return 2;
        }
    }
    // Equal FROM and TO are allowed and print one line.
    if (range[0] > range[1]) {
        toolErr(QStringLiteral("tessarin-tool lunar: FROM is after TO\n"));
        return 2;
    }
    // Both ends are inclusive.
    for (QDate date = range[0]; date <= range[1]; date = date.addDays(1))
        toolOut(dayLine(date));
    return 0;
}

} // namespace

static ToolCommand
    cmd("lunar", "lunar FROM TO   (Chinese calendar of each day, dates YYYY-MM-DD in 1901-2050)", runLunar);
