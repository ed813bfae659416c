/*
 * Turns address-book cards into vCard 4.0 text and reads parsed vCards back into the card being
 * appended or edited. On export, CardWriter reads one row by index and appends one line per
 * non-empty property; columns outside the standard and derived sets travel as X-TESSARIN-
 * properties, and the photo is loaded from the user's photo archive and embedded as a data URL. On
 * import, CardReader walks the properties in order, and the first value for a column wins because
 * m_set records every column already assigned; values with no free column become memo lines. After
 * that loop it settles dates, extension columns, relations, the photo member and the memo, and
 * with `replace` clears what the text left unsaid. ImportVCardBytes appends, fills, posts and
 * duplicate-checks each card with the filter off, and on any failure cancels and deletes the rows
 * it added, found by userid.
 */
#include "addressbook/AddrVCard.h"

#include "addressbook/AddrImport.h"
#include "addressbook/VCard.h"
#include "calendar/CNYear.h"
#include "notebook/MemberStore.h"
#include "platform/Gbk.h"
#include "platform/Session.h"
#include "storage/DataSet.h"
#include "storage/FieldValue.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

using namespace Qt::StringLiterals;

namespace tessarin
{

namespace
{

// Value of daytype or mdaytype that marks a day as recurring on its lunar date; export compares
// against it and import writes it back.
const QString Lunar = QStringLiteral("农历");
// fill strips this prefix and lower-cases the rest to find the column an extension property
// belongs to.
const QString ExtensionPrefix = QStringLiteral("X-TESSARIN-");
const QString LunarBirthday = QStringLiteral("X-TESSARIN-LUNAR-BDAY");
const QString LunarAnniversary = QStringLiteral("X-TESSARIN-LUNAR-ANNIVERSARY");
// Carries the archive member the picture was stored under, so photoMember can reuse that name on
// re-import.
const QString PhotoMemberProperty = QStringLiteral("X-TESSARIN-PHOTO");

// Columns that standard properties carry, and columns worked out anew by every post.
const QSet<QString> &standardColumns()
{
    // Lower-case names, compared with def.name.toLower(); a column here is never exported as an
    // extension, its extension property is ignored on import, and clearUnsaid clears it even for
    // another program's card.
    static const QSet<QString> names = {
        u"name"_s,      u"nickname"_s,  u"sex"_s,     u"mobil"_s,   u"hometel"_s, u"otel"_s,
        u"hfax"_s,      u"ofax"_s,      u"pager"_s,   u"email"_s,   u"street"_s,  u"city"_s,
        u"province"_s,  u"postcode"_s,  u"nation"_s,  u"office"_s,  u"ostreet"_s, u"ocity"_s,
        u"oprovince"_s, u"opostcode"_s, u"onation"_s, u"company"_s, u"dept"_s,    u"duty"_s,
        u"birthday"_s,  u"memoday"_s,   u"memo"_s,    u"hpage"_s,   u"opage"_s,   u"photo"_s};
    return names;
}

const QSet<QString> &derivedColumns()
{
    // These are skipped by the extension export, ignored as extension properties on import and
    // never cleared by clearUnsaid.
    static const QSet<QString> names = {u"userid"_s,   u"age"_s,      u"chnchar"_s,
                                        u"weststar"_s, u"workdate"_s, u"cardselected"_s};
    return names;
}

// ---- lunar dates -------------------------------------------------------------------

QString lunarDateText(const QDate &date)
{
    // DaysToLunar takes a day count from 1901-01-01; a result year of 0 gives an empty text, and
    // addDate then writes no lunar property. A leap fourth month, day 15 of 1990, comes out as
    // "1990-L04-15".
    const LunarDay d = DaysToLunar(int(QDate(1901, 1, 1).daysTo(date)));
    if (d.year == 0) return {};
    return QStringLiteral("%1-%2%3-%4")
        .arg(d.year)
        .arg(d.leap ? QStringLiteral("L") : QString())
        .arg(d.month, 2, 10, QChar(u'0'))
        .arg(d.day, 2, 10, QChar(u'0'));
}

// The Gregorian day of a lunar date text; invalid when it names none.
QDate gregorianOfLunar(const QString &text)
{
    // One- or two-digit month and day are accepted, so "1990-8-5" parses as well as "1990-08-05";
    // "L" marks the leap month.
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(L?)(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) return {};
    const int year = m.captured(1).toInt(), month = m.captured(3).toInt(), day = m.captured(4).toInt();
    const bool leap = !m.captured(2).isEmpty();
    // Out-of-range years are refused before the scan, which could otherwise convert days
    // DaysToLunar cannot handle.
    if (year < LunarFirstYear || year > LunarLastYear) return {};
    const QDate first(1901, 1, 1);
    // Tries each Gregorian day from Jan 15 of `year` to Feb 28 of the next year, roughly 410 days,
    // and returns the first whose lunar conversion matches all four parts; a day that lunar month
    // lacks, such as day 30 of a short month, finds none and yields an invalid date.
    for (QDate d(year, 1, 15); d <= QDate(year + 1, 2, 28); d = d.addDays(1)) {
        const LunarDay l = DaysToLunar(int(first.daysTo(d)));
        if (l.year == year && l.month == month && l.day == day && l.leap == leap) return d;
    }
    return {};
}

// Drops any time part and the dashes, then needs exactly eight digits: "1990-08-15" and
// "19900815T000000Z" both give 19900815, while a yearless "--0815" leaves four characters and is
// invalid, so fill keeps it in the memo.
QDate readDate(const QString &value)
{
    QString v = value.trimmed();
    if (const qsizetype t = v.indexOf(u'T'); t >= 0) v = v.left(t);
    v.remove(u'-');
    return v.size() == 8 ? QDate::fromString(v, QStringLiteral("yyyyMMdd")) : QDate();
}

// ---- photos ------------------------------------------------------------------------

QString pictureExtension(const QByteArray &data)
{
    // Chosen from the leading signature bytes; anything not recognised as PNG, GIF or BMP is named
    // jpg.
    if (data.startsWith("\x89PNG")) return QStringLiteral("png");
    if (data.startsWith("GIF8")) return QStringLiteral("gif");
    if (data.startsWith("BM")) return QStringLiteral("bmp");
    return QStringLiteral("jpg");
}

// The extension jpg maps to image/jpeg; png, gif and bmp are used as they are.
QString mediaType(const QByteArray &data)
{
    const QString ext = pictureExtension(data);
    return QStringLiteral("image/") + (ext == u"jpg" ? QStringLiteral("jpeg") : ext);
}

// A member name for an imported picture. The name the program exported it under, when that
// member is free or holds the same picture; else the card's name (cut, separators
// replaced) and a digest of the picture, within the 30 bytes of the photo column. Equal
// pictures of equal cards get equal names, so that a card imported twice is still the same
// card.
QString photoMember(const QString &name, const QByteArray &data, const QString &exported)
{
    // The exported name is only considered when it fits the 30 GBK bytes of the photo column and
    // contains no slash, backslash or "..".
    const bool usable = !exported.isEmpty() && gbkLength(exported) <= 30 && !exported.contains(u'/') &&
                        !exported.contains(u'\\') && !exported.contains(QLatin1String(".."));
    if (usable) {
        QByteArray stored;
        // Reused when the archive has no such member or already holds identical bytes; a different
        // picture under that name sends it to a new name.
        const bool found = MemberStore::LoadFromZip(PhotoArchiveName(), exported, &stored);
        if (!found || stored == data) return exported;
    }
    // "vc", eight hex digits of the MD5 and the extension, such as "vc1a2b3c4d.jpg": 14 ASCII
    // characters, leaving 16 GBK bytes, eight Chinese characters, for the cut name.
    const QString tail =
        QStringLiteral("vc") +
        QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().left(8)) + u'.' +
        pictureExtension(data);
    QString safe = name;
    safe.replace(u'/', u'_').replace(u'\\', u'_').replace(QLatin1String(".."), QLatin1String("_"));
    return cutToGbkBytes(safe, 30 - int(tail.size())) + tail;
}

// ---- export ------------------------------------------------------------------------

class CardWriter
{
public:
    // Reads through valueAt with the row index, so the book's current record is never moved.
    CardWriter(TDataSet &book, int row) : m_book(book), m_row(row) {}

