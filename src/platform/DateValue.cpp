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
    return date.toString(QStringLiteral("yyyy-M-d"));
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
