// The occurrence test: does a schedule item occur on a given day? It reads the item's
// recurrence fields and recurrence description and compares them with texts and numbers
// computed from the day. Callers ask only about days their candidate queries bring (never
// before TaskDate nor after RngEndDate); the test itself does not look at those bounds.
//
// A description that cannot be read (a count that is no number, a count of 0 in an
// after-completion rule) ends the test with the verdict reached so far, which is "occurs"
// unless an earlier step already said no. Texts written under another language are not
// recognised.
#pragma once

#include "scheduler/RecurrenceTexts.h"
#include "scheduler/TaskRecord.h"

#include <QHash>
#include <memory>

namespace tessarin
{

class TDataSet;

// A day as the occurrence test looks at it; its month and day are worked out once and its
// lunar texts on first use, so a view that builds its days once pays for them once.
class OccurrenceDay
{
public:
    explicit OccurrenceDay(const QDate &date = {}) : m_date(date) { date.getDate(nullptr, &m_month, &m_day); }
    const QDate &date() const { return m_date; }
    int month() const { return m_month; }
    int day() const { return m_day; }
    const QString &lunarDayText() const;      // LunarDayText
    const QString &lunarMonthDayText() const; // LunarMonthText + LunarDayText

private:
    QDate m_date;
    int m_month = 0;
    int m_day = 0;
    mutable bool m_lunarKnown = false;
    mutable QString m_lunarDay;
    mutable QString m_lunarMonthDay;
};

// The occurrence test for many rows and days: each recurrence description is read once into
// a compiled rule, kept by unit and text. One instance serves one view refresh or one pass.
class OccurrenceTest
{
public:
    explicit OccurrenceTest(const RecurrenceTexts &texts);
    ~OccurrenceTest();
    OccurrenceTest(const OccurrenceTest &) = delete;
    OccurrenceTest &operator=(const OccurrenceTest &) = delete;

    bool occurs(const TaskRow &task, const OccurrenceDay &day);

private:
    struct Rule;
    Rule &rule(const TaskRow &task);
    Rule &ruleFor(const TaskRow &task);

    RecurrenceTexts m_texts;
    QHash<QString, std::shared_ptr<Rule>> m_rules; // key: CycUnit, a NUL and CycNums
    Rule *m_last = nullptr;                        // the rule asked for last, and its unit
    QString m_lastUnit;
};

// The test on a row's values.
bool Tasking(const TaskRow &task, const QDate &day, const RecurrenceTexts &texts);

// The test on the row of `task` whose TaskID is taskId; moves the dataset's current row
// there. False when no such row exists.
bool Tasking(TDataSet &task, int taskId, const QDate &day, const RecurrenceTexts &texts);

} // namespace tessarin
