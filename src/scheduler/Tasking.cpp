#include "scheduler/Tasking.h"

#include "calendar/CNYear.h"
#include "scheduler/CalendarMeasures.h"
#include "storage/DataSet.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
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
bool inInterval(std::optional<int> n, int between)
{
    return !n || *n <= 1 || between % *n == 0;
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
struct WeekdayOfWeek {
    bool valid = false;
    std::optional<int> month;
    int week = 0;
    int weekday = 0; // 1 = Monday

    static WeekdayOfWeek read(QStringView c, const QString &unitOpen, bool yearly, const RecurrenceTexts &x)
    {
        const qsizetype open = c.indexOf(unitOpen);
        const qsizetype close = c.indexOf(u')', open + unitOpen.size());
        if (open < 0 || close < 0) return {};
        Cursor in{c.mid(open + unitOpen.size(), close - open - unitOpen.size())};
        WeekdayOfWeek w;
        if (yearly && (!(w.month = in.number()) || !in.take(u" "))) return {};
        if (!in.take(x.monThe) || !in.take(u" ")) return {};
        const std::optional<int> week = in.number();
        if (!week || !in.take(u" ") || !in.take(x.unitWeek) || !in.take(u" ")) return {};
        const auto name = std::find(x.weekdayNames.begin(), x.weekdayNames.end(), in.rest);
        if (name == x.weekdayNames.end()) return {};
        w.week = *week;
        w.weekday = int(name - x.weekdayNames.begin()) + 1;
        w.valid = true;
        return w;
    }

    bool matches(const QDate &day) const
    {
        if (!valid || weekday != day.dayOfWeek()) return false;
        return weekOfMonth(day).week == week && (!month || *month == weekThursday(day).month());
    }
};

} // namespace

const QString &OccurrenceDay::lunarDayText() const
{
    if (!m_lunarKnown) {
        m_lunarDay = LunarDayText(m_date);
        m_lunarMonthDay = LunarMonthText(m_date) + m_lunarDay;
        m_lunarKnown = true;
    }
    return m_lunarDay;
}

const QString &OccurrenceDay::lunarMonthDayText() const
{
    lunarDayText();
    return m_lunarMonthDay;
}

// What a recurrence description says, read once: the parts that depend only on CycUnit and
// CycNums. The day-of-month texts are looked for on first use, by month and day.
struct OccurrenceTest::Rule {
    enum class Unit { None, Days, Weeks, Months, Years, Other };
    Unit unit = Unit::Other;
    bool every = false;            // the every-N form (weeks: the unit word and "(")
    std::optional<int> count;      // its count; none: no interval test
    bool countRead = false;        // months and years: false occurs on every day
    std::optional<int> afterCount; // the after-completion form's count
    quint8 weekdays = 0;           // weeks: bit k − 1 for weekday k's letter
    bool lunar = false;
    bool weekForm = false;
    WeekdayOfWeek weekdayOfWeek;
    QString text;                          // CycNums
    std::array<qint8, 13 * 32> dayFound{}; // 0 unknown, 1 found, 2 not found; by month × 32 + day

    Rule(const QString &cycUnit, const QString &c, const RecurrenceTexts &x) : text(c)
    {
        if (cycUnit.isEmpty())
            unit = Unit::None;
        else if (cycUnit == u"1")
            unit = Unit::Days;
        else if (cycUnit == u"2")
            unit = Unit::Weeks;
        else if (cycUnit == u"3")
            unit = Unit::Months;
        else if (cycUnit == u"4")
            unit = Unit::Years;
        const auto after = [&](const QString &word) {
            afterCount = readCount(without(without(c, x.afterTaskEnd), word + x.restart));
        };
        switch (unit) {
        case Unit::Days:
            every = has(c, x.every);
            if (every)
                count = readCount(without(without(c, x.every), x.unitDay));
            else
                after(x.unitDay);
            break;
        case Unit::Weeks: {
            const QString unitOpen = x.unitWeek + u'(';
            every = has(c, unitOpen);
            if (!every) {
                after(x.unitWeek);
                break;
            }
            for (int k = 0; k < 7; ++k) {
                if (has(c, x.weekdayLetters[size_t(k)])) weekdays |= quint8(1 << k);
            }
            const std::optional<QStringView> n = countText(c, x.every, unitOpen);
            if (n && !n->isEmpty()) count = readCount(*n);
            break;
        }
        case Unit::Months:
        case Unit::Years: {
            const bool yearly = unit == Unit::Years;
            const QString &word = yearly ? x.unitYear : x.unitMon;
            every = has(c, x.every);
            if (!every) {
                after(word);
                break;
            }
            const QString unitOpen = word + u'(';
            const std::optional<QStringView> n = countText(c, x.every, unitOpen);
            count = n ? readCount(*n) : std::nullopt;
            countRead = count.has_value();
            lunar = c.contains(u"农历");
            weekForm = !lunar && has(c, x.week);
            if (weekForm) weekdayOfWeek = WeekdayOfWeek::read(c, unitOpen, yearly, x);
            break;
        }
        case Unit::None:
        case Unit::Other:
            break;
        }
    }

