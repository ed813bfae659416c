/*
 * Fills the derived fields of an address card on each post and decides which cards the book's
 * filter shows. Before a post, the current time is stamped. From a valid birthday, the age, the
 * animal of the lunar year and the western star sign are then written. The filter compares the
 * card's relation and group with the session's RelateFilter and GroupFilter. installAddrBookEvents
 * hooks both onto a table.
 */
#include "addressbook/AddrBookEvents.h"

#include "calendar/CNYear.h"
#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "platform/Session.h"
#include "storage/DataSet.h"

#include <array>

namespace tessarin
{

namespace
{

// Indexed by month − 1. Example: 21 March comes after March's 20, so it is 白羊座, while 20 March
// stays 双鱼座.
struct StarSigns {
    int lastDayOfFirst; // the first sign runs from day 1 to this day, the second after it
    const char16_t *first;
    const char16_t *second;
};

const std::array<StarSigns, 12> starSigns = {{
    {20, u"摩羯座", u"水瓶座"},
    {19, u"水瓶座", u"双鱼座"},
    {20, u"双鱼座", u"白羊座"},
    {20, u"白羊座", u"金牛座"},
    {20, u"金牛座", u"双子座"},
    {21, u"双子座", u"巨蟹座"},
    {22, u"巨蟹座", u"狮子座"},
    {22, u"狮子座", u"处女座"},
    {22, u"处女座", u"天秤座"},
    {22, u"天秤座", u"天蝎座"},
    {22, u"天蝎座", u"射手座"},
    {22, u"射手座", u"摩羯座"},
}};

// Earthly branch of a year's cyclic name → the animal of that year.
QString animalOfBranch(QChar branch)
{
    static const QString branches = QStringLiteral("子丑寅卯辰巳午未申酉戌亥");
    static const QString animals = QStringLiteral("鼠牛虎兔龙蛇马羊猴鸡狗猪");
    // A character that is not a branch gives an empty text.
    const qsizetype i = branches.indexOf(branch);
    return i < 0 ? QString() : animals.mid(i, 1);
}

// The day number of 1 January 1901, where the lunar calendar's count of days begins.
constexpr int LunarDayZero = 367;

void setField(TDataSet &ds, const QString &name, const QVariant &value)
{
    // A table lacking the field is left alone, so these events also run on layouts without every
    // column.
    if (const TField f = ds.FieldByName(name); f.isValid()) f.setValue(value);
}

QString textOf(TDataSet &ds, const QString &name)
{
    const TField f = ds.FieldByName(name);
    return f.isValid() ? f.AsString() : QString();
}

} // namespace

QString WestStarOf(const QDate &date)
{
    if (!date.isValid()) return {};
    const StarSigns &signs = starSigns[size_t(date.month() - 1)];
    return QString::fromUtf16(date.day() <= signs.lastDayOfFirst ? signs.first : signs.second);
}

QString ZodiacOf(const QDate &date)
{
    if (!date.isValid()) return {};
    // The day number is shifted so that 1 January 1901 becomes day 0 of the lunar count. A lunar
    // year of 0 is taken as no result.
    const LunarDay lunar = DaysToLunar(int(toDateValue(date)) - LunarDayZero);
    if (lunar.year == 0) return {};
    // The cyclic name is stem, branch, "年" ...
    return animalOfBranch(LunarYearName(lunar.year).at(1));
}

Status AddrBookBeforePost(TDataSet &addrBook)
{
    setField(addrBook, QStringLiteral("workdate"), Clock::now());

    const TField birthdayField = addrBook.FieldByName(QStringLiteral("Birthday"));
    if (!birthdayField.isValid()) return {};
    const QDate birthday = birthdayField.AsDate();
    if (!birthday.isValid() || birthday <= QDate(1899, 12, 30)) return {};
    // Counts calendar years only: a card born 31 December 1990 has age 34 on every day of 2024.
    setField(addrBook, QStringLiteral("age"), Clock::today().year() - birthday.year());
    // When no animal is found, chnchar keeps its old value.
    if (const QString animal = ZodiacOf(birthday); !animal.isEmpty())
        setField(addrBook, QStringLiteral("chnchar"), animal);
    setField(addrBook, QStringLiteral("WestStar"), WestStarOf(birthday));
    return {};
}

bool AddrBookFilterRecord(TDataSet &addrBook)
{
    const Session &s = session();
    const QString relate = textOf(addrBook, QStringLiteral("relate"));
    // 待定 also admits cards with no relation. An empty RelateFilter admits every relation, since
    // any text contains the empty one.
    if (s.RelateFilter == QStringLiteral("待定") && relate.isEmpty()) return true;
    if (!relate.contains(s.RelateFilter)) return false;
    // "*" admits every group, and an empty GroupFilter admits only cards without a group. Any
    // other value is matched as a substring.
    if (s.GroupFilter == QStringLiteral("*")) return true;
    const QString group = textOf(addrBook, QStringLiteral("grpname"));
    return s.GroupFilter.isEmpty() ? group.isEmpty() : group.contains(s.GroupFilter);
}

void installAddrBookEvents(TDataSet &addrBook)
{
    addrBook.BeforePost = AddrBookBeforePost;
    addrBook.OnFilterRecord = AddrBookFilterRecord;
}

} // namespace tessarin
