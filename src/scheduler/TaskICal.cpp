/*
 * Converts Task rows into iCalendar text with libical and reads iCalendar text back into rows. On
 * export, itemComponent turns the current row into a VEVENT or VTODO, lists its days over a
 * twenty-year horizon with the occurrence test, and keeps the first candidate RRULE that gives
 * exactly those days; if none fits, it writes RDATEs. Every carried field also goes into an
 * X-TESSARIN- property. On import, readItems checks the structure and libical's parse errors, then
 * builds one ICalItem per component: from the X- properties when this program wrote it, otherwise
 * from the standard properties, matching a foreign recurrence set against the program's own rules.
 * FillTaskRow writes an item into the current row, and ImportICalBytes skips rows that equal ones
 * already present.
 */
#include "scheduler/TaskICal.h"

#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "scheduler/CalendarMeasures.h"
#include "scheduler/RecurrenceDescription.h"
#include "scheduler/Tasking.h"
#include "storage/DataSet.h"
#include "storage/FieldValue.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTimeZone>

#include <libical/ical.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace tessarin
{

namespace
{

// Export lists an item's days up to this many years after today. Import expands a foreign rule
// over the same span, counted from the later of today and the item's start.
constexpr int HorizonYears = 20;
// Days a rule may give in the horizon before it is not worth listing: beyond, the item is
// written without a rule (the X-TESSARIN fields still carry it).
constexpr int MaxListedDays = 20 * 366;
// Prefix of the X- properties that carry each field. isOwn recognises the program's items by the
// TASKTYPE one.
const QByteArray Prefix = "X-TESSARIN-";
// Rows whose TaskContacters text equals this are left out of the whole-file export.
const QString Anniversary = QStringLiteral("qavrelo");

// Lets Component free a libical tree, with all its children, when the owner goes out of scope.
struct ComponentDeleter {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

icaltimetype dateValue(const QDate &d)
{
    // Starting from the null time leaves the time fields at zero and the zone unset, so the result
    // is a floating DATE.
    icaltimetype t = icaltime_null_time();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.is_date = 1;
    return t;
}

icaltimetype dateTimeValue(const QDate &d, const QTime &time)
{
    icaltimetype t = dateValue(d);
    // Clearing is_date turns the value into a DATE-TIME. With no zone set, it is floating, that
    // is, a local wall-clock time.
    t.is_date = 0;
    t.hour = time.hour();
    t.minute = time.minute();
    t.second = time.second();
    return t;
}

QDate dateOf(const icaltimetype &t)
{
    return QDate(t.year, t.month, t.day);
}

// A time as the user's local wall clock: UTC and zoned times are converted, floating
// times and dates stay as written.
QDateTime localOf(const icaltimetype &t, const QByteArray &tzid)
{
    // A DATE is given midnight. A DATE-TIME keeps its written fields until a zone is applied
    // below.
    const QDateTime written(dateOf(t), t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, t.second));
    if (t.is_date) return written;
    if (icaltime_is_utc(t)) return QDateTime(written.date(), written.time(), QTimeZone::utc()).toLocalTime();
    if (!tzid.isEmpty()) {
        const QTimeZone zone(tzid);
        // A TZID that Qt does not know falls through to the floating reading.
        if (zone.isValid()) return QDateTime(written.date(), written.time(), zone).toLocalTime();
    }
    return written;
}

QTime hhmm(const QString &text)
{
    // Only the first five characters are read, so "09:30:00" gives 09:30. An unreadable text gives
    // an invalid QTime, which callers treat as no time.
    return QTime::fromString(text.trimmed().left(5), QStringLiteral("HH:mm"));
}

// ---- the days of an item ------------------------------------------------------------

// Whether the views' candidate query of the item's kind offers the day.
bool offered(const TaskRow &row, const QDate &d)
{
    // Days before the start, or after a range end that is set, are never offered.
    if (d < row.taskDate || (row.rngEndDate.isValid() && d > row.rngEndDate)) return false;
    switch (row.taskType) {
    case Plan:
        return true;
    case ToDo:
    case Holiday:
        // To-dos and holidays are offered on their own day, or on any day in range when cyclic, as
        // in the day panel's statement.
        return d == row.taskDate || row.cycNeed;
    default:
        // Appointments and every other kind are also offered on each day of an explicit range.
        return d == row.taskDate || row.cycNeed || row.rngEndDate.isValid();
    }
}

// Days by their Julian day number, each with the lunar names the test works out once.
using DayCache = QHash<qint64, OccurrenceDay>;

QList<QDate> itemDays(const TaskRow &row, const QDate &from, const QDate &to, OccurrenceTest &test,
                      DayCache *cache = nullptr)
{
    QList<QDate> days;
    // A row without a valid TaskDate has no days.
    if (!row.taskDate.isValid()) return days;
    // The walk begins at the later of from and the item's start, so no day before the item is
    // tested.
    for (QDate d = std::max(from, row.taskDate); d <= to; d = d.addDays(1)) {
        // Past the range end no later day can be offered, so the walk stops instead of running on
        // to `to`.
        if (row.rngEndDate.isValid() && d > row.rngEndDate) break;
        if (!offered(row, d)) continue;
        if (!cache) {
            if (test.occurs(row, OccurrenceDay(d))) days << d;
            continue;
        }
        // The cache is keyed by Julian day, so each OccurrenceDay, with its lunar names, is built
        // once for all the rows of one export.
        auto day = cache->find(d.toJulianDay());
        if (day == cache->end()) day = cache->insert(d.toJulianDay(), OccurrenceDay(d));
        if (test.occurs(row, *day)) days << d;
    }
    return days;
}

// The days an RRULE gives from `start` up to `to`, with at most `limit` days.
QList<QDate> ruleDays(const QByteArray &rrule, const icaltimetype &start, const QDate &to, int limit)
{
    QList<QDate> days;
    const icalrecurrencetype recur = icalrecurrencetype_from_string(rrule.constData());
    // A rule that does not parse gives no recurrence and no days.
    if (recur.freq == ICAL_NO_RECURRENCE) return days;
    icalrecur_iterator *it = icalrecur_iterator_new(recur, start);
    if (!it) return days;
    // The size test lets at most limit + 1 days through, so a result longer than limit tells the
    // caller that the rule gives too many.
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && days.size() <= limit;
         t = icalrecur_iterator_next(it)) {
        // The iterator gives days in ascending order, so the first day beyond `to` ends the walk.
        if (dateOf(t) > to) break;
        days << dateOf(t);
    }
    icalrecur_iterator_free(it);
    return days;
}

// Whether an RRULE from `start` gives exactly `days` up to `to`; stops at the first day that
// differs, as most rules tried do not fit.
bool ruleGives(const QByteArray &rrule, const icaltimetype &start, const QDate &to, const QList<QDate> &days)
{
    const icalrecurrencetype recur = icalrecurrencetype_from_string(rrule.constData());
    // A rule that does not parse matches only an empty list.
    if (recur.freq == ICAL_NO_RECURRENCE) return days.isEmpty();
    icalrecur_iterator *it = icalrecur_iterator_new(recur, start);
    if (!it) return days.isEmpty();
    qsizetype matched = 0;
    bool same = true;
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && dateOf(t) <= to;
         t = icalrecur_iterator_next(it)) {
        // The match fails on a day the list does not hold at that position, or on a day after the
        // list has run out.
        if (matched == days.size() || days[matched] != dateOf(t)) {
            same = false;
            break;
        }
        ++matched;
    }
    icalrecur_iterator_free(it);
    // The match also fails when the rule stops before giving every listed day.
    return same && matched == days.size();
}

