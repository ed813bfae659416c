/*
 * Converts dates and date-times to and from day numbers counted from 1899-12-30, writes short date
 * texts without parsing a format, and reads the two accepted date text forms. Whole days carry the
 * date and the fraction of 86,400,000 ms carries the time.
 */
#include "platform/DateValue.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace tessarin
{

namespace
{
const QDate &epoch()
{
    static const QDate d(1899, 12, 30);
    return d;
}
} // namespace

double toDateValue(const QDate &date)
{
    // The count is signed, so dates before the epoch give negative values: 1899-12-29 gives -1.
    return double(epoch().daysTo(date));
}

double toDateValue(const QDateTime &moment)
{
    const QTime t = moment.time();
    // Noon on 1900-01-01 gives 2 + 43,200,000 / 86,400,000 = 2.5.
    return toDateValue(moment.date()) + double(t.msecsSinceStartOfDay()) / 86400000.0;
}

QDate dateFromValue(double value)
{
    // Floor rather than truncation, so -0.5 falls on day -1 (1899-12-29) and not on the epoch.
    return epoch().addDays(qint64(std::floor(value)));
}

QDateTime dateTimeFromValue(double value)
{
    const double day = std::floor(value);
    qint64 ms = qint64(std::llround((value - day) * 86400000.0));
    QDate d = epoch().addDays(qint64(day));
    // Rounding to whole milliseconds can reach a full day: a fraction of 0.9999999999 rounds to
    // 86,400,000 ms, which is carried into the date as midnight of the next day.
    if (ms >= 86400000) {
        d = d.addDays(1);
        ms -= 86400000;
    }
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

int shortDateChars(const QDate &date, char *text)
{
    // As QDate::toString("yyyy-M-d") writes it (the year of four digits at least, a minus
    // before a year before Christ), without parsing a format on every call: dumps and grids
    // write a date per row.
    if (!date.isValid()) return 0;
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    char *const end = text + kShortDateChars;
    char *at = text;
    if (y < 0) *at++ = '-';
    const unsigned year = y < 0 ? 0u - unsigned(y) : unsigned(y);
    // Pads the year to four digits: for year 42 a zero is written while below is 1000 and again at
    // 100, then 42, giving 0042.
    for (unsigned below = 1000; below > 1 && year < below; below /= 10)
        *at++ = '0';
    at = std::to_chars(at, end, year).ptr;
    *at++ = '-';
    at = std::to_chars(at, end, m).ptr;
    *at++ = '-';
    at = std::to_chars(at, end, d).ptr;
    return int(at - text);
}

QString shortDateText(const QDate &date)
{
    char text[kShortDateChars];
    return QString::fromLatin1(text, shortDateChars(date, text));
}

std::optional<QDateTime> parseDateText(const QString &text)
{
    static const QRegularExpression mdy(
        QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    static const QRegularExpression ymd(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    int y, m, d;
    QRegularExpressionMatch match = mdy.match(text);
    // The M/d/yyyy form is tried first, then yyyy-M-d; a text that matches neither gives no value.
    if (match.hasMatch()) {
        m = match.captured(1).toInt();
        d = match.captured(2).toInt();
        y = match.captured(3).toInt();
    } else {
        match = ymd.match(text);
        if (!match.hasMatch()) return std::nullopt;
        y = match.captured(1).toInt();
        m = match.captured(2).toInt();
        d = match.captured(3).toInt();
    }
    const QDate date(y, m, d);
    if (!date.isValid()) return std::nullopt;
    QTime time(0, 0);
    // Group 4 is empty when no time was given, and a missing seconds group reads as 0 through
    // toInt on an empty capture.
    if (match.lastCapturedIndex() >= 5 && !match.captured(4).isEmpty()) {
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
        if (!time.isValid()) return std::nullopt;
    }
    return QDateTime(date, time);
}

QString dayNumberText(double value)
{
    char buf[64];
    // std::to_chars without a format writes the shortest round-trip form, independent of the
    // locale.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

} // namespace tessarin
