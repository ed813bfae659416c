#include "platform/DateValue.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <iterator>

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
    return double(epoch().daysTo(date));
}

double toDateValue(const QDateTime &moment)
{
    const QTime t = moment.time();
    return toDateValue(moment.date()) + double(t.msecsSinceStartOfDay()) / 86400000.0;
}

QDate dateFromValue(double value)
{
    return epoch().addDays(qint64(std::floor(value)));
}

QDateTime dateTimeFromValue(double value)
{
    const double day = std::floor(value);
    qint64 ms = qint64(std::llround((value - day) * 86400000.0));
    QDate d = epoch().addDays(qint64(day));
    if (ms >= 86400000) {
        d = d.addDays(1);
        ms -= 86400000;
    }
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString shortDateText(const QDate &date)
{
    // Written out as QDate::toString("yyyy-M-d") would (the year of four digits at least, a
    // minus before a year before Christ), into one buffer without parsing the format on every
    // call: dumps and grids write a date per row.
    if (!date.isValid()) return {};
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    char16_t text[24];
    char16_t *end = text + std::size(text);
    char16_t *at = end;
    const auto put = [&at](int n, int width) {
        for (int digits = 0; n > 0 || digits < width; ++digits, n /= 10)
            *--at = char16_t(u'0' + n % 10);
    };
    put(d, 1);
    *--at = u'-';
    put(m, 1);
    *--at = u'-';
    put(std::abs(y), 4);
    if (y < 0) *--at = u'-';
    return QString(reinterpret_cast<const QChar *>(at), qsizetype(end - at));
}

std::optional<QDateTime> parseDateText(const QString &text)
{
    static const QRegularExpression mdy(
        QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    static const QRegularExpression ymd(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    int y, m, d;
    QRegularExpressionMatch match = mdy.match(text);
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
    if (match.lastCapturedIndex() >= 5 && !match.captured(4).isEmpty()) {
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
        if (!time.isValid()) return std::nullopt;
    }
    return QDateTime(date, time);
}

QString dayNumberText(double value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

} // namespace tessarin