const char *const WeekdayCodes[7] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// "BYDAY=W;BYMONTHDAY=…": weekday W of the program's week w of a month (weeks belong to the
// month of their Thursday), as far as it falls inside the month.
QByteArray weekOfMonthParts(const QDate &day)
{
    // BYDAY and BYMONTHDAY together keep the one day in a seven-day window that is the weekday.
    // For a Wednesday in week 2, k = −1 and the window runs from the 7th to the 13th. For a Monday
    // in week 1, k = −3, so the window −2 to 4 is cut down to 1 to 4.
    const int w = weekOfMonth(day).week;
    const int k = day.dayOfWeek() - 4;
    QByteArrayList monthDays;
    for (int d = 7 * w - 6 + k; d <= 7 * w + k; ++d)
        if (d >= 1 && d <= 31) monthDays << QByteArray::number(d);
    return QByteArray("BYDAY=") + WeekdayCodes[day.dayOfWeek() - 1] + ";BYMONTHDAY=" + monthDays.join(',');
}

// The divisors of n (1 for n < 1), largest first.
QList<int> divisors(int n)
{
    QList<int> all;
    // For n = 6 this gives 6, 3, 2, 1. An n of 0 or below is treated as 1 and gives just 1.
    for (int d = std::max(1, n); d >= 1; --d)
        if (std::max(1, n) % d == 0) all << d;
    return all;
}

// RRULEs (without UNTIL) that may give the item's days, the likeliest first; the caller
// keeps the first that gives exactly them.
QByteArrayList candidateRules(const QString &cycUnit, const QList<QDate> &days)
{
    // days must not be empty. The gap between its first two days sizes the intervals; a single day
    // gives a gap of zero, which interval() raises to 1.
    const QDate first = days.first();
    const QDate second = days.size() > 1 ? days.at(1) : first;
    const auto interval = [](int n) { return QByteArray(";INTERVAL=") + QByteArray::number(std::max(1, n)); };
    QByteArrayList rules;
    // An empty or daily unit is tried as a daily rule: days 3 apart give FREQ=DAILY;INTERVAL=3.
    if (cycUnit.isEmpty() || cycUnit == u"1") rules << "FREQ=DAILY" + interval(daysBetween(first, second));
    if (cycUnit == u"2") {
        QByteArrayList weekdays;
        QSet<int> seen;
        // BYDAY lists each weekday seen among the days once, from Monday on.
        for (const QDate &d : days)
            seen.insert(d.dayOfWeek());
        for (int k = 1; k <= 7; ++k)
            if (seen.contains(k)) weekdays << WeekdayCodes[k - 1];
        int gap = 0;
        // The interval is the number of weeks to the first day that lies in a later week than the
        // first day. When there is no such day, interval() makes it 1.
        for (const QDate &d : days)
            if ((gap = weeksBetween(first, d)) > 0) break;
        rules << "FREQ=WEEKLY" + interval(gap) + ";WKST=MO;BYDAY=" + weekdays.join(',');
    }
    // A day that some months or years lack (the 31st, 29 February) widens the gap between
    // the first two days: every divisor of it may be the interval.
    if (cycUnit == u"3")
        for (int n : divisors(monthsBetween(first, second))) {
            // Each interval is tried twice: with the same day number, and with the same weekday in
            // the program's week of the month.
            rules << "FREQ=MONTHLY" + interval(n) + ";BYMONTHDAY=" + QByteArray::number(first.day());
            rules << "FREQ=MONTHLY" + interval(n) + ";" + weekOfMonthParts(first);
        }
    if (cycUnit == u"4")
        for (int n : divisors(yearsBetween(first, second))) {
            rules << "FREQ=YEARLY" + interval(n) + ";BYMONTH=" + QByteArray::number(first.month()) +
                         ";BYMONTHDAY=" + QByteArray::number(first.day());
            // The weekday form takes its month from the Thursday of the first day's week, in line
            // with the week numbering of weekOfMonthParts.
            rules << "FREQ=YEARLY" + interval(n) +
                         ";BYMONTH=" + QByteArray::number(weekThursday(first).month()) + ";" +
                         weekOfMonthParts(first);
        }
    return rules;
}

// ---- fields as text ------------------------------------------------------------------

QString fieldText(const TField &f)
{
    // A null field gives an empty text, and setFieldText turns an empty text back into null.
    if (f.IsNull()) return {};
    switch (f.def().kind) {
    case FieldKind::Date:
    case FieldKind::DateTime:
        // Dates go out as ISO 8601 with milliseconds, the form that setFieldText reads.
        return f.AsDateTime().toString(Qt::ISODateWithMs);
    case FieldKind::Boolean:
        return f.AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return fieldValueText(f.Value());
    }
}

Status setFieldText(const TField &f, const QString &text)
{
    if (text.isEmpty()) return f.Assign(QVariant());
    switch (f.def().kind) {
    case FieldKind::Date:
    case FieldKind::DateTime: {
        // A date text that does not parse is an error naming the field, not a silent null.
        const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!when.isValid()) return Status::error(QStringLiteral("%1: not a date").arg(f.def().name));
        return f.Assign(when);
    }
    case FieldKind::Boolean:
        // Any text other than "true" stores false.
        return f.Assign(text == u"true");
    default:
        return f.Assign(text);
    }
}

// The fields an item carries: all but its key and its postponement.
bool carried(const FieldDef &def)
{
    const QString n = def.name.toLower();
    // Calculated fields, TaskID and NextRmdTime are not carried. The name test ignores case.
    return !def.calculated && n != u"taskid" && n != u"nextrmdtime";
}