    // A column the layout lacks reads as empty, so its property is just left out.
    QString text(const QString &column) const
    {
        const int f = m_book.FieldIndex(column);
        return f < 0 ? QString() : fieldValueText(m_book.valueAt(m_row, f));
    }
    QDate date(const QString &column) const
    {
        const int f = m_book.FieldIndex(column);
        return f < 0 ? QDate() : m_book.valueAt(m_row, f).toDate();
    }
    void add(const QString &property, const QString &value) { m_out += VCardLine(property + u':' + value); }
    void addText(const QString &property, const QString &column)
    {
        // Empty values write no line at all.
        if (const QString v = text(column); !v.isEmpty()) add(property, VCardEscape(v));
    }
    // An empty column name gives an empty component, keeping positions: the home ADR with street
    // and city only becomes ";;street;city;;;". The line is written only if some component is
    // non-empty.
    void addParts(const QString &property, const QStringList &columns)
    {
        QStringList parts;
        bool any = false;
        for (const QString &c : columns) {
            const QString v = c.isEmpty() ? QString() : text(c);
            any = any || !v.isEmpty();
            parts << VCardEscape(v);
        }
        if (any) add(property, parts.join(u';'));
    }
    // BDAY-style properties carry the Gregorian yyyyMMdd date; the lunar property follows only
    // when the day-type column says lunar and lunarDateText succeeds.
    void addDate(const QString &property, const QString &column, const QString &dayType,
                 const QString &lunarProperty)
    {
        const QDate d = date(column);
        if (!d.isValid()) return;
        add(property, d.toString(QStringLiteral("yyyyMMdd")));
        if (text(dayType) == Lunar)
            if (const QString lunar = lunarDateText(d); !lunar.isEmpty()) add(lunarProperty, lunar);
    }
    QByteArray bytes() const { return m_out; }

private:
    TDataSet &m_book;
    int m_row;
    QByteArray m_out;
};

} // namespace

