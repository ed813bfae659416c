#include "scheduler/Tasking.h"

#include "calendar/CNYear.h"
#include "scheduler/CalendarMeasures.h"
#include "storage/DataSet.h"

#include <algorithm>
#include <optional>

namespace tessarin
{

namespace
{

using Between = int (*)(const QDate &, const QDate &);

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// An empty text is never found: a missing language text must not match every description.
bool has(QStringView text, QStringView part)
{
    return !part.isEmpty() && text.contains(part);
}

// `pattern` found in `text` where a digit at either end of it is not continued by another
// digit, so that "1 月 4 日" is not found inside "11 月 4 日".
bool hasWhole(QStringView text, QStringView pattern)
{
    if (pattern.isEmpty()) return false;
    const bool digitFirst = isAsciiDigit(pattern.front());
    const bool digitLast = isAsciiDigit(pattern.back());
    for (qsizetype at = text.indexOf(pattern); at >= 0; at = text.indexOf(pattern, at + 1)) {
        const qsizetype end = at + pattern.size();
        const bool startFree = !digitFirst || at == 0 || !isAsciiDigit(text[at - 1]);
        const bool endFree = !digitLast || end == text.size() || !isAsciiDigit(text[end]);
        if (startFree && endFree) return true;
    }
    return false;
}

std::optional<int> readCount(QStringView text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QString without(QString text, const QString &part)
{
    if (!part.isEmpty()) text.remove(part);
    return text;
}

// The count of an every-N description: the text between the end of the every-word and the
// first `unitOpen` (the unit word and "("); nothing when either is missing.
std::optional<QStringView> countText(QStringView c, const QString &every, const QString &unitOpen)
{
    const qsizetype unit = c.indexOf(unitOpen);
    const qsizetype start = every.isEmpty() ? -1 : c.indexOf(every);
    if (unit < 0 || start < 0 || start + every.size() > unit) return std::nullopt;
    return c.mid(start + every.size(), unit - start - every.size());
}

// Every-N rule with its count read: false when `between` the anchor and the day is no
// multiple of a count above 1.
bool inInterval(std::optional<int> n, Between between, const QDate &anchor, const QDate &day)
{
    return !n || *n <= 1 || between(anchor, day) % *n == 0;
}

// After-completion rules: the item waits for its finished status and then occurs on the
// days (or every day of the weeks, months, years) a multiple of N units after finishDate.
bool afterCompletion(const TaskRow &t, const QDate &day, const RecurrenceTexts &x, const QString &unit,
                     Between between)
{
    if (t.status != x.finished || !t.finishDate.isValid() || t.finishDate >= QDateTime(day, QTime(0, 0)))
        return false;
    const std::optional<int> n = readCount(without(without(t.cycNums, x.afterTaskEnd), unit + x.restart));
    if (!n || *n == 0) return true; // no count to divide by: the verdict so far
    return between(t.finishDate.date(), day) % *n == 0;
}

// Reads a detail text left to right.
struct Cursor {
    QStringView rest;

    bool take(QStringView literal)
    {
        if (literal.isEmpty() || !rest.startsWith(literal)) return false;
        rest = rest.mid(literal.size());
        return true;
    }
    std::optional<int> number()
    {
        qsizetype n = 0;
        while (n < rest.size() && n < 4 && isAsciiDigit(rest[n]))
            ++n;
        if (n == 0) return std::nullopt;
        const int value = rest.left(n).toInt();
        rest = rest.mid(n);
        return value;
    }
};

// The week-and-weekday detail as the editor writes it from TaskDate: MonThe w UnitWeek W
// (yearly: m MonThe w UnitWeek W, blank-separated). It names weekday W of week w of each
// month (of month m) by the Thursday rule: weeks belong to the month of their Thursday, so
// the day can lie in the neighbour month, as TaskDate itself can; every month then has
// exactly one such day.
bool weekdayOfWeek(QStringView c, const QString &unitOpen, bool yearly, const QDate &day,
                   const RecurrenceTexts &x)
{
    const qsizetype open = c.indexOf(unitOpen);
    const qsizetype close = c.indexOf(u')', open + unitOpen.size());
    if (open < 0 || close < 0) return false;
    Cursor in{c.mid(open + unitOpen.size(), close - open - unitOpen.size())};
    std::optional<int> month;
    if (yearly && (!(month = in.number()) || !in.take(u" "))) return false;
    if (!in.take(x.monThe) || !in.take(u" ")) return false;
    const std::optional<int> week = in.number();
    if (!week || !in.take(u" ") || !in.take(x.unitWeek) || !in.take(u" ")) return false;
    const auto name = std::find(x.weekdayNames.begin(), x.weekdayNames.end(), in.rest);
    if (name == x.weekdayNames.end() || int(name - x.weekdayNames.begin()) + 1 != day.dayOfWeek())
        return false;
    return weekOfMonth(day).week == *week && (!month || *month == weekThursday(day).month());
}

bool daily(const TaskRow &t, const QDate &day, const RecurrenceTexts &x)
{
    if (!has(t.cycNums, x.every)) return afterCompletion(t, day, x, x.unitDay, daysBetween);
    return inInterval(readCount(without(without(t.cycNums, x.every), x.unitDay)), daysBetween, t.taskDate,
                      day);
}

bool weekly(const TaskRow &t, const QDate &day, const RecurrenceTexts &x)
{
    const QString unitOpen = x.unitWeek + u'(';
    if (!has(t.cycNums, unitOpen)) return afterCompletion(t, day, x, x.unitWeek, weeksBetween);
    if (!has(t.cycNums, x.weekdayLetters[day.dayOfWeek() - 1])) return false;
    const std::optional<QStringView> text = countText(t.cycNums, x.every, unitOpen);
    if (!text || text->isEmpty()) return true;
    return inInterval(readCount(*text), weeksBetween, t.taskDate, day);
}

bool monthlyOrYearly(const TaskRow &t, const QDate &day, const RecurrenceTexts &x, bool yearly)
{
    const QString &unit = yearly ? x.unitYear : x.unitMon;
    const Between between = yearly ? yearsBetween : monthsBetween;
    const QString &c = t.cycNums;
    if (!has(c, x.every)) return afterCompletion(t, day, x, unit, between);
    const QString unitOpen = unit + u'(';
    const std::optional<QStringView> text = countText(c, x.every, unitOpen);
    const std::optional<int> n = text ? readCount(*text) : std::nullopt;
    if (!n) return true; // the count cannot be read: the verdict so far
    if (c.contains(u"农历")) {
        if (!inInterval(n, between, t.taskDate, day)) return false;
        return has(c, yearly ? LunarMonthText(day) + LunarDayText(day) : LunarDayText(day));
    }
    if (has(c, x.week)) {
        // Counted in the months the weeks belong to.
        if (!inInterval(n, between, weekThursday(t.taskDate), weekThursday(day))) return false;
        return weekdayOfWeek(c, unitOpen, yearly, day, x);
    }
    if (!inInterval(n, between, t.taskDate, day)) return false;
    const QString dayNumber = QString::number(day.day()) + u' ' + x.unitDay;
    if (yearly) return hasWhole(c, QString::number(day.month()) + u' ' + x.unitMon + u' ' + dayNumber);
    return hasWhole(c, x.thatMonThe + u' ' + dayNumber);
}

} // namespace

bool Tasking(const TaskRow &task, const QDate &day, const RecurrenceTexts &texts)
{
    if (!day.isValid()) return false;
    const QString &unit = task.cycUnit;
    if (unit.isEmpty()) return (task.taskType != ToDo && task.taskType != Holiday) || task.taskDate == day;
    if (unit == u"1") return daily(task, day, texts);
    if (unit == u"2") return weekly(task, day, texts);
    if (unit == u"3") return monthlyOrYearly(task, day, texts, false);
    if (unit == u"4") return monthlyOrYearly(task, day, texts, true);
    return true;
}

bool Tasking(TDataSet &task, int taskId, const QDate &day, const RecurrenceTexts &texts)
{
    if (!task.Locate(QStringLiteral("TaskID"), taskId)) return false;
    return Tasking(TaskRowReader(task).read(), day, texts);
}

} // namespace tessarin