// X-property values are written with TEXT escaping, which libical leaves in place on reading.
QString escapeText(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // Backslash, semicolon and comma are escaped, and line breaks are written as \n and \r, so
        // UnescapeICalText gives the value back exactly.
        if (c == u'\\' || c == u';' || c == u',') {
            out += u'\\';
            out += c;
        } else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

// ---- export ---------------------------------------------------------------------------

void addX(icalcomponent *c, const QString &field, const QString &value)
{
    if (value.isEmpty()) return; // an empty field reads back as empty without it
    icalproperty *p = icalproperty_new_x(utf8(escapeText(value)).constData());
    // The field name is upper-cased into the property name, and ownItem lower-cases it back.
    icalproperty_set_x_name(p, (Prefix + field.toUpper().toLatin1()).constData());
    icalcomponent_add_property(c, p);
}

int reminderSeconds(TDataSet &task, const ICalTexts &texts)
{
    // RmdUnit is compared with the unit texts of the language in use. A unit that matches neither
    // the minute text nor the hour text counts as days, so 2 with an unknown unit gives 172800
    // seconds.
    const int count = task.FieldByName(QStringLiteral("RmdTime")).AsInteger();
    const QString unit = task.FieldByName(QStringLiteral("RmdUnit")).AsString();
    if (unit == texts.unitMin) return count * 60;
    if (unit == texts.unitHour) return count * 3600;
    return count * 86400;
}

void addRecurrence(icalcomponent *c, const TaskRow &row, const QList<QDate> &days, icaltimetype start,
                   const QDate &horizon)
{
    // Beyond MaxListedDays neither a rule nor RDATEs are written; the X- properties still carry
    // the rule.
    if (days.size() > MaxListedDays) return;
    // An item without a unit that falls on a single day needs no rule.
    if (row.cycUnit.isEmpty() && days.size() == 1) return;
    // Unit texts other than 1 to 4 have no candidate rules, and such items get no recurrence at
    // all.
    if (!row.cycUnit.isEmpty() && row.cycUnit != u"1" && row.cycUnit != u"2" && row.cycUnit != u"3" &&
        row.cycUnit != u"4")
        return;
    for (const QByteArray &rule : candidateRules(row.cycUnit, days)) {
        QByteArray whole = rule;
        // A range end becomes UNTIL: a date for an all-day item, and 23:59:59 of the end day for a
        // timed one, so the end day itself stays included.
        if (row.rngEndDate.isValid()) {
            icaltimetype until =
                start.is_date ? dateValue(row.rngEndDate) : dateTimeValue(row.rngEndDate, QTime(23, 59, 59));
            whole += QByteArray(";UNTIL=") + icaltime_as_ical_string(until);
        }
        // A rule is kept only when it gives exactly the listed days up to the horizon.
        if (ruleGives(whole, start, horizon, days)) {
            icalcomponent_add_property(
                c, icalproperty_new_rrule(icalrecurrencetype_from_string(whole.constData())));
            return;
        }
    }
    // When no rule fits, each day after the first becomes an RDATE at the start's hour and minute.
    // DTSTART already gives the first day.
    for (qsizetype i = 1; i < days.size(); ++i) {
        icaldatetimeperiodtype rdate{};
        rdate.time =
            start.is_date ? dateValue(days[i]) : dateTimeValue(days[i], QTime(start.hour, start.minute, 0));
        rdate.period = icalperiodtype_null_period();
        icalcomponent_add_property(c, icalproperty_new_rdate(rdate));
    }
}

// The UID a whole-file export gives a row.
QString exportUid(const TaskRow &row)
{
    // The UID joins TaskID with the item's own TaskDate, so exporting an unchanged row again gives
    // the same UID.
    return QStringLiteral("tessarin-task-%1-%2").arg(row.taskId).arg(row.taskDate.toString(u"yyyyMMdd"));
}

} // namespace

// What the rows written one after another share.
struct ICalRowWriter::Cache {
    // The test is built once from the texts and shared by every row written through this cache.
    explicit Cache(const ICalTexts &t) : texts(t), test(t.recurrence) {}
    ICalTexts texts;
    OccurrenceTest test; // each rule compiled once
    DayCache days;
};

