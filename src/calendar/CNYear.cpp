/*
 * Converts Gregorian dates to Chinese lunar dates and back, and builds the day, month, year,
 * solar-term and festival texts from the CNYearData tables. LunarDate reads the table for each
 * Gregorian year directly and packs month and day into one int, which the text functions unpack.
 * DaysToLunar and LunarToDate instead count days from the New Year of 1901, using year starts
 * summed once on first use from the month masks. Year and month lengths come from LunarMonthDays,
 * which places a leap month's bit right after its base month.
 */
#include "calendar/CNYear.h"

#include "calendar/CNYearData.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tessarin
{

namespace
{

using namespace cnyeardata;

constexpr QStringView stems = u"甲乙丙丁戊己庚辛壬癸";
constexpr QStringView branches = u"子丑寅卯辰巳午未申酉戌亥";
constexpr QStringView animals = u"鼠牛虎兔龙蛇马羊猴鸡狗猪";
constexpr QStringView monthNames = u"正二三四五六七八九十冬腊";

// The characters of the lunar texts whose traditional form differs, and that form.
constexpr QStringView simplifiedChars = u"闰腊龙马鸡猪惊蛰满种处谷节阳农历爱妇树费气卫动护电烟儿环党归厨军谊"
                                        u"师游庆邮标准宝贝粮学圣诞万门宠书劳无国";
// Each character of simplifiedChars maps to the character at the same position here, so the two
// strings must keep equal lengths and the same order.
constexpr QStringView traditionalChars = u"閏臘龍馬雞豬驚蟄滿種處穀節陽農曆愛婦樹費氣衛動護電煙兒環黨歸廚軍誼"
                                         u"師遊慶郵標準寶貝糧學聖誕萬門寵書勞無國";

constexpr QStringView dayNames[30] = {
    u"初一", u"初二", u"初三", u"初四", u"初五", u"初六", u"初七", u"初八", u"初九", u"初十",
    u"十一", u"十二", u"十三", u"十四", u"十五", u"十六", u"十七", u"十八", u"十九", u"二十",
    u"廿一", u"廿二", u"廿三", u"廿四", u"廿五", u"廿六", u"廿七", u"廿八", u"廿九", u"三十",
};

constexpr QStringView termNames[24] = {
    u"小寒", u"大寒", u"立春", u"雨水", u"惊蛰", u"春分", u"清明", u"谷雨",
    u"立夏", u"小满", u"芒种", u"夏至", u"小暑", u"大暑", u"立秋", u"处暑",
    u"白露", u"秋分", u"寒露", u"霜降", u"立冬", u"小雪", u"大雪", u"冬至",
};

struct LunarFestival {
    QStringView date; // LunarMonthText + LunarDayName
    QStringView name;
};

// The keys are compared with the month text plus the day name, and a leap month's text differs
// from its base month's, so a day in a leap month never matches a festival.
constexpr LunarFestival lunarFestivals[] = {
    {u"正月初一", u"春节"}, {u"正月十五", u"元宵"}, {u"五月初五", u"端午"}, {u"七月初七", u"七夕"},
    {u"八月十五", u"中秋"}, {u"九月初九", u"重阳"}, {u"腊月初八", u"腊八"},
};

// One text per Gregorian month: "[" day "]" name ";" for each festival.
constexpr QStringView gregorianFestivals[12] = {
    u"[1]元旦;[5]冰雪;[12]香水;",
    u"[1]宠物;[14]情人;",
    u"[3]爱耳;[8]妇女;[12]植树;[15]消费者;[21]睡眠;[22]水;[23]气象;",
    u"[1]愚人;[7]卫生;[22]地球;[26]秘书;",
    u"[1]劳动;[4]青年;[12]护士;[17]电信;[25]健身;[31]无烟;",
    u"[1]儿童;[5]环境;[6]爱眼;[26]禁毒;",
    u"[1]党的生日/香港回归;[11]人口;[17]厨师;[25]火把;",
    u"[1]建军;[2]友谊;[8]姊妹;",
    u"[10]教师;[12]祖父母;[19]花周;[20]爱牙;[27]旅游;",
    u"[1]国庆;[9]邮政;[14]标准;[16]宝贝/粮食/学生;[24]婆婆;[31]万圣;",
    u"[23]感恩;",
    u"[20]澳门;[22]光明;[25]圣诞;", // Macao returned on 20 December 1999
};

// Set while LunarDayText computes the festival text, so that the two never recurse.
thread_local bool festivalTextRunning = false;

bool inTables(int year)
{
    return year >= FirstYear && year <= LastYear;
}

int encodeLunar(int signedMonth, int day)
{
    // Month 4 day 3 gives 403, and day 3 of the leap month after month 4 gives −403.
    return signedMonth > 0 ? signedMonth * 100 + day : signedMonth * 100 - day;
}

// The month after `month` in a year whose leap month is `leap`; a leap month is negative.
int nextMonth(int month, int leap)
{
    // With leap month 4 the months run 3, 4, −4, 5; a leap month steps on from its base number,
    // and 12 wraps to 1.
    if (month == leap) return -leap;
    const int next = (month < 0 ? -month : month) + 1;
    return next > 12 ? 1 : next;
}

QString monthText(int lunar)
{
    // The hundreds give the month, so both 403 and −403 pick index 3; a leap month gets the leap
    // prefix instead of the month suffix.
    const QChar name = monthNames[std::abs(lunar) / 100 - 1];
    return lunar < 0 ? QStringLiteral("闰") + name : name + QStringLiteral("月");
}

QStringView dayName(int lunar)
{
    return dayNames[std::abs(lunar) % 100 - 1];
}

QString gregorianFestival(int month, int day)
{
    const QStringView text = gregorianFestivals[month - 1];
    const QString key = u'[' + QString::number(day) + u']';
    const qsizetype at = text.indexOf(key);
    if (at < 0) return {};
    const qsizetype from = at + key.size();
    // The closing bracket keeps day 1 from matching [12] or [21]; the name runs from just after
    // the key to the next semicolon.
    return text.sliced(from, text.indexOf(u';', from) - from).toString();
}

// DayFestivalText for a date whose LunarDate is `lunar` (not 0).
QString festivalText(const QDate &date, int lunar)
{
    const int term = SolarTerm(date.year(), date.month(), date.day());
    // The solar term comes first, lunar festival names are appended without a separator, and a
    // Gregorian festival follows after a semicolon when text precedes it.
    QString text = term ? termNames[term - 1].toString() : QString();
    // Festivals are shown only for days after day number 37000.
    static const QDate festivalsFrom(2001, 4, 19);
    if (date <= festivalsFrom) return text;
    const QString lunarKey = monthText(lunar).append(dayName(lunar));
    for (const LunarFestival &festival : lunarFestivals) {
        if (festival.date == lunarKey) text += festival.name;
    }
    const QString gregorian = gregorianFestival(date.month(), date.day());
    if (!gregorian.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral(";")) + gregorian;
    return text;
}

} // namespace

int LunarLeapMonth(int lunarYear)
{
    if (!inTables(lunarYear)) return 0;
    const int offset = lunarYear - FirstYear;
    const quint8 pair = lunarLeapMonths[offset / 2];
    // Two years share one byte: offset 0 (1901) reads the high nibble and offset 1 (1902) the low
    // one.
    return offset % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

LunarMonthLength LunarMonthDays(int lunarYear, int month)
{
    if (!inTables(lunarYear) || month < 1 || month > 12) return {30, 0};
    const int mask = lunarMonthMasks[lunarYear - FirstYear];
    const int leap = LunarLeapMonth(lunarYear);
    // Month 1 is bit 15. A leap month takes the bit after its base month, so the months after it
    // shift one bit lower: with leap month 4, month 5 reads bit 10, and month 4's leap length
    // comes from bit 11.
    int bit = 16 - month;
    if (leap > 0 && leap < month) --bit;
    const auto length = [mask](int b) { return (mask >> b) & 1 ? 30 : 29; };
    return {length(bit), leap == month ? length(bit - 1) : 0};
}

int LunarYearDays(int lunarYear)
{
    int days = 0;
    // Each month adds its own length and that of any leap month after it; outside the tables this
    // gives 12 × 30 = 360.
    for (int month = 1; month <= 12; ++month) {
        const LunarMonthLength length = LunarMonthDays(lunarYear, month);
        days += length.days + length.leapDays;
    }
    return days;
}

namespace
{

// 1 January 1901 is day 11 of the 29-day eleventh month of 1900; the twelfth month has 30
// days, so lunar 1901 begins 49 days later.
constexpr int firstNewYear = 49;

// [i]: days from the New Year of 1901 to the New Year of lunar year 1901 + i.
const std::array<int, LastYear - FirstYear + 2> &newYears()
{
    // starts[0] is 0 and each entry adds one year's length, so the last entry marks the end of
    // lunar year 2050; the array is built once, on the first call.
    static const std::array<int, LastYear - FirstYear + 2> starts = [] {
        std::array<int, LastYear - FirstYear + 2> days{};
        for (int year = FirstYear; year <= LastYear; ++year)
            days[size_t(year - FirstYear + 1)] = days[size_t(year - FirstYear)] + LunarYearDays(year);
        return days;
    }();
    return starts;
}

} // namespace

LunarDay DaysToLunar(int days)
{
    if (days < 0) return {};
    // Before the first lunar New Year the days fall in months 11 and 12 of 1900: day 0 is day 11
    // of month 11, day 19 is day 1 of month 12, and day 48 is day 30 of month 12.
    if (days < 19) return {1900, 11, days + 11, false};
    if (days < firstNewYear) return {1900, 12, days - 18, false};
    const auto &starts = newYears();
    int n = days - firstNewYear;
    // upper_bound finds the first year start beyond n, so the year is the one before it; n = 0
    // gives day 1 of month 1 of 1901. A day past the last start has no date.
    const auto next = std::upper_bound(starts.begin(), starts.end(), n);
    if (next == starts.end()) return {};
    const int year = FirstYear + int(next - starts.begin()) - 1;
    n -= *(next - 1);
    // The loop ends within the year because n is below the year's length; a month's leap days are
    // counted right after the month itself.
    for (int month = 1;; ++month) {
        const LunarMonthLength length = LunarMonthDays(year, month);
        if (n < length.days) return {year, month, n + 1, false};
        n -= length.days;
        if (n < length.leapDays) return {year, month, n + 1, true};
        n -= length.leapDays;
    }
}

QDate LunarToDate(int lunarYear, int month, int day, bool leap)
{
    if (!inTables(lunarYear) || month < 1 || month > 12 || day < 1) return {};
    const LunarMonthLength length = LunarMonthDays(lunarYear, month);
    // A leap request for a month that has no leap month fails here, because its leapDays is 0.
    if (day > (leap ? length.leapDays : length.days)) return {};
    // The day number from 1 January 1901 adds up the days before lunar 1901, the start of the
    // lunar year, the earlier months with their leap months and, for a leap day, the base month as
    // well.
    int n = firstNewYear + newYears()[size_t(lunarYear - FirstYear)] + day - 1;
    for (int m = 1; m < month; ++m) {
        const LunarMonthLength before = LunarMonthDays(lunarYear, m);
        n += before.days + before.leapDays;
    }
    if (leap) n += length.days;
    return QDate(FirstYear, 1, 1).addDays(n);
}

QString LunarYearName(int lunarYear)
{
    // Both cycles are counted from year 4, and the extra add and modulo keep years below 4 in
    // range; 2004 gives stem 0 and branch 8.
    const int stem = ((lunarYear - 4) % 10 + 10) % 10;
    const int branch = ((lunarYear - 4) % 12 + 12) % 12;
    return QString(stems[stem]) + branches[branch] + QStringLiteral("年(") + animals[branch] + u')';
}

QString LunarYearText(int lunarYear)
{
    return QStringLiteral("农历") + LunarYearName(lunarYear);
}

int SolarTerm(int year, int month, int day)
{
    if (!inTables(year) || month < 1 || month > 12) return 0;
    const quint8 days = solarTerms[(year - FirstYear) * 12 + month - 1];
    // A day before the 15th can only hold the month's first term, and any other day only its
    // second; January gives terms 1 and 2, December 23 and 24.
    const int termDay = day < 15 ? 15 - (days >> 4) : 15 + (days & 0x0F);
    if (day != termDay) return 0;
    return day <= 15 ? 2 * month - 1 : 2 * month;
}

int LunarDate(const QDate &date)
{
    const int year = date.year();
    if (!date.isValid() || !inTables(year)) return 0;
    const quint8 *row = gregorianYears + (year - FirstYear) * 4;
    const int firstMonth = row[0] & 0x80 ? 12 : 11;
    const int firstDay = row[0] & 0x7F;
    const int lengths = row[1] << 8 | row[2];
    const int leap = row[3];
    const auto length = [lengths](int i) { return lengths & (0x8000 >> i) ? 30 : 29; };

    // If the month running on 1 January has 30 days and is on its day 20, then passed is 10, and t
    // from 0 to 10 maps to days 20 to 30.
    const int t = date.dayOfYear() - 1;
    int passed = length(0) - firstDay; // days of the year that lie in the month of 1 January
    if (t <= passed) {
        // The table cannot tell whether the month running on 1 January is a leap month; the
        // last day of the year before can.
        const bool inLeap = year > FirstYear && LunarDate(QDate(year - 1, 12, 31)) < 0;
        // 31 December lies past the first month of its year, so this look-back never takes this
        // branch again and recurses only one level.
        return encodeLunar(inLeap ? -firstMonth : firstMonth, firstDay + t);
    }
    int month = nextMonth(firstMonth, leap);
    // Whole months are used up while t lies beyond them. In the example, t = 11 leaves passed at
    // 10 and gives day 1 of the next month. The row holds at most 16 month lengths.
    for (int i = 1; i < 16 && passed + length(i) < t; ++i) {
        passed += length(i);
        month = nextMonth(month, leap);
    }
    return encodeLunar(month, t - passed);
}

QString LunarMonthText(const QDate &date)
{
    const int lunar = LunarDate(date);
    return lunar ? monthText(lunar) : QString();
}

QString LunarDayName(const QDate &date)
{
    const int lunar = LunarDate(date);
    return lunar ? dayName(lunar).toString() : QString();
}

QString LunarDayText(const QDate &date)
{
    const int lunar = LunarDate(date);
    if (!lunar) return {};
    if (festivalTextRunning) return dayName(lunar).toString();
    festivalTextRunning = true;
    const QString festival = festivalText(date, lunar);
    festivalTextRunning = false;
    // The leading * marks a day whose text is a term or festival rather than the day name.
    return festival.isEmpty() ? dayName(lunar).toString() : u'*' + festival;
}

QString DayFestivalText(const QDate &date)
{
    const int lunar = LunarDate(date);
    return lunar ? festivalText(date, lunar) : QString();
}

QString LunarTraditional(const QString &text)
{
    QString result = text;
    // Characters are replaced one for one, so the result keeps the input's length.
    for (QChar &c : result)
        if (const qsizetype at = simplifiedChars.indexOf(c); at >= 0) c = traditionalChars[at];
    return result;
}

} // namespace tessarin
