// Builds the recurrence description (`CycNums`) of a rule, and the captions of the month
// and year day choices it embeds, from the language's texts. Every description the
// recurrence editor stores comes from here; the occurrence test reads them back.
//
// Forms ("+" joins with nothing between, N in decimal digits):
//   days     every-N:  Every + N + UnitDay              after: AfterTaskEnd + N + UnitDay + Restart
//   weeks    every-N:  Every + N + UnitWeek + "(" + AbbrDay(k) + ";" for each weekday, Monday first + ")"
//   months   every-N:  Every + N + UnitMon + "(" + month detail + ")"
//   years    every-N:  Every + N + UnitYear + "(" + year detail + ")"
//   weeks, months, years after completion: AfterTaskEnd + N + unit word + Restart
// The field holds 50 GBK bytes; a longer description is cut when stored and no longer reads.
#pragma once

#include "scheduler/RecurrenceTexts.h"

#include <QDate>

#include <array>
#include <optional>

namespace tessarin
{

// `CycUnit` "1" … "4".
enum class RepeatUnit { Day = 1, Week = 2, Month = 3, Year = 4 };
// `CycType` 1 and 2.
enum class RepeatType { Every = 1, AfterCompletion = 2 };
// The day of a monthly or yearly every-N rule, taken from its anchor day.
enum class DayChoice {
    SameDayNumber, // ThatMonThe d UnitDay; yearly: m UnitMon d UnitDay
    SameWeekday,   // MonThe w UnitWeek W; yearly: m MonThe w UnitWeek W (w by the Thursday rule)
    SameLunarDate, // "农历该月" + lunar day; yearly: "农历" + lunar month + lunar day
};

struct RecurrenceRule {
    RepeatUnit unit = RepeatUnit::Day;
    RepeatType type = RepeatType::Every;
    int count = 1;
    std::array<bool, 7> weekdays{};                 // weekly every-N rules, Monday first
    DayChoice dayChoice = DayChoice::SameDayNumber; // monthly and yearly every-N rules
    QDate anchor;                                   // the day the details are built from (TaskDate)
};

constexpr int CycNumsBytes = 50;

// The month detail for a choice (the recurrence editor's captions MonDay1 … MonDay3).
QString monthDetail(DayChoice choice, const QDate &anchor, const RecurrenceTexts &texts);
// The year detail for a choice (captions YearDay1 … YearDay3).
QString yearDetail(DayChoice choice, const QDate &anchor, const RecurrenceTexts &texts);

// The whole description of a rule.
QString recurrenceDescription(const RecurrenceRule &rule, const RecurrenceTexts &texts);

// The `CycUnit` text of a unit ("1" … "4").
QString cycUnitText(RepeatUnit unit);

// A rule written in words, for tools and test data: "[after] UNIT COUNT [DETAIL]" with UNIT
// days, weeks, months or years; DETAIL the weekdays of a weekly rule ("1,5", 1 = Monday)
// or the day choice of a monthly or yearly one ("day", the default, "weekday", "lunar").
// Nothing when the words are not such a rule.
std::optional<RecurrenceRule> ruleFromWords(const QString &words, const QDate &anchor);

} // namespace tessarin