namespace
{

// The item of the current row; `uid` empty for the export's own.
icalcomponent *itemComponent(TDataSet &task, ICalRowWriter::Cache &cache, const QDate &today,
                             const QString &uid)
{
    const ICalTexts &texts = cache.texts;
    const TaskRow row = TaskRowReader(task).read();
    const bool todo = row.taskType == ToDo;
    // A to-do becomes a VTODO, and every other kind a VEVENT.
    icalcomponent *c = todo ? icalcomponent_new_vtodo() : icalcomponent_new_vevent();
    icalcomponent_add_property(c,
                               icalproperty_new_uid(utf8(uid.isEmpty() ? exportUid(row) : uid).constData()));
    icalcomponent_add_property(c, icalproperty_new_dtstamp(icaltime_from_timet_with_zone(
                                      Clock::now().toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone())));

    // The days the schedule shows the item, from the start of this year on (or its own
    // first day) up to 20 years ahead.
    const QDate horizon = today.addYears(HorizonYears);
    // Days are listed from 1 January of the current year or from the item's start, whichever is
    // later.
    const QDate from = std::max(row.taskDate, QDate(today.year(), 1, 1));
    // An item recurs when a repeat unit is set. For kinds other than plans, to-dos and holidays,
    // the cyclic flag or a range end also makes it recur. So a to-do or holiday that is only
    // cyclic gets no recurrence here.
    const bool recurring =
        !row.cycUnit.isEmpty() || (row.taskType != Plan && row.taskType != ToDo && row.taskType != Holiday &&
                                   (row.cycNeed || row.rngEndDate.isValid()));
    const bool span = row.taskType == Plan && row.cycUnit.isEmpty();
    QList<QDate> days;
    if (recurring && !span) days = itemDays(row, from, horizon, cache.test, &cache.days);
    // For a recurring item, DTSTART moves to the first listed day, so a long-running rule starts
    // in the current year. With no listed days it stays at TaskDate.
    const QDate first = days.isEmpty() ? row.taskDate : days.first();

    const QTime begin = hhmm(row.begTime);
    const QTime end = hhmm(task.FieldByName(QStringLiteral("EndTime")).AsString());
    // Only appointments and rows without a kind carry times; every other item is all-day.
    const bool timed = (row.taskType == Appointment || row.taskType == NoKind) && begin.isValid();
    const icaltimetype start = timed ? dateTimeValue(first, begin) : dateValue(first);
    icalcomponent_add_property(c, icalproperty_new_dtstart(start));
    // DTEND is written only when the end time is valid and not before the start time. To-dos never
    // get one.
    if (timed && end.isValid() && end >= begin && !todo)
        icalcomponent_add_property(c, icalproperty_new_dtend(dateTimeValue(first, end)));
    // An all-day DTEND is exclusive, so it is the span's last day plus one: a plan from the 3rd to
    // the 5th ends on the 6th.
    if (span && row.rngEndDate.isValid() && row.rngEndDate >= row.taskDate)
        icalcomponent_add_property(c, icalproperty_new_dtend(dateValue(row.rngEndDate.addDays(1))));
    if (span && !row.rngEndDate.isValid()) // a plan without an end runs on every day
        icalcomponent_add_property(c, icalproperty_new_rrule(icalrecurrencetype_from_string("FREQ=DAILY")));
    if (recurring && !days.isEmpty()) addRecurrence(c, row, days, start, horizon);

    const QString desc = row.taskDesc;
    // The first line of the description becomes the summary. The whole text goes to DESCRIPTION
    // only when there is more than one line.
    const qsizetype lineEnd = desc.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    icalcomponent_add_property(
        c, icalproperty_new_summary(utf8(lineEnd < 0 ? desc : desc.left(lineEnd)).constData()));
    if (lineEnd >= 0) icalcomponent_add_property(c, icalproperty_new_description(utf8(desc).constData()));
    icalcomponent_add_property(
        c, icalproperty_new_priority(task.FieldByName(QStringLiteral("priority")).AsInteger()));
    // Contacts are split at semicolons into one CONTACT each, and blanks are dropped. foreignItem
    // joins them back, each followed by a semicolon.
    for (const QString &name : task.FieldByName(QStringLiteral("TaskContacters")).AsString().split(u';'))
        if (!name.trimmed().isEmpty())
            icalcomponent_add_property(c, icalproperty_new_contact(utf8(name.trimmed()).constData()));
    if (todo) {
        icalcomponent_add_property(
            c, icalproperty_new_percentcomplete(task.FieldByName(QStringLiteral("PrgRate")).AsInteger()));
        // The position of the status text in the language's status list picks the iCalendar
        // status: 1 is in process, 2 is completed, and anything else, including a text that is not
        // in the list, needs action.
        const qsizetype status =
            std::find(texts.statuses.begin(), texts.statuses.end(), row.status) - texts.statuses.begin();
        icalcomponent_add_property(c, icalproperty_new_status(status == 1   ? ICAL_STATUS_INPROCESS
                                                              : status == 2 ? ICAL_STATUS_COMPLETED
                                                                            : ICAL_STATUS_NEEDSACTION));
        // COMPLETED is written in UTC.
        if (status == 2 && row.finishDate.isValid())
            icalcomponent_add_property(
                c, icalproperty_new_completed(icaltime_from_timet_with_zone(
                       row.finishDate.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone())));
    }
    if (task.FieldByName(QStringLiteral("RmdNeed")).AsBoolean()) {
        icalcomponent *alarm = icalcomponent_new_valarm();
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icaltriggertype trigger{};
        trigger.time = icaltime_null_time();
        // The trigger is a negative duration, reminderSeconds long, before the start.
        trigger.duration = icaldurationtype_from_int(-reminderSeconds(task, texts));
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_property(alarm, icalproperty_new_description(
                                              utf8(desc.isEmpty() ? QStringLiteral(" ") : desc).constData()));
        icalcomponent_add_component(c, alarm);
    }
    // Every carried field is also written as an X- property, which is what ownItem reads back.
    for (int f = 0; f < task.Fields().size(); ++f)
        if (carried(task.Fields().at(f))) addX(c, task.Fields().at(f).name, fieldText(task.FieldAt(f)));
    return c;
}

// ---- import ---------------------------------------------------------------------------

// The line of each BEGIN of a component, in document order, and the first structural
// fault (a component that does not end, an END that closes nothing).
Status scanStructure(const QByteArray &bytes, QList<int> *beginLines, QList<QByteArray> *lines)
{
    // A stack of open components, each with its BEGIN line. Each END must match the innermost one.
    QList<QPair<QByteArray, int>> open;
    int number = 0;
    // lines gets every line with its "\r" removed, for parseErrors to search later.
    for (QByteArray raw : bytes.split('\n')) {
        ++number;
        if (raw.endsWith('\r')) raw.chop(1);
        lines->append(raw);
        const QByteArray upper = raw.trimmed().toUpper();
        if (upper.startsWith("BEGIN:")) {
            open.append({upper.mid(6), number});
            beginLines->append(number);
        } else if (upper.startsWith("END:")) {
            if (open.isEmpty())
                return Status::error(QStringLiteral("line %1: %2 closes no open component")
                                         .arg(number)
                                         .arg(QString::fromUtf8(raw.trimmed())));
            // A mismatched END is reported at the innermost BEGIN that is left open, not at the
            // END.
            if (open.last().first != upper.mid(4))
                return Status::error(QStringLiteral("line %1: BEGIN:%2 does not end")
                                         .arg(open.last().second)
                                         .arg(QString::fromUtf8(open.last().first)));
            open.removeLast();
        }
    }
    if (!open.isEmpty())
        return Status::error(QStringLiteral("line %1: BEGIN:%2 does not end")
                                 .arg(open.first().second)
                                 .arg(QString::fromUtf8(open.first().first)));
    // Structural faults are reported first. After them, the text must begin with BEGIN:VCALENDAR
    // once leading whitespace is trimmed.
    if (beginLines->isEmpty() || !bytes.trimmed().toUpper().startsWith("BEGIN:VCALENDAR"))
        return Status::error(QStringLiteral("line 1: not an iCalendar file (no BEGIN:VCALENDAR)"));
    return {};
}

// The first parse error libical noted that matters: a line that is no property, or a value
// the import reads (times, rules, reminders) that cannot be read. libical drops such a
// property and goes on; the import refuses the file instead, naming the line. Faults in
// properties the import does not read (an empty X- property) are left to libical.
Status parseErrors(icalcomponent *c, const QList<QByteArray> &lines)
{
    static const QRegularExpression valueError(QStringLiteral("in ([A-Z-]+) property.*: (.*)$"));
    static const QRegularExpression nameError(QStringLiteral(
        "(?:Parse error in property name|could not find a property name or component begin tag): (.*)$"));
    static const QStringList read = {u"DTSTART"_s,   u"DTEND"_s,        u"DUE"_s,    u"DURATION"_s,
                                     u"RRULE"_s,     u"RDATE"_s,        u"EXDATE"_s, u"TRIGGER"_s,
                                     u"COMPLETED"_s, u"RECURRENCE-ID"_s};
    // Only the first error that matters is reported; the rest are not looked at.
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
        const QString message = QString::fromUtf8(icalproperty_get_xlicerror(p)).simplified();
        QString name, value;
        // Errors in a property name are always reported. Value errors are reported only for the
        // properties listed in `read`.
        if (const QRegularExpressionMatch m = nameError.match(message); m.hasMatch()) {
            name = m.captured(1);
        } else if (const QRegularExpressionMatch v = valueError.match(message);
                   v.hasMatch() && read.contains(v.captured(1))) {
            name = v.captured(1);
            value = v.captured(2);
        } else {
            continue;
        }
        // The line is the first one that starts with the property name and contains the quoted
        // value. It stays 0 when no line fits.
        int line = 0;
        for (qsizetype i = 0; i < lines.size() && line == 0; ++i)
            if (lines[i].toUpper().startsWith(name.toUtf8().toUpper()) && lines[i].contains(value.toUtf8()))
                line = int(i) + 1;
        return Status::error(QStringLiteral("line %1: %2").arg(line).arg(message));
    }
    return {};
}