QByteArray CardVCard(TDataSet &book, int row, const QString &uid)
{
    CardWriter w(book, row);
    w.add(QStringLiteral("BEGIN"), QStringLiteral("VCARD"));
    w.add(QStringLiteral("VERSION"), QStringLiteral("4.0"));
    if (!uid.isEmpty()) w.add(QStringLiteral("UID"), VCardEscape(uid));
    // FN is written even when the name is empty, unlike the optional properties after it.
    w.add(QStringLiteral("FN"), VCardEscape(w.text(QStringLiteral("name"))));
    // The whole name goes in the family slot with four empty components, e.g. "N:张三;;;;".
    w.addParts(QStringLiteral("N"), {QStringLiteral("name"), {}, {}, {}, {}});
    w.addText(QStringLiteral("NICKNAME"), QStringLiteral("nickname"));
    const QString sex = w.text(QStringLiteral("sex"));
    // Any other sex value writes no GENDER.
    if (sex == u"男") w.add(QStringLiteral("GENDER"), QStringLiteral("M"));
    if (sex == u"女") w.add(QStringLiteral("GENDER"), QStringLiteral("F"));
    w.addText(QStringLiteral("TEL;TYPE=cell"), QStringLiteral("Mobil"));
    w.addText(QStringLiteral("TEL;TYPE=\"home,voice\""), QStringLiteral("HomeTel"));
    w.addText(QStringLiteral("TEL;TYPE=\"work,voice\""), QStringLiteral("Otel"));
    w.addText(QStringLiteral("TEL;TYPE=\"home,fax\""), QStringLiteral("hfax"));
    w.addText(QStringLiteral("TEL;TYPE=\"work,fax\""), QStringLiteral("ofax"));
    w.addText(QStringLiteral("TEL;TYPE=pager"), QStringLiteral("pager"));
    w.addText(QStringLiteral("EMAIL"), QStringLiteral("Email"));
    w.addParts(QStringLiteral("ADR;TYPE=home"), {{},
                                                 {},
                                                 QStringLiteral("street"),
                                                 QStringLiteral("city"),
                                                 QStringLiteral("province"),
                                                 QStringLiteral("postcode"),
                                                 QStringLiteral("nation")});
    w.addParts(QStringLiteral("ADR;TYPE=work"), {{},
                                                 QStringLiteral("office"),
                                                 QStringLiteral("ostreet"),
                                                 QStringLiteral("ocity"),
                                                 QStringLiteral("oProvince"),
                                                 QStringLiteral("opostcode"),
                                                 QStringLiteral("onation")});
    w.addParts(QStringLiteral("ORG"), {QStringLiteral("company"), QStringLiteral("dept")});
    w.addText(QStringLiteral("TITLE"), QStringLiteral("duty"));
    w.addDate(QStringLiteral("BDAY"), QStringLiteral("Birthday"), QStringLiteral("daytype"), LunarBirthday);
    w.addDate(QStringLiteral("ANNIVERSARY"), QStringLiteral("MemoDay"), QStringLiteral("mdaytype"),
              LunarAnniversary);
    w.addText(QStringLiteral("NOTE"), QStringLiteral("memo"));
    w.addText(QStringLiteral("URL"), QStringLiteral("hpage"));
    w.addText(QStringLiteral("URL;TYPE=work"), QStringLiteral("opage"));
    // Relations split on ";" and groups on ";" or ","; blank parts are dropped and repeats are
    // checked by their trimmed text.
    QStringList categories;
    for (const QString &part :
         w.text(QStringLiteral("relate")).split(u';') +
             w.text(QStringLiteral("grpname")).split(QRegularExpression(QStringLiteral("[;,]"))))
        if (!part.trimmed().isEmpty() && !categories.contains(part.trimmed()))
            categories << VCardEscape(part.trimmed());
    if (!categories.isEmpty()) w.add(QStringLiteral("CATEGORIES"), categories.join(u','));
    // The photo is exported only when its member can be loaded from the archive; the member name
    // goes along so re-import can keep it.
    if (const QString member = w.text(QStringLiteral("photo")); !member.isEmpty()) {
        QByteArray picture;
        if (MemberStore::LoadFromZip(PhotoArchiveName(), member, &picture)) {
            w.add(QStringLiteral("PHOTO"),
                  QStringLiteral("data:%1;base64,%2")
                      .arg(mediaType(picture), QString::fromLatin1(picture.toBase64())));
            w.add(PhotoMemberProperty, VCardEscape(member));
        }
    }
    // Every remaining non-calculated column becomes an extension, upper-cased: a column "Hobby" is
    // written as X-TESSARIN-HOBBY.
    for (const FieldDef &def : book.Fields()) {
        const QString lower = def.name.toLower();
        if (def.calculated || standardColumns().contains(lower) || derivedColumns().contains(lower)) continue;
        w.addText(ExtensionPrefix + def.name.toUpper(), def.name);
    }
    w.add(QStringLiteral("END"), QStringLiteral("VCARD"));
    return w.bytes();
}

