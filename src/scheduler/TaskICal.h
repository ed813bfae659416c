// The schedule as iCalendar (RFC 5545), read and written with libical.
//
// Export: every row of `Task` (the transient anniversary rows left out) becomes a VTODO
// (to-dos) or a VEVENT (the other kinds): an appointment with its start and end times, a
// plan as all-day days up to its end, holidays and matches as all-day events. A rule
// whose days an RRULE gives exactly (checked against the occurrence engine over the next
// 20 years) is written as an RRULE, with UNTIL at the rule's end day; any other rule (lunar
// dates, after completion, a week-and-weekday day that may fall in a neighbour month) as
// the explicit RDATE list of its days up to 20 years ahead. A reminder becomes a VALARM
// before the start. Every field of the row also travels as X-TESSARIN-<FIELD>, so that the
// program reads its own file back exactly.
//
// Import: VEVENT and VTODO become rows. A rule (RRULE, RDATE, EXDATE) is kept when one of
// the program's own rules gives the same days over 20 years; otherwise the item is kept
// on its first day alone and counted as simplified, as are items whose times or reminder
// could not be kept. Instances that override a series (RECURRENCE-ID) are merged into it.
// An item equal to a row that was there before (every field but TaskID and NextRmdTime)
// is skipped. The file is read whole first: a malformed file is refused with the line at
// fault and changes nothing; a failure part-way removes the rows this import added.
#pragma once

#include "scheduler/RecurrenceTexts.h"
#include "scheduler/TaskRecord.h"
#include "storage/Status.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <array>
#include <functional>
#include <memory>

namespace tessarin
{

class TDataSet;

// The language texts the schedule's stored words are written in.
struct ICalTexts {
    RecurrenceTexts recurrence;
    std::array<QString, 5> statuses; // not started, in progress, finished, waiting, postponed
    QString unitMin;
    QString unitHour;
    QString unitDay;

    static ICalTexts fromLookup(const RecurrenceTexts::Lookup &lookup);
    static ICalTexts fromLanguage();
};

struct ICalImportResult {
    int items = 0;      // VEVENT and VTODO components read
    int added = 0;      // rows kept
    int merged = 0;     // instances folded into their series
    int skipped = 0;    // items equal to a row already there
    int simplified = 0; // items kept with less than they said
};

// One VEVENT or VTODO as read from calendar text.
struct ICalItem {
    QString uid;
    QMap<QString, QString> fields; // field name (lower case) → text
    bool own = false;              // this program wrote it: every non-empty field is there
    bool todo = false;
    bool simplified = false; // kept with less than it said
    QList<QDate> days;       // another program's item with a rule: the days it lists
    // The program's own item: its fields as its standard properties give them (its rule
    // left out), to tell what another program changed there.
    QMap<QString, QString> said;
};

// The days from `from` to `to` (inclusive) on which the schedule shows the item: the days
// its kind's candidate query offers, tested by the occurrence engine.
QList<QDate> ItemDays(const TaskRow &row, const QDate &from, const QDate &to, const RecurrenceTexts &texts);

// A TEXT value (iCalendar, vCard) with its escapes undone: \, \; \\ \n \r.
QString UnescapeICalText(const QString &text);

// The calendar of every row of `task` (whatever its filter shows).
QByteArray ExportICalBytes(TDataSet &task, const ICalTexts &texts);
Status ExportICalFile(TDataSet &task, const ICalTexts &texts, const QString &path, int *count = nullptr);

// Writes rows one at a time, each as a calendar of its own, keeping what rows share (the
// compiled rules, the lunar names of the days listed) from one row to the next.
class ICalRowWriter
{
public:
    explicit ICalRowWriter(const ICalTexts &texts);
    ~ICalRowWriter();
    ICalRowWriter(const ICalRowWriter &) = delete;
    ICalRowWriter &operator=(const ICalRowWriter &) = delete;

    // The current row of `task`: one VCALENDAR holding its VEVENT or VTODO (as the export
    // writes it), with `uid` as its UID.
    QByteArray write(TDataSet &task, const QString &uid);

    struct Cache;

private:
    std::unique_ptr<Cache> m_cache;
};

// Reads the first VEVENT or VTODO of a calendar text (instances that override it left
// out). A malformed text, or one without an item, is an error naming the line.
Status ReadICalItem(const QByteArray &bytes, const ICalTexts &texts, ICalItem *item);

// The program's own item as another program may send it back: standard properties
// changed, the X-TESSARIN- ones kept as they were. A field whose X- property is as in
// `sent` (the row's text as this program last wrote it) but whose standard reading differs
// from that of `sent` takes what the standard properties say now.
void TakeChangedProperties(ICalItem *item, const ICalItem &sent);

// Writes an item into the row being inserted or edited, as the import does. With
// `replace` (the item replaces a row that exists) the program's own item also clears the
// fields it lacks; another program's item clears only the fields its properties speak
// for, keeps the others, and keeps the row's own rule (a lunar one, say) where the days
// the item lists are the days that rule gives.
Status FillTaskRow(TDataSet &task, const ICalItem &item, const ICalTexts &texts, bool replace);

Status ImportICalBytes(TDataSet &task, const QByteArray &bytes, const ICalTexts &texts,
                       ICalImportResult *result,
                       const std::function<void(int done, int total)> &progress = {});
Status ImportICalFile(TDataSet &task, const QString &path, const ICalTexts &texts, ICalImportResult *result,
                      const std::function<void(int done, int total)> &progress = {});

} // namespace tessarin
