// The reminder pass over the signed-in user's schedule: which items need attention now.
// Each tick of the main window's reminder timer rebuilds the working table `NowTask` from
// `Task` (the start-up tick: every unfinished item of today, of every kind, with every
// postponement lifted; a regular tick: the appointments whose reminder window is open and
// which are not postponed), adds today's birthdays and memorial days from the address
// book for as long as the pass runs, and leaves the result in the query `TaskWatch`
// ("select * from NowTask order by TaskType,BegTime,TaskDate") for the prompt window.
// The hour chime and the summary text of the notification icon are worked out here too;
// playing, showing and prompting are the windows' part.
#pragma once

#include "platform/ToneSink.h"
#include "scheduler/AnniversaryRows.h"
#include "scheduler/RecurrenceTexts.h"
#include "storage/Status.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tessarin
{

class Tdm;

// The language texts a pass compares with and writes. Status and RmdUnit hold the texts
// of the language they were written in, so rows of another language count as unfinished
// and as having a lead in days.
struct ReminderTexts {
    RecurrenceTexts recurrence;
    AnniversaryWords anniversary;
    QString haveFinished;  // "HaveFinished": finished items are never listed
    QString unitMin;       // "UnitMin"
    QString unitHour;      // "UnitHour"
    QString todayHave;     // "TodayHave": heads the start-up summary
    QString currentHave;   // "CurrentHave": heads the summary of a regular tick
    QString pieceCalendar; // "pieceCalendar": follows the count

    // Through lookup(section, key), as RecurrenceTexts::fromLookup; or the active language file.
    static ReminderTexts fromLookup(const RecurrenceTexts::Lookup &lookup);
    static ReminderTexts fromLanguage();
};

// The reminder fields of an appointment.
struct ReminderFields {
    QString begTime; // "HH:mm"
    QString endTime; // "HH:mm"
    bool rmdNeed = false;
    int rmdTime = 0;
    QString rmdUnit; // a unit text: minutes, hours, or anything else for days
};

// Whether an appointment's reminder window covers `now`: from its begin time less the
// lead, taken as a time of day, to its end time, both inclusive, on `now`'s day. A lead of
// whole days does not move the time of day; a lead reaching back past midnight starts the
// window at midnight. An appointment whose begin or end time is empty or not a time has
// no window.
bool TaskIsDue(const ReminderFields &task, const QDateTime &now, const ReminderTexts &texts);

// Whether the hour is to be struck: fewer than 10 seconds are left to the next full hour.
bool HourChimeDue(const QTime &now);
// The tones of the hour chime (frequency 0 is a pause): two phrases of four notes, then
// three strikes, about 13 seconds in all.
QList<Tone> HourChimeTones();

// One engine serves the passes of a data module; it keeps the address book copy between
// passes, with the contacts that have anniversaries, while the archive does not change.
class ReminderEngine
{
public:
    explicit ReminderEngine(Tdm &dm);

    // One pass at `now` (start: the start-up tick): opens Task when closed, inserts the
    // anniversary rows of today, rebuilds NowTask, opens TaskWatch over it and removes
    // the anniversary rows again, on every way out. On error the pass ends there; the
    // error names the step.
    Status run(bool start, const QDateTime &now, const ReminderTexts &texts);

    // Rebuilds NowTask from Task. On the start-up tick every postponement is lifted first
    // (NextRmdTime := now + 30 seconds on every row).
    Status RefreshNowTask(bool start, const QDateTime &now, const ReminderTexts &texts);

    // Rows listed in TaskWatch after the last pass.
    int dueCount() const;
    // The notification icon's summary of TaskWatch: a heading with the count, a line of
    // "=", then a line per item (an appointment's begin time and the first 50 bytes of
    // its text; the first 56 bytes of the text for other kinds).
    QString trayTipText(bool start, const ReminderTexts &texts) const;

private:
    Status refreshAddressCopy();

    Tdm &m_dm;
    QString m_copyStamp;                  // the archive state the address book copy was read from
    QList<AnniversaryContact> m_contacts; // its contacts with anniversaries
};

} // namespace tessarin