namespace
{

// ---- import ------------------------------------------------------------------------

class CardReader
{
public:
    // One reader serves one card; its state records what that card has already set.
    explicit CardReader(TDataSet &book) : m_book(book) {}

    // Fills the card being inserted or edited from a vCard (see FillCardFromVCard).
    Status fill(const VCard &card, bool replace);
    // True when at least one value had no free column and went to the memo.
    bool simplified() const { return !m_extra.isEmpty(); }
    // Whether the picture must still be written to the photo archive.
    bool photoToWrite() const { return !m_photo.isEmpty() && !m_photoStored; }
    QString photoMember() const { return m_photoMember; }
    QByteArray photo() const { return m_photo; }

private:
    // Columns are compared case-insensitively through the lower-cased names in m_set.
    bool has(const QString &column) const { return m_book.FieldIndex(column) >= 0; }
    // Free means present in the layout and not yet taken by an earlier property, so of two cell
    // numbers the first goes to Mobil and the second to the memo.
    bool isFree(const QString &column) const { return has(column) && !m_set.contains(column.toLower()); }
    // A column the layout lacks is ignored without marking it set; a present one is marked before
    // assigning, so a refused value still counts as said. Errors are prefixed with the column
    // name.
    Status set(const QString &column, const QVariant &value)
    {
        const TField f = m_book.FieldByName(column);
        if (!f.isValid()) return {};
        m_set.insert(column.toLower());
        if (Status s = f.Assign(value); !s)
            return Status::error(QStringLiteral("%1: %2").arg(column, s.message()));
        return {};
    }
    // Sets the first free column of `columns`, else keeps the value for the memo.
    Status place(const QStringList &columns, const QString &value, const VCardProperty &p)
    {
        // Blank values are dropped entirely, not even kept in the memo.
        if (value.trimmed().isEmpty()) return {};
        for (const QString &c : columns)
            if (isFree(c)) return set(c, value);
        // Memo line format: property name, its types joined by commas, then the value, such as
        // "TEL cell: 13800000000".
        m_extra << (p.types.isEmpty() ? p.name : p.name + u' ' + p.types.join(u',')) + QStringLiteral(": ") +
                       value;
        return {};
    }
    Status telephone(const VCardProperty &p);
    Status address(const VCardProperty &p);
    // Clears what an existing card held that the text no longer says.
    Status clearUnsaid(const VCard &card, bool own);