QByteArray tzidOf(icalproperty *p)
{
    // A missing property, or one without TZID, gives an empty zone, which localOf reads as
    // floating.
    icalparameter *tz = p ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr;
    return tz ? QByteArray(icalparameter_get_tzid(tz)) : QByteArray();
}

// The days of an item's recurrence set (RRULE, RDATE, EXDATE) as written, up to `to`.
QList<QDate> recurrenceSet(icalcomponent *c, const icaltimetype &start, const QDate &to, bool *finite)
{
    // The start day is always in the set, since DTSTART is the first instance.
    QSet<QDate> set{dateOf(start)};
    *finite = true;
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype r = icalproperty_get_rrule(p);
        // A rule with neither UNTIL nor COUNT has no end, so the item's end stays open.
        if (icaltime_is_null_time(r.until) && r.count == 0) *finite = false;
        // The rule is turned back into text for ruleDays. The buffer belongs to the caller and is
        // freed with icalmemory_free_buffer.
        char *text = icalrecurrencetype_as_string_r(&r);
        for (const QDate &d : ruleDays(QByteArray(text), start, to, MaxListedDays))
            set.insert(d);
        icalmemory_free_buffer(text);
    }
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype r = icalproperty_get_rdate(p);
        const icaltimetype t = icaltime_is_null_time(r.time) ? r.period.start : r.time;
        if (!icaltime_is_null_time(t) && dateOf(t) <= to) set.insert(dateOf(t));
    }
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY))
        set.remove(dateOf(icalproperty_get_exdate(p)));
    QList<QDate> days(set.begin(), set.end());
    // The set has no order, so the days are sorted.
    std::sort(days.begin(), days.end());
    return days;
}

// One of the program's rules that gives exactly `days` (the end day set when finite).
std::optional<TaskRow> matchingRule(TaskRow row, const QList<QDate> &days, bool finite, const QDate &to,
                                    const RecurrenceTexts &texts)
{
    const QDate first = days.first();
    const QDate second = days.size() > 1 ? days.at(1) : first;
    // Every candidate rule starts on the first day and is cyclic. When the set is finite, it ends
    // on the last day.
    row.taskDate = first;
    row.cycNeed = true;
    row.rngEndDate = finite ? days.last() : QDate();
    QList<RecurrenceRule> rules;
    RecurrenceRule r;
    r.anchor = first;
    r.unit = RepeatUnit::Day;
    // Daily: the gap between the first two days, at least 1.
    r.count = std::max(1, daysBetween(first, second));
    rules << r;
    r.unit = RepeatUnit::Week;
    r.weekdays = {};
    // Weekly: every weekday present, and the number of weeks to the first day in a later week, or
    // 1 when there is none.
    for (const QDate &d : days)
        r.weekdays[size_t(d.dayOfWeek() - 1)] = true;
    r.count = 1;
    for (const QDate &d : days)
        if (weeksBetween(first, d) > 0) {
            r.count = weeksBetween(first, d);
            break;
        }
    rules << r;
    for (const RepeatUnit unit : {RepeatUnit::Month, RepeatUnit::Year}) {
        r.unit = unit;
        const int gap =
            unit == RepeatUnit::Month ? monthsBetween(first, second) : yearsBetween(first, second);
        // Monthly and yearly: each divisor of the gap, tried with the same day number and with the
        // same weekday.
        for (int n : divisors(gap)) {
            r.count = n;
            for (const DayChoice choice : {DayChoice::SameDayNumber, DayChoice::SameWeekday}) {
                r.dayChoice = choice;
                rules << r;
            }
        }
    }
    OccurrenceTest test(texts);
    for (const RecurrenceRule &rule : std::as_const(rules)) {
        row.cycUnit = cycUnitText(rule.unit);
        row.cycNums = recurrenceDescription(rule, texts);
        // A rule is accepted only when the program's own occurrence test gives the same days over
        // the same span. The order of `rules` puts daily before weekly, then monthly, then yearly.
        if (itemDays(row, first, to, test) == days) return row;
    }
    return std::nullopt;
}

using Item = ICalItem;

// The fields whose values the standard properties of another program's item give (its
// rule fields apart).
const QStringList SaidFields = {u"taskdesc"_s, u"begtime"_s, u"endtime"_s, u"tasktype"_s,       u"taskdate"_s,
                                u"priority"_s, u"rmdneed"_s, u"rmdtime"_s, u"taskcontacters"_s, u"rmdunit"_s};
const QStringList SaidToDoFields = {u"prgrate"_s, u"status"_s, u"finishdate"_s};
const QStringList RuleFields = {u"cycunit"_s,    u"cycnums"_s,    u"cyctype"_s,
                                u"cycneed"_s,    u"cycdaytype"_s, u"rngbegdate"_s,
                                u"rngendtype"_s, u"rngrepeat"_s,  u"rngenddate"_s};

void importAlarm(icalcomponent *c, const ICalTexts &texts, Item *item)
{
    icalcomponent *alarm = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT);
    // Any VALARM sets the reminder, whatever its action.
    item->fields[u"rmdneed"_s] = alarm ? u"true"_s : u"false"_s;
    if (!alarm) return;
    icalproperty *p = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    const icaltriggertype trigger = p ? icalproperty_get_trigger(p) : icaltriggertype{};
    icalparameter *related = p ? icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER) : nullptr;
    // A trigger that is missing, set at a fixed time, or related to the end cannot be kept. The
    // reminder moves to the start, and the item is marked simplified.
    if (!p || !icaltime_is_null_time(trigger.time) ||
        (related && icalparameter_get_related(related) == ICAL_RELATED_END)) {
        item->simplified = true; // a reminder at a fixed moment or after the end: at the start instead
        item->fields[u"rmdtime"_s] = u"0"_s;
        item->fields[u"rmdunit"_s] = texts.unitMin;
        return;
    }
    // Reminders come before the start. A positive, after-start duration counts as zero and marks
    // the item simplified.
    const int seconds = std::max(0, -icaldurationtype_as_int(trigger.duration));
    if (icaldurationtype_as_int(trigger.duration) > 0) item->simplified = true;
    // The largest whole unit is chosen: 7200 seconds gives 2 hours, 86400 gives 1 day, and 90
    // gives 1 minute with the rest dropped. 0 gives 0 minutes.
    const bool days = seconds % 86400 == 0 && seconds > 0, hours = seconds % 3600 == 0 && seconds > 0;
    item->fields[u"rmdtime"_s] = QString::number(days    ? seconds / 86400
                                                 : hours ? seconds / 3600
                                                         : seconds / 60);
    item->fields[u"rmdunit"_s] = days ? texts.unitDay : hours ? texts.unitHour : texts.unitMin;
}

