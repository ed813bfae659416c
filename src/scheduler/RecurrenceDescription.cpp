/*
 * Builds the stored recurrence description of a rule from the language texts, and parses a compact
 * word form into a rule. recurrenceDescription first picks the after-completion form or the
 * every-N form. For the every-N form it then adds a bracketed detail per unit: weekday
 * abbreviations for weeks, or monthDetail and yearDetail for months and years, both read from the
 * rule's anchor date. ruleFromWords uses no texts at all.
 */
#include "scheduler/RecurrenceDescription.h"

#include "calendar/CNYear.h"
#include "scheduler/CalendarMeasures.h"

namespace tessarin
{

namespace
{

QString num(int n)
{
    return QString::number(n);
}

QString unitWord(RepeatUnit unit, const RecurrenceTexts &t)
{
    // A value cast into the enum outside its four enumerators falls through to the empty word
    // below.
    switch (unit) {
    case RepeatUnit::Day:
        return t.unitDay;
    case RepeatUnit::Week:
        return t.unitWeek;
    case RepeatUnit::Month:
        return t.unitMon;
    case RepeatUnit::Year:
        return t.unitYear;
    }
    return {};
}

// "w UnitWeek W" of the anchor.
QString weekAndWeekday(const QDate &anchor, const RecurrenceTexts &t)
{
    // dayOfWeek runs from 1 (Monday) to 7, so subtracting one indexes the Monday-first weekday
    // names.
    return num(weekOfMonth(anchor).week) + u' ' + t.unitWeek + u' ' + t.weekdayNames[anchor.dayOfWeek() - 1];
}

} // namespace

QString monthDetail(DayChoice choice, const QDate &anchor, const RecurrenceTexts &t)
{
    switch (choice) {
    case DayChoice::SameDayNumber:
        // For an anchor on the 15th this gives thatMonThe, " 15 " and then unitDay.
        return t.thatMonThe + u' ' + num(anchor.day()) + u' ' + t.unitDay;
    case DayChoice::SameWeekday:
        return t.monThe + u' ' + weekAndWeekday(anchor, t);
    case DayChoice::SameLunarDate:
        return QStringLiteral("农历该月") + LunarDayText(anchor);
    }
    return {};
}

QString yearDetail(DayChoice choice, const QDate &anchor, const RecurrenceTexts &t)
{
    switch (choice) {
    case DayChoice::SameDayNumber:
        return num(anchor.month()) + u' ' + t.unitMon + u' ' + num(anchor.day()) + u' ' + t.unitDay;
    case DayChoice::SameWeekday:
        // The month the anchor's week belongs to, so that "week 1" of a 30 March whose week
        // holds 2 April reads "4 月第 1 周".
        return num(weekThursday(anchor).month()) + u' ' + t.monThe + u' ' + weekAndWeekday(anchor, t);
    case DayChoice::SameLunarDate:
        return QStringLiteral("农历") + LunarMonthText(anchor) + LunarDayText(anchor);
    }
    return {};
}

QString recurrenceDescription(const RecurrenceRule &rule, const RecurrenceTexts &t)
{
    const QString unit = unitWord(rule.unit, t);
    // The after-completion form ignores weekdays and dayChoice and has no bracketed detail.
    if (rule.type == RepeatType::AfterCompletion) return t.afterTaskEnd + num(rule.count) + unit + t.restart;
    // Parts are joined with no blanks, unlike the details. For example, count 2 weekly on Monday
    // and Friday gives every, "2", unitWeek, then "(" + abbrDay[0] + ";" + abbrDay[4] + ";)".
    QString text = t.every + num(rule.count) + unit;
    switch (rule.unit) {
    case RepeatUnit::Day:
        break;
    case RepeatUnit::Week:
        text += u'(';
        for (int k = 0; k < 7; ++k) {
            if (rule.weekdays[k]) text += t.abbrDay[k] + u';';
        }
        text += u')';
        break;
    case RepeatUnit::Month:
        text += u'(' + monthDetail(rule.dayChoice, rule.anchor, t) + u')';
        break;
    case RepeatUnit::Year:
        text += u'(' + yearDetail(rule.dayChoice, rule.anchor, t) + u')';
        break;
    }
    return text;
}

QString cycUnitText(RepeatUnit unit)
{
    // The enumerators are numbered 1 to 4, so this gives the digits "1" to "4".
    return num(int(unit));
}

std::optional<RecurrenceRule> ruleFromWords(const QString &words, const QDate &anchor)
{
    // Skipping empty parts lets runs of blanks act as one separator. value() yields an empty text
    // past the end, so short inputs fail the checks below rather than going out of range.
    QStringList parts = words.split(u' ', Qt::SkipEmptyParts);
    RecurrenceRule rule;
    rule.anchor = anchor;
    if (parts.value(0) == u"after") {
        rule.type = RepeatType::AfterCompletion;
        parts.removeFirst();
    }
    static const QStringList units = {QStringLiteral("days"), QStringLiteral("weeks"),
                                      QStringLiteral("months"), QStringLiteral("years")};
    const qsizetype unit = units.indexOf(parts.value(0));
    bool countOk = false;
    rule.count = parts.value(1).toInt(&countOk);
    // A leading "after" has already been removed, so "after weeks 2" has two parts. An
    // after-completion rule with a detail is refused.
    if (unit < 0 || !countOk || parts.size() > 3 ||
        (rule.type == RepeatType::AfterCompletion && parts.size() > 2))
        return std::nullopt;
    // The list index starts at 0 and the enum starts at 1, so "days" maps to 0 and then to Day.
    rule.unit = RepeatUnit(unit + 1);
    const QString detail = parts.value(2);
    if (rule.unit == RepeatUnit::Week) {
        for (const QString &k : detail.split(u',', Qt::SkipEmptyParts)) {
            // toInt gives 0 for a non-number, which the range check refuses, as it does 8. An
            // empty detail leaves a weekly rule with no weekdays.
            const int weekday = k.toInt();
            if (weekday < 1 || weekday > 7) return std::nullopt;
            rule.weekdays[weekday - 1] = true;
        }
    } else if (detail == u"weekday") {
        rule.dayChoice = DayChoice::SameWeekday;
    } else if (detail == u"lunar") {
        rule.dayChoice = DayChoice::SameLunarDate;
    } else if (!detail.isEmpty() && detail != u"day") {
        return std::nullopt;
    }
    return rule;
}

} // namespace tessarin