    TDataSet &m_book;
    // Lower-case names of every column assigned from this card, including ones assigned empty.
    QSet<QString> m_set;
    QStringList m_extra;
    QString m_photoMember;
    QByteArray m_photo;
    // True when the archive already holds this exact picture under m_photoMember, so nothing needs
    // writing.
    bool m_photoStored = false;
};

// CRLF is folded to LF first so it is not doubled; "a\nb\rc\r\nd" becomes "a\r\nb\r\nc\r\nd".
QString lineBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return text;
}

// Any UTF-16 unit at or above U+2E80 counts, which also takes in kana, Hangul and surrogate
// halves.
bool hasCjk(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x2E80) return true;
    return false;
}

// Precedence is fax, pager, cell, then work, home and untyped; a "tel:" URI prefix is stripped.
Status CardReader::telephone(const VCardProperty &p)
{
    QString number = p.text().trimmed();
    if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) number = number.mid(4);
    const bool work = p.hasType(u"work"_s), home = p.hasType(u"home"_s);
    if (p.hasType(u"fax"_s)) return place({work ? u"ofax"_s : u"hfax"_s}, number, p);
    if (p.hasType(u"pager"_s)) return place({u"pager"_s}, number, p);
    if (p.hasType(u"cell"_s) || p.hasType(u"mobile"_s) || p.hasType(u"iphone"_s))
        return place({u"Mobil"_s}, number, p);
    if (work) return place({u"Otel"_s}, number, p);
    if (home) return place({u"HomeTel"_s}, number, p);
    // An untyped number fills the first free of Mobil, HomeTel, Otel.
    return place({u"Mobil"_s, u"HomeTel"_s, u"Otel"_s}, number, p);
}

Status CardReader::address(const VCardProperty &p)
{
    // The seven ADR components: post box, extended address, street, locality, region, postal code,
    // country.
    const QStringList c = p.components(7);
    const auto join = [](const QStringList &parts) {
        QStringList kept;
        for (const QString &s : parts)
            if (!s.trimmed().isEmpty()) kept << s.trimmed();
        return kept.join(u' ');
    };
    const bool work = p.hasType(u"work"_s);
    // A work address keeps its extended part for the office column; a home one joins post box,
    // extended part and street with spaces.
    const QString street = lineBreaks(join(work ? QStringList{c[0], c[2]} : QStringList{c[0], c[1], c[2]}));
    const QStringList homeColumns = {u"street"_s, u"city"_s, u"province"_s, u"postcode"_s, u"nation"_s};
    const QStringList workColumns = {u"ostreet"_s, u"ocity"_s, u"oProvince"_s, u"opostcode"_s, u"onation"_s};
    const QStringList values = {street, c[3], c[4], c[5], c[6]};
    const bool homeFree = isFree(u"street"_s) && isFree(u"city"_s);
    const bool workFree = isFree(u"ostreet"_s) && isFree(u"ocity"_s);
    // A work address takes the work columns or the memo; any other takes the home columns, else
    // the work columns if it is not typed home, else the memo. Two untyped addresses thus fill
    // home then work.
    const QStringList *columns =
        work ? (workFree ? &workColumns : nullptr)
             : (homeFree ? &homeColumns : (!p.hasType(u"home"_s) && workFree ? &workColumns : nullptr));
    if (!columns) {
        const QString all = join({street, c[3], c[4], c[5], c[6]});
        return place({}, all, p);
    }
    // office is only set for an address typed work, not for an untyped one that landed in the work
    // columns.
    if (columns == &workColumns && !c[1].trimmed().isEmpty() && work)
        if (Status s = set(u"office"_s, c[1].trimmed()); !s) return s;
    for (qsizetype i = 0; i < values.size(); ++i)
        if (!values[i].trimmed().isEmpty())
            if (Status s = set(columns->at(i), values[i].trimmed()); !s) return s;
    // Street and city are marked taken even when this address left them empty, so a later address
    // cannot slip into them.
    m_set.insert(columns->at(0).toLower());
    m_set.insert(columns->at(1).toLower());
    return {};
}