    // The day-of-month detail: "ThatMonThe d UnitDay" (months), "m UnitMon d UnitDay" (years).
    bool dayMatches(const OccurrenceDay &day, const RecurrenceTexts &x)
    {
        const bool yearly = unit == Unit::Years;
        qint8 &found = dayFound[size_t((yearly ? day.month() : 0) * 32 + day.day())];
        if (found == 0) {
            // Put together on the stack: a view asks about every rule on every day.
            QVarLengthArray<QChar, 64> pattern;
            const auto add = [&pattern](QStringView part) { pattern.append(part.data(), part.size()); };
            const auto addNumber = [&pattern](int n) {
                if (n >= 10) pattern.append(QChar(u'0' + n / 10));
                pattern.append(QChar(u'0' + n % 10));
            };
            if (yearly) {
                addNumber(day.month());
                add(u" ");
                add(x.unitMon);
            } else {
                add(x.thatMonThe);
            }
            add(u" ");
            addNumber(day.day());
            add(u" ");
            add(x.unitDay);
            found = hasWhole(text, QStringView(pattern.data(), pattern.size())) ? 1 : 2;
        }
        return found == 1;
    }
};

OccurrenceTest::OccurrenceTest(const RecurrenceTexts &texts) : m_texts(texts) {}

OccurrenceTest::~OccurrenceTest() = default;

OccurrenceTest::Rule &OccurrenceTest::rule(const TaskRow &task)
{
    // A view asks about one row for several days running.
    if (m_last && task.cycNums == m_last->text && task.cycUnit == m_lastUnit) return *m_last;
    m_lastUnit = task.cycUnit;
    m_last = &ruleFor(task);
    return *m_last;
}

OccurrenceTest::Rule &OccurrenceTest::ruleFor(const TaskRow &task)
{
    const QString key = task.cycUnit + QChar(0) + task.cycNums;
    auto it = m_rules.find(key);
    if (it == m_rules.end())
        it = m_rules.insert(key, std::make_shared<Rule>(task.cycUnit, task.cycNums, m_texts));
    return **it;
}

bool OccurrenceTest::occurs(const TaskRow &t, const OccurrenceDay &day)
{
    const QDate &d = day.date();
    if (!d.isValid()) return false;
    Rule &r = rule(t);
    using Unit = Rule::Unit;
    const bool yearly = r.unit == Unit::Years;
    const Between between = r.unit == Unit::Days    ? daysBetween
                            : r.unit == Unit::Weeks ? weeksBetween
                            : yearly                ? yearsBetween
                                                    : monthsBetween;
    switch (r.unit) {
    case Unit::None:
        return (t.taskType != ToDo && t.taskType != Holiday) || t.taskDate == d;
    case Unit::Other:
        return true;
    default:
        break;
    }
    if (!r.every) {
        // After completion: the item waits for its finished status and then occurs on the
        // days (or every day of the weeks, months, years) a multiple of N units after
        // finishDate, from the day after the one it was finished on.
        if (t.status != m_texts.finished || !t.finishDate.isValid() || t.finishDate.date() >= d) return false;
        if (!r.afterCount || *r.afterCount == 0) return true; // no count to divide by: the verdict so far
        return between(t.finishDate.date(), d) % *r.afterCount == 0;
    }
    switch (r.unit) {
    case Unit::Days:
        return inInterval(r.count, daysBetween(t.taskDate, d));
    case Unit::Weeks:
        if (!(r.weekdays & (1 << (d.dayOfWeek() - 1)))) return false;
        return inInterval(r.count, weeksBetween(t.taskDate, d));
    default:
        break;
    }
    if (!r.countRead) return true; // the count cannot be read: the verdict so far
    if (r.lunar) {
        if (!inInterval(r.count, between(t.taskDate, d))) return false;
        return has(r.text, yearly ? day.lunarMonthDayText() : day.lunarDayText());
    }
    if (r.weekForm) {
        // Counted in the months the weeks belong to.
        if (!inInterval(r.count, between(weekThursday(t.taskDate), weekThursday(d)))) return false;
        return r.weekdayOfWeek.matches(d);
    }
    if (!inInterval(r.count, between(t.taskDate, d))) return false;
    return r.dayMatches(day, m_texts);
}

bool Tasking(const TaskRow &task, const QDate &day, const RecurrenceTexts &texts)
{
    OccurrenceTest test(texts);
    return test.occurs(task, OccurrenceDay(day));
}

bool Tasking(TDataSet &task, int taskId, const QDate &day, const RecurrenceTexts &texts)
{
    if (!task.Locate(QStringLiteral("TaskID"), taskId)) return false;
    return Tasking(TaskRowReader(task).read(), day, texts);
}

} // namespace tessarin