// The item as its standard properties give it. `withRule` false leaves its recurrence out
// (the caller only compares the other fields).
Item foreignItem(icalcomponent *c, const ICalTexts &texts, const QDate &horizonFrom, bool withRule = true)
{
    Item item;
    const bool todo = icalcomponent_isa(c) == ICAL_VTODO_COMPONENT;
    item.todo = todo;
    icalproperty *startProperty = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    // A to-do without DTSTART takes its DUE as the start.
    if (!startProperty && todo) startProperty = icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY);
    icaltimetype start = icaltime_null_time();
    if (startProperty)
        start = icalproperty_isa(startProperty) == ICAL_DUE_PROPERTY
                    ? icalproperty_get_due(startProperty)
                    : icalproperty_get_dtstart(startProperty);
    // An item with no start at all is placed on today.
    if (icaltime_is_null_time(start)) start = dateValue(Clock::today());
    const QDateTime begin = localOf(start, tzidOf(startProperty));
    // The end: DTEND, or DTSTART + DURATION.
    icaltimetype endTime = icalcomponent_get_dtend(c);
    QDateTime end = icaltime_is_null_time(endTime)
                        ? QDateTime()
                        : localOf(endTime, tzidOf(icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)));

    TaskRow row;
    // The kind comes from the component: a VTODO is a to-do, an all-day item a plan, and a timed
    // item an appointment.
    row.taskType = todo ? ToDo : start.is_date ? Plan : Appointment;
    row.taskDate = begin.date();
    QString summary = QString::fromUtf8(icalcomponent_get_summary(c));
    const QString description = QString::fromUtf8(icalcomponent_get_description(c));
    QString desc = summary;
    // A description that begins with the summary replaces it. Otherwise the summary comes first,
    // on its own line, as export writes it.
    if (!description.isEmpty() && !description.startsWith(summary))
        desc = summary.isEmpty() ? description : summary + QStringLiteral("\r\n") + description;
    else if (!description.isEmpty())
        desc = description;
    // Every line break becomes "\r\n". The first replacement keeps existing "\r\n" breaks from
    // being doubled.
    desc.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\n', QLatin1String("\r\n"));
    item.fields[u"taskdesc"_s] = desc;
    if (row.taskType == Appointment) {
        item.fields[u"begtime"_s] = begin.time().toString(QStringLiteral("HH:mm"));
        if (end.isValid()) {
            if (end.date() != begin.date()) item.simplified = true; // kept on its first day
            // An end on a later day is cut to 23:59 of the first day.
            item.fields[u"endtime"_s] =
                (end.date() == begin.date() ? end.time() : QTime(23, 59)).toString(QStringLiteral("HH:mm"));
        }
    }
    // A plan runs to the day before its exclusive DTEND.
    QDate spanEnd = row.taskDate;
    // A plan dated the 3rd with DTEND on the 6th spans the 3rd to the 5th.
    if (row.taskType == Plan && end.isValid() && end.date() > begin.date()) spanEnd = end.date().addDays(-1);

    // Only an RRULE or an RDATE makes a recurrence; an EXDATE alone does not.
    const bool rule = withRule && (icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY) ||
                                   icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY));
    if (rule) {
        bool finite = true;
        // The rule is expanded to 20 years past the later of today and the item's start.
        const QDate to = std::max(horizonFrom, row.taskDate).addYears(HorizonYears);
        const QList<QDate> days = recurrenceSet(c, start, to, &finite);
        std::optional<TaskRow> matched;
        // A multi-day plan keeps its span and is not matched against rules.
        if (!days.isEmpty() && spanEnd == row.taskDate)
            matched = matchingRule(row, days, finite, to, texts.recurrence);
        // The days are kept even without a match, so that sameDays can compare them with the row
        // being replaced.
        item.days = days;
        if (matched) {
            row = *matched;
            item.fields[u"cycunit"_s] = row.cycUnit;
            item.fields[u"cycnums"_s] = row.cycNums;
            item.fields[u"cyctype"_s] = u"1"_s;
            item.fields[u"cycneed"_s] = u"true"_s;
            item.fields[u"rngbegdate"_s] = row.taskDate.startOfDay().toString(Qt::ISODateWithMs);
            // rngendtype records whether the matched rule ends: 3 with an end day, 1 without.
            item.fields[u"rngendtype"_s] = row.rngEndDate.isValid() ? u"3"_s : u"1"_s;
            spanEnd = row.rngEndDate;
        } else {
            item.simplified = true; // its first day alone
        }
    }
    // A plan ends with its span or its rule, a rule at its last day; nothing else ends.
    if (spanEnd.isValid() && (row.taskType == Plan || !row.cycUnit.isEmpty()))
        item.fields[u"rngenddate"_s] = spanEnd.startOfDay().toString(Qt::ISODateWithMs);
    item.fields[u"tasktype"_s] = QString::number(row.taskType);
    item.fields[u"taskdate"_s] =
        QDateTime(row.taskDate, row.taskType == Appointment ? begin.time() : QTime(0, 0))
            .toString(Qt::ISODateWithMs);
    const int priority =
        icalcomponent_get_first_property(c, ICAL_PRIORITY_PROPERTY)
            ? icalproperty_get_priority(icalcomponent_get_first_property(c, ICAL_PRIORITY_PROPERTY))
            : 0;
    // Priority is clamped to 0 to 9, and a missing priority is 0.
    item.fields[u"priority"_s] = QString::number(std::clamp(priority, 0, 9));
    QStringList contacts;
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_CONTACT_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_CONTACT_PROPERTY))
        contacts << QString::fromUtf8(icalproperty_get_contact(p)).trimmed() + u';';
    if (!contacts.isEmpty()) item.fields[u"taskcontacters"_s] = contacts.join(QString());
    if (todo) {
        if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_PERCENTCOMPLETE_PROPERTY))
            item.fields[u"prgrate"_s] =
                QString::number(std::clamp(icalproperty_get_percentcomplete(p), 0, 100));
        const icalproperty_status status = icalcomponent_get_status(c);
        // The status maps back through the same positions that export uses: completed is 2, in
        // process is 1, anything else is 0.
        const int index = status == ICAL_STATUS_COMPLETED ? 2 : status == ICAL_STATUS_INPROCESS ? 1 : 0;
        item.fields[u"status"_s] = texts.statuses[size_t(index)];
        if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY))
            item.fields[u"finishdate"_s] =
                localOf(icalproperty_get_completed(p), {}).toString(Qt::ISODateWithMs);
    }
    importAlarm(c, texts, &item);
    return item;
}