Status CardReader::fill(const VCard &card, bool replace)
{
    QStringList notes, categories;
    QDate birthday, memoDay;
    QString lunarBirthday, lunarMemoDay;
    QList<const VCardProperty *> extensions;
    QString exportedPhoto;
    for (const VCardProperty &p : card.properties) {
        Status s;
        if (p.name == u"FN") {
            // The first FN fills the name; N is only read when the card has no FN at all.
            if (isFree(u"name"_s)) s = set(u"name"_s, p.text().trimmed());
        } else if (p.name == u"N") {
            const QStringList n = p.components(2);
            const QString family = n[0].trimmed(), given = n[1].trimmed();
            // CJK names join family and given without a space (张 + 三 is 张三); others put the given
            // name first, as "John Smith".
            const QString name = hasCjk(family + given) ? family + given : (given + u' ' + family).trimmed();
            if (isFree(u"name"_s) && !card.first(u"FN"_s) && !name.isEmpty()) s = set(u"name"_s, name);
        } else if (p.name == u"NICKNAME") {
            s = place({u"nickname"_s}, p.items().join(u','), p);
        } else if (p.name == u"GENDER" || p.name == u"X-GENDER") {
            // Only the upper-cased first component counts: "M" or "Male" give 男, "F" or "female"
            // 女.
            const QString g = p.components(1).at(0).trimmed().toUpper();
            if (g.startsWith(u'M') || g == u"男") s = place({u"sex"_s}, u"男"_s, p);
            if (g.startsWith(u'F') || g == u"女") s = place({u"sex"_s}, u"女"_s, p);
        } else if (p.name == u"TEL") {
            s = telephone(p);
        } else if (p.name == u"EMAIL") {
            s = place({u"Email"_s}, p.text().trimmed(), p);
        } else if (p.name == u"ADR") {
            s = address(p);
        } else if (p.name == u"ORG") {
            const QStringList o = p.components(1);
            s = place({u"company"_s}, o[0].trimmed(), p);
            // Department is the remaining organisation units joined by spaces, tried only when the
            // company was accepted.
            if (s && o.size() > 1) s = place({u"dept"_s}, o.mid(1).join(u' ').trimmed(), p);
        } else if (p.name == u"TITLE" || p.name == u"ROLE") {
            s = place({u"duty"_s}, p.text().trimmed(), p);
        } else if (p.name == u"BDAY" || p.name == u"ANNIVERSARY") {
            // A date readDate cannot read is kept as a memo line.
            const QDate d = readDate(p.text());
            if (d.isValid())
                (p.name == u"BDAY" ? birthday : memoDay) = d;
            else
                s = place({}, p.text().trimmed(), p);
        } else if (p.name == LunarBirthday) {
            lunarBirthday = p.text();
        } else if (p.name == LunarAnniversary) {
            lunarMemoDay = p.text();
        } else if (p.name == u"NOTE") {
            notes << lineBreaks(p.text());
        } else if (p.name == u"URL") {
            s = place(p.hasType(u"work"_s) ? QStringList{u"opage"_s} : QStringList{u"hpage"_s, u"opage"_s},
                      p.text().trimmed(), p);
        } else if (p.name == u"CATEGORIES") {
            categories << p.items();
        } else if (p.name == u"PHOTO" && !p.data.isEmpty() && m_photo.isEmpty()) {
            m_photo = p.data;
        } else if (p.name == PhotoMemberProperty) {
            exportedPhoto = p.text().trimmed();
        } else if (p.name.startsWith(ExtensionPrefix)) {
            // Pointers into card.properties, which outlives this call.
            extensions << &p;
        }
        if (!s) return Status::error(QStringLiteral("line %1: %2").arg(p.line).arg(s.message()));
    }
    // A lunar text supplies the Gregorian day when BDAY or ANNIVERSARY is missing, and sets the
    // day type to lunar when it parses; a given Gregorian date is kept as the date.
    const auto setDay = [&](const QString &column, const QString &dayType, QDate day, const QString &lunar) {
        if (!day.isValid() && !lunar.isEmpty()) day = gregorianOfLunar(lunar);
        if (!lunar.isEmpty() && gregorianOfLunar(lunar).isValid()) {
            if (Status s = set(dayType, Lunar); !s) return s;
        }
        return day.isValid() ? set(column, day) : Status();
    };
    if (Status s = setDay(u"Birthday"_s, u"daytype"_s, birthday, lunarBirthday); !s) return s;
    if (Status s = setDay(u"MemoDay"_s, u"mdaytype"_s, memoDay, lunarMemoDay); !s) return s;
    // The program's own columns come back as they left; they win over what was read above.
    for (const VCardProperty *p : std::as_const(extensions)) {
        // X-TESSARIN-HOBBY names column "hobby"; standard and derived columns are never taken from
        // an extension.
        const QString column = p->name.mid(ExtensionPrefix.size()).toLower();
        if (!has(column) || standardColumns().contains(column) || derivedColumns().contains(column)) continue;
        if (Status s = set(column, lineBreaks(p->text())); !s)
            return Status::error(QStringLiteral("line %1: %2").arg(p->line).arg(s.message()));
    }
    // CATEGORIES carries the relations and the groups together: the relations are what
    // is not a group of the card.
    if (!m_set.contains(u"relate"_s) && !categories.isEmpty() && has(u"relate"_s)) {
        // Groups come from the card's grpname as it stands now, so CATEGORIES "朋友,同学" with grpname
        // "同学" gives relate "朋友".
        static const QRegularExpression separator(QStringLiteral("[;,]"));
        const QStringList groups =
            has(u"grpname"_s) ? m_book.FieldByName(u"grpname"_s).AsString().split(separator) : QStringList();
        QStringList relations;
        for (const QString &c : std::as_const(categories))
            if (!groups.contains(c.trimmed())) relations << c.trimmed();
        if (Status s = set(u"relate"_s, relations.join(u';')); !s) return s;
    }
    // Name, nickname and sex are assigned even when unsaid, which also marks them said for
    // clearUnsaid.
    if (!m_set.contains(u"name"_s))
        if (Status s = set(u"name"_s, QString()); !s) return s;
    for (const QString &c : {u"nickname"_s, u"sex"_s})
        if (!m_set.contains(c))
            if (Status s = set(c, QString()); !s) return s;
    if (!m_photo.isEmpty() && has(u"photo"_s)) {
        // The member name is derived from the name the card now holds.
        m_photoMember =
            tessarin::photoMember(m_book.FieldByName(u"name"_s).AsString(), m_photo, exportedPhoto);
        QByteArray stored;
        m_photoStored =
            MemberStore::LoadFromZip(PhotoArchiveName(), m_photoMember, &stored) && stored == m_photo;
        if (Status s = set(u"photo"_s, m_photoMember); !s) return s;
    }
    // NOTE texts come first, then overflow lines; empty ones are dropped and the memo is set only
    // when something remains, joined by CRLF.
    notes << m_extra;
    notes.removeAll(QString());
    if (!notes.isEmpty() && has(u"memo"_s))
        if (Status s = set(u"memo"_s, notes.join(QLatin1String("\r\n"))); !s) return s;
    // Any extension or photo-member property marks the text as this program's own for clearUnsaid.
    return replace ? clearUnsaid(card, !extensions.isEmpty() || !exportedPhoto.isEmpty()) : Status();
}

