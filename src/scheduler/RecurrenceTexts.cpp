/*
 * Fills the recurrence texts through a lookup function, and cuts each weekday's letter out of the
 * "weekstr" text by GBK byte position. fromLanguage only binds fromLookup to GetLangStr.
 */
#include "scheduler/RecurrenceTexts.h"

#include "platform/Gbk.h"
#include "platform/LangFile.h"

namespace tessarin
{

QString weekdayLetter(const QString &weekstr, int weekday)
{
    // In GBK each letter of the text takes two bytes. Weekday 3 therefore takes bytes 4 and 5.
    const QByteArray bytes = toGbk(weekstr);
    const int start = 2 * (weekday - 1);
    // Weekday 0 gives start −2, and the weekday check catches it before mid is called.
    if (weekday < 1 || start + 2 > bytes.size()) return {};
    return fromGbk(bytes.mid(start, 2));
}

RecurrenceTexts RecurrenceTexts::fromLookup(const Lookup &lookup)
{
    const QString misc = QStringLiteral("Misc");
    const auto text = [&](const char *key) { return lookup(misc, QString::fromLatin1(key)); };
    RecurrenceTexts t;
    t.every = text("Every");
    t.afterTaskEnd = text("AfterTaskEnd");
    t.restart = text("Restart");
    t.unitDay = text("UnitDay");
    t.unitWeek = text("UnitWeek");
    t.unitMon = text("UnitMon");
    t.unitYear = text("UnitYear");
    t.thatMonThe = text("ThatMonThe");
    t.monThe = text("MonThe");
    t.week = text("Week");
    t.finished = text("Finished");
    // The main window's list keeps its designed names where the language file has none.
    static const char16_t *const designedNames[7] = {u"星期一", u"星期二", u"星期三", u"星期四",
                                                     u"星期五", u"星期六", u"星期日"};
    const QString weekstr = text("weekstr");
    for (int k = 1; k <= 7; ++k) {
        // AbbrDay keys are numbered from 1 and have no fallback, so a missing key leaves an empty
        // abbreviation. The MainForm items are numbered from 0.
        t.abbrDay[k - 1] = lookup(misc, QStringLiteral("AbbrDay%1").arg(k));
        t.weekdayLetters[k - 1] = weekdayLetter(weekstr, k);
        const QString name =
            lookup(QStringLiteral("MainForm"), QStringLiteral("WeekDays.items[%1]").arg(k - 1));
        t.weekdayNames[k - 1] = name.isEmpty() ? QString::fromUtf16(designedNames[k - 1]) : name;
    }
    return t;
}

RecurrenceTexts RecurrenceTexts::fromLanguage()
{
    return fromLookup([](const QString &section, const QString &key) { return GetLangStr(section, key); });
}

} // namespace tessarin