// An item the program wrote: its fields as they were.
Item ownItem(icalcomponent *c)
{
    Item item;
    item.own = true;
    // Every X-TESSARIN- property becomes a field under its lower-cased name, with its value
    // unescaped. Other X- properties are ignored.
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
        const QByteArray name = icalproperty_get_x_name(p);
        if (name.startsWith(Prefix))
            item.fields[QString::fromLatin1(name.mid(Prefix.size())).toLower()] =
                UnescapeICalText(QString::fromUtf8(icalproperty_get_x(p)));
    }
    return item;
}

bool isOwn(icalcomponent *c)
{
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY))
        if (QByteArray(icalproperty_get_x_name(p)) == Prefix + "TASKTYPE") return true;
    return false;
}

QString signature(TDataSet &task, const QList<int> &fields, int row)
{
    QStringList texts;
    // A row of −1 reads the current, pending row; any other value reads a stored row by index.
    for (int f : fields)
        texts << fieldValueText(row < 0 ? task.FieldAt(f).Value() : task.valueAt(row, f));
    // The ASCII unit separator joins the texts, which keeps the field boundaries apart unless a
    // value itself holds that character.
    return texts.join(QChar(0x1f));
}

// Reads every VEVENT and VTODO of a calendar text; `result` counts the items and the
// instances merged into their series.
Status readItems(const QByteArray &bytes, const ICalTexts &texts, QList<Item> *items,
                 ICalImportResult *result)
{
    QList<int> beginLines;
    QList<QByteArray> lines;
    // The raw text's structure is checked first, so a broken file is refused before libical parses
    // it.
    if (Status s = scanStructure(bytes, &beginLines, &lines); !s) return s;
    Component root(icalparser_parse_string(bytes.constData()));
    if (!root) return Status::error(QStringLiteral("line 1: not an iCalendar file"));
    QList<icalcomponent *> calendars;
    // The parser may return one calendar or a wrapper that holds several; both cases are walked.
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT)
        calendars << root.get();
    else
        for (icalcomponent *c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            calendars << c;
    const QDate today = Clock::today();
    for (icalcomponent *cal : std::as_const(calendars)) {
        // Errors are checked on each calendar and on each item, since libical notes them on the
        // component it was parsing.
        if (Status s = parseErrors(cal, lines); !s) return s;
        for (icalcomponent *c = icalcomponent_get_first_component(cal, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(cal, ICAL_ANY_COMPONENT)) {
            const icalcomponent_kind kind = icalcomponent_isa(c);
            if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT) continue;
            if (Status s = parseErrors(c, lines); !s) return s;
            ++result->items;
            if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
                ++result->merged; // an instance of a series: the series stands for it
                continue;
            }
            Item item = isOwn(c) ? ownItem(c) : foreignItem(c, texts, today);
            // For an own item, said keeps what the standard properties give, leaving out the rule,
            // so that TakeChangedProperties can see edits made by another program.
            if (item.own) item.said = foreignItem(c, texts, today, false).fields;
            item.uid = QString::fromUtf8(icalcomponent_get_uid(c));
            *items << item;
        }
    }
    return {};
}

// Whether the rule of the row being edited gives the days another program's item lists
// (over the span it lists them): its own rule then stays, whatever form the item gave it.
bool sameDays(TDataSet &task, const Item &item, const ICalTexts &texts)
{
    // Fewer than two days give no rule to compare.
    if (item.days.size() < 2) return false;
    const TaskRow row = TaskRowReader(task).read();
    // The comparison runs from the item's first listed day to its last.
    return !row.cycUnit.isEmpty() &&
           ItemDays(row, item.days.first(), item.days.last(), texts.recurrence) == item.days;
}

} // namespace

ICalTexts ICalTexts::fromLookup(const RecurrenceTexts::Lookup &lookup)
{
    ICalTexts t;
    t.recurrence = RecurrenceTexts::fromLookup(lookup);
    // Built-in status texts, used when the language has no text for a position.
    static const char16_t *const designed[5] = {u"未开始", u"进行中", u"已完成", u"正在等待其他人",
                                                u"已推迟"};
    for (int i = 0; i < 5; ++i) {
        const QString text =
            lookup(QStringLiteral("TaskItemFrm"), QStringLiteral("TaskStatus.items[%1]").arg(i));
        t.statuses[size_t(i)] = text.isEmpty() ? QString::fromUtf16(designed[i]) : text;
    }
    // The finished text of the recurrence texts overrides position 2 when it is set, so the status
    // list and the recurrence texts agree on it.
    t.statuses[2] = t.recurrence.finished.isEmpty() ? t.statuses[2] : t.recurrence.finished;
    t.unitMin = lookup(QStringLiteral("Misc"), QStringLiteral("UnitMin"));
    t.unitHour = lookup(QStringLiteral("Misc"), QStringLiteral("UnitHour"));
    t.unitDay = lookup(QStringLiteral("Misc"), QStringLiteral("UnitDay"));
    return t;
}

ICalTexts ICalTexts::fromLanguage()
{
    return fromLookup([](const QString &section, const QString &key) { return GetLangStr(section, key); });
}

QList<QDate> ItemDays(const TaskRow &row, const QDate &from, const QDate &to, const RecurrenceTexts &texts)
{
    // A fresh OccurrenceTest is built for each call, without a day cache.
    OccurrenceTest test(texts);
    return itemDays(row, from, to, test);
}

namespace
{

// An empty calendar as the program writes one.
Component newCalendar()
{
    Component cal(icalcomponent_new_vcalendar());
    icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Tessarin//Tessarin schedule//ZH"));
    return cal;
}

QByteArray calendarText(const Component &cal)
{
    // The string belongs to the caller and is freed once it has been copied.
    char *text = icalcomponent_as_ical_string_r(cal.get());
    const QByteArray bytes(text);
    icalmemory_free_buffer(text);
    return bytes;
}

} // namespace

QByteArray ExportICalBytes(TDataSet &task, const ICalTexts &texts)
{
    const Component cal = newCalendar();
    const QDate today = Clock::today();
    ICalRowWriter::Cache cache(texts);
    const int contacters = task.FieldIndex(QStringLiteral("TaskContacters"));
    // The current row's key is remembered, because Locate moves the cursor for every row.
    const QVariant current = task.FieldByName(QStringLiteral("TaskID")).Value();
    for (int row = 0, rows = task.RecordCount(); row < rows; ++row) {
        if (contacters >= 0 && fieldValueText(task.valueAt(row, contacters)) == Anniversary) continue;
        // itemComponent reads the current row, so each row is made current through its TaskID. A
        // row that cannot be located is skipped.
        if (!task.Locate(QStringLiteral("TaskID"),
                         task.valueAt(row, task.FieldIndex(QStringLiteral("TaskID")))))
            continue;
        icalcomponent_add_component(cal.get(), itemComponent(task, cache, today, {}));
    }
    // The cursor goes back to the row that was current before the export.
    if (current.isValid()) task.Locate(QStringLiteral("TaskID"), current);
    return calendarText(cal);
}