Status CardReader::clearUnsaid(const VCard &card, bool own)
{
    // Calculated, derived and already assigned columns are never cleared; the rest are assigned a
    // null value.
    for (const FieldDef &def : m_book.Fields()) {
        const QString column = def.name.toLower();
        if (def.calculated || derivedColumns().contains(column) || m_set.contains(column)) continue;
        // A picture given by reference is not read, but the card still has one.
        if (column == u"photo" && card.first(u"PHOTO"_s)) continue;
        // Another program's card says nothing about the columns it has no property for.
        if (!own && !standardColumns().contains(column)) continue;
        if (Status s = set(def.name, QVariant()); !s) return s;
    }
    return {};
}

// Switches a table's filter off for as long as it lives.
class UnfilteredWhile
{
public:
    // Remembers the filter flag and restores it in the destructor, so every return path of the
    // importer, including fail, puts the view back.
    explicit UnfilteredWhile(TDataSet &table) : m_table(table), m_filtered(table.Filtered())
    {
        m_table.setFiltered(false);
    }
    ~UnfilteredWhile() { m_table.setFiltered(m_filtered); }
    UnfilteredWhile(const UnfilteredWhile &) = delete;
    UnfilteredWhile &operator=(const UnfilteredWhile &) = delete;

private:
    TDataSet &m_table;
    bool m_filtered;
};

// Takes the cards this import added out of the book again.
void removeAdded(TDataSet &book, const QVariantList &ids)
{
    // Each id is located by userid and its row deleted; a missing id or a failed delete is passed
    // over.
    for (const QVariant &id : ids)
        if (book.Locate(u"userid"_s, id)) (void)book.Delete(); // an in-memory row; the book is saved later
}

} // namespace

