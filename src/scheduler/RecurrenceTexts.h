// The language texts that recurrence descriptions are built from and read back with. A
// description stores the visible words of the language that was active when it was
// written, so the engines recognise it only with the texts of that same language.
#pragma once

#include <QString>

#include <array>
#include <functional>

namespace tessarin
{

struct RecurrenceTexts {
    QString every;                         // "Every": the every-N form
    QString afterTaskEnd;                  // "AfterTaskEnd": the after-completion form
    QString restart;                       // "Restart": closes the after-completion form
    QString unitDay;                       // "UnitDay"
    QString unitWeek;                      // "UnitWeek"
    QString unitMon;                       // "UnitMon"
    QString unitYear;                      // "UnitYear"
    QString thatMonThe;                    // "ThatMonThe": the monthly same-day detail
    QString monThe;                        // "MonThe": the week-and-weekday detail
    QString week;                          // "Week": marks a week-and-weekday detail
    QString finished;                      // "Finished": the status that after-completion rules wait for
    std::array<QString, 7> abbrDay;        // "AbbrDay1" … "AbbrDay7": weekdays of the weekly form
    std::array<QString, 7> weekdayLetters; // the two-byte letters of "weekstr", Monday first
    std::array<QString, 7> weekdayNames;   // the main window's weekday names, Monday first ("星期一")

    // Fills the texts through `lookup`(section, key), which gives the text of a key or an
    // empty text. Weekday names come from "MainForm" ("WeekDays.items[0]" …), the rest
    // from "Misc".
    using Lookup = std::function<QString(const QString &section, const QString &key)>;
    static RecurrenceTexts fromLookup(const Lookup &lookup);
    // The texts of the active language file (GetLangStr). Engines take them once per
    // pass or view refresh.
    static RecurrenceTexts fromLanguage();
};

// The letter of weekday k (1 = Monday) in a "weekstr" text: the two GBK bytes starting at
// byte 2k − 1, or empty when the text is shorter.
QString weekdayLetter(const QString &weekstr, int weekday);

} // namespace tessarin