ICalRowWriter::ICalRowWriter(const ICalTexts &texts) : m_cache(std::make_unique<Cache>(texts)) {}

ICalRowWriter::~ICalRowWriter() = default;

QByteArray ICalRowWriter::write(TDataSet &task, const QString &uid)
{
    const Component cal = newCalendar();
    // The writer's cache lives across calls, so the occurrence rules and the day cache are built
    // once per writer.
    icalcomponent_add_component(cal.get(), itemComponent(task, *m_cache, Clock::today(), uid));
    return calendarText(cal);
}

Status ReadICalItem(const QByteArray &bytes, const ICalTexts &texts, ICalItem *item)
{
    QList<Item> items;
    ICalImportResult counts;
    if (Status s = readItems(bytes, texts, &items, &counts); !s) return s;
    // Only the first item is returned; any others in the text are read and dropped.
    if (items.isEmpty()) return Status::error(QStringLiteral("no VEVENT or VTODO"));
    *item = items.first();
    return {};
}

void TakeChangedProperties(ICalItem *item, const ICalItem &sent)
{
    // A rule's first day is written as the first one of the year of writing: it is no
    // change when it moves.
    const bool rule = !item->fields.value(u"cycunit"_s).isEmpty();
    for (const QStringList *fields : {&SaidFields, &SaidToDoFields})
        for (const QString &field : *fields) {
            // With a rule, taskdate is skipped.
            if (rule && field == u"taskdate") continue;
            // A field this program changed (on another computer) is exact in its X- property.
            if (item->fields.value(field) != sent.fields.value(field)) continue;
            // When the item's standard properties now say something other than they said when it
            // was sent, that value replaces the X- value. If they no longer name the field, the
            // field is removed.
            const auto now = item->said.constFind(field);
            const QString text = now == item->said.cend() ? QString() : *now;
            if (text == sent.said.value(field)) continue;
            if (now == item->said.cend())
                item->fields.remove(field);
            else
                item->fields[field] = text;
        }
}

Status FillTaskRow(TDataSet &task, const ICalItem &item, const ICalTexts &texts, bool replace)
{
    // When replacing with a foreign item whose days the row's own rule already gives, the row
    // keeps its rule fields and TaskDate.
    const bool keepRule = replace && !item.own && sameDays(task, item, texts);
    for (const FieldDef &def : task.Fields()) {
        if (!carried(def)) continue;
        const QString name = def.name.toLower();
        const auto value = item.fields.constFind(name);
        if (keepRule && (RuleFields.contains(name) || name == u"taskdate")) continue;
        if (value == item.fields.cend()) {
            // What a row holds stays unless the item speaks for the field.
            const bool said = item.own || SaidFields.contains(name) || RuleFields.contains(name) ||
                              (item.todo && SaidToDoFields.contains(name));
            // When adding, a field the item lacks keeps the new row's default. When replacing, a
            // field the item speaks for but lacks is cleared.
            if (!replace || !said) continue;
        }
        const TField f = task.FieldByName(def.name);
        const QString text = value == item.fields.cend() ? QString() : *value;
        // The first field that refuses its text stops the fill; the fields set before it stay set.
        if (Status s = setFieldText(f, text); !s) return s;
    }
    return {};
}

Status ExportICalFile(TDataSet &task, const ICalTexts &texts, const QString &path, int *count)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::error(path + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = ExportICalBytes(task, texts);
    // A short write or a failed commit leaves the target file as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return Status::error(path + QStringLiteral(": ") + file.errorString());
    // The count is taken from the text written, by its VEVENT and VTODO BEGIN lines.
    if (count) *count = int(bytes.count("BEGIN:VEVENT") + bytes.count("BEGIN:VTODO"));
    return {};
}

Status ImportICalBytes(TDataSet &task, const QByteArray &bytes, const ICalTexts &texts,
                       ICalImportResult *result, const std::function<void(int done, int total)> &progress)
{
    *result = {};
    // Every item is read before the first row is touched.
    QList<Item> items;
    if (Status s = readItems(bytes, texts, &items, result); !s) return s;

    // Only carried fields take part in the comparison, so keys and calculated fields do not make
    // rows differ.
    QList<int> compared;
    for (int f = 0; f < task.Fields().size(); ++f)
        if (carried(task.Fields().at(f))) compared << f;
    QSet<QString> before;
    // The signatures of every existing row, so that an item equal in each carried field to a row
    // already present is skipped.
    for (int row = 0, rows = task.RecordCount(); row < rows; ++row)
        before.insert(signature(task, compared, row));
    QVariantList added;
    // fail undoes the whole import: it cancels the pending row and deletes every row added so far.
    // All counts except items go back to zero.
    const auto fail = [&](const Status &s) {
        task.Cancel();
        for (const QVariant &id : std::as_const(added))
            if (task.Locate(QStringLiteral("TaskID"), id))
                (void)task.Delete(); // in memory; saved by the caller
        const int read = result->items;
        *result = {};
        result->items = read;
        return s;
    };
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (progress) progress(int(i) + 1, int(items.size()));
        // Each item is filled into an appended row with replace false, so the fields it lacks keep
        // the new row's defaults.
        if (Status s = task.Append(); !s) return fail(s);
        if (Status s = FillTaskRow(task, items[i], texts, false); !s) return fail(s);
        // before is not updated while importing, so only rows present beforehand count, and two
        // equal items in one file are both added.
        if (before.contains(signature(task, compared, -1))) {
            task.Cancel();
            ++result->skipped;
            continue;
        }
        if (Status s = task.Post(); !s) return fail(s);
        // The key of the posted row is kept so that fail can delete it.
        added << task.FieldByName(QStringLiteral("TaskID")).Value();
        ++result->added;
        if (items[i].simplified) ++result->simplified;
    }
    return {};
}

Status ImportICalFile(TDataSet &task, const QString &path, const ICalTexts &texts, ICalImportResult *result,
                      const std::function<void(int done, int total)> &progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *result = {};
        return Status::error(path + QStringLiteral(": ") + file.errorString());
    }
    return ImportICalBytes(task, file.readAll(), texts, result, progress);
}

// A backslash before n or N gives a line break, before r a carriage return, and before any other
// character that character. A lone trailing backslash is kept.
QString UnescapeICalText(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar c = text[++i];
        out += c == u'n' || c == u'N' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c;
    }
    return out;
}

} // namespace tessarin