// `photo` is always written and must not be null; it gets an empty VCardPhoto when nothing is left
// to store.
Status FillCardFromVCard(TDataSet &addrBook, const VCard &card, bool replace, VCardPhoto *photo)
{
    CardReader reader(addrBook);
    if (Status s = reader.fill(card, replace); !s) return s;
    *photo = reader.photoToWrite() ? VCardPhoto{reader.photoMember(), reader.photo()} : VCardPhoto{};
    return {};
}

QString PhotoArchiveName()
{
    // A user "demo" gets "demoPhoto.gdb".
    return session().CurUserName + QStringLiteral("Photo.gdb");
}

QByteArray ExportVCardBytes(TDataSet &addrBook)
{
    QByteArray out;
    // Rows are counted with the book's current filter, so only visible cards are exported.
    for (int row = 0, rows = addrBook.RecordCount(); row < rows; ++row)
        out += CardVCard(addrBook, row);
    return out;
}

Status ExportVCardFile(TDataSet &addrBook, const QString &path, int *count)
{
    // QSaveFile writes to a temporary file and replaces `path` only on commit; without commit the
    // old file stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::error(path + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = ExportVCardBytes(addrBook);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return Status::error(path + QStringLiteral(": ") + file.errorString());
    if (count) *count = addrBook.RecordCount();
    return {};
}

Status ImportVCardBytes(TDataSet &addrBook, const QByteArray &bytes, VCardImportResult *result,
                        const std::function<void(int done, int total)> &progress)
{
    *result = {};
    QList<VCard> cards;
    // All cards are parsed before any row is appended, so a malformed file changes nothing.
    if (Status s = ReadVCards(bytes, &cards); !s) return s;
    // Every card takes part, whatever the view shows: a filter would hide new cards after
    // their post and leave another card current, and would hide cards from the duplicate rule.
    const UnfilteredWhile unfiltered(addrBook);
    result->cards = int(cards.size());
    // Built once, after the filter is off.
    const AddrImportDuplicates duplicates(addrBook);
    QVariantList added;
    // Cancels any pending insert, deletes the rows added so far and clears the counts, keeping
    // only the number of cards read.
    const auto fail = [&](const Status &s) {
        addrBook.Cancel();
        removeAdded(addrBook, added);
        const int total = result->cards;
        *result = {};
        result->cards = total;
        return s;
    };
    for (qsizetype i = 0; i < cards.size(); ++i) {
        // Called before each card, counting from 1: three cards give (1,3), (2,3), (3,3).
        if (progress) progress(int(i) + 1, int(cards.size()));
        if (Status s = addrBook.Append(); !s) return fail(s);
        CardReader reader(addrBook);
        if (Status s = reader.fill(cards[i], false); !s) return fail(s);
        // A refused post names the card's starting line.
        if (Status s = addrBook.Post(); !s)
            return fail(Status::error(QStringLiteral("line %1: %2").arg(cards[i].line).arg(s.message())));
        // Checked after the post, so the duplicate rule sees the card as the before-post event
        // left it; a duplicate is deleted and counted as skipped.
        if (duplicates.isDuplicate(addrBook)) {
            if (Status s = addrBook.Delete(); !s) return fail(s);
            ++result->skipped;
            continue;
        }
        // The userid is recorded so a later failure can find and delete this row.
        added << addrBook.FieldByName(u"userid"_s).Value();
        ++result->added;
        if (reader.simplified()) ++result->simplified;
        // The picture is written only for a card that was kept.
        if (reader.photoToWrite())
            if (Status s = MemberStore::SaveToZip(PhotoArchiveName(), reader.photoMember(), reader.photo());
                !s)
                return fail(s);
    }
    return {};
}

Status ImportVCardFile(TDataSet &addrBook, const QString &path, VCardImportResult *result,
                       const std::function<void(int done, int total)> &progress)
{
    QFile file(path);
    // On open failure the result is cleared before returning, as ImportVCardBytes does.
    if (!file.open(QIODevice::ReadOnly)) {
        *result = {};
        return Status::error(path + QStringLiteral(": ") + file.errorString());
    }
    return ImportVCardBytes(addrBook, file.readAll(), result, progress);
}

} // namespace tessarin
