/*
 * Adds anniversaries of the address book to Task as marked rows and removes them again.
 * loadAddressCopy opens the copy that queries name as tmptbl. readAnniversaryContacts reads that
 * copy's contacts into AnniversaryContact values. The insert methods pick each contact's birthday
 * or memorial day and write rows through insertRow, which sets m_pending. remove deletes every
 * marked row and clears the flag only when the delete succeeds, and the destructor calls it and
 * logs a failure. The order is: load the copy, read and insert, then remove or destroy.
 */
#include "scheduler/AnniversaryRows.h"

#include "platform/DateValue.h"
#include "platform/LangFile.h"
#include "scheduler/Log.h"
#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"

namespace tessarin
{

namespace
{

// Dates at or before day number 100 stand for "no date" in old cards.
bool isAnniversaryOn(const Anniversary &anniversary, const QDate &day)
{
    // Only insertForDate applies this test; insertForPeriod relies on Anniversary::within alone.
    return anniversary.isValid() && toDateValue(anniversary.date()) > 100 && anniversary.fallsOn(day);
}

} // namespace

AnniversaryWords AnniversaryWords::fromLanguage()
{
    return {GetLangStr(QStringLiteral("BirthDay")), GetLangStr(QStringLiteral("MemoDay"))};
}

Status loadAddressCopy(TGnTbl &copy, const TGnTbl &addrBook)
{
    // The copy is closed before its settings are replaced, so OpenTable opens it afresh with the
    // address book's file and field definitions.
    copy.Close();
    copy.Database = addrBook.Database;
    copy.FileName = addrBook.FileName;
    copy.FieldDefinitions = addrBook.FieldDefinitions;
    return copy.OpenTable();
}

AnniversaryRows::AnniversaryRows(TQuery &query, const AnniversaryWords &words)
    : m_query(query), m_words(words)
{
}

AnniversaryRows::~AnniversaryRows()
{
    // A destructor cannot return a status, so a failed delete is only logged.
    logIfFailed(logScheduler, remove(), QStringLiteral("removing the anniversary rows from Task"));
}

Status AnniversaryRows::remove()
{
    // When no insert happened since the last successful remove, no SQL runs.
    if (!m_pending) return {};
    // The literal must match AnniversaryMarker, the value insertRow writes.
    const Status status =
        m_query.ExecSql(QStringLiteral("delete from task where taskcontacters = 'qavrelo'"));
    // After a failure, m_pending stays set, so a later remove or the destructor tries again.
    if (status) m_pending = false;
    return status;
}

Status readAnniversaryContacts(TQuery &query, QList<AnniversaryContact> *contacts)
{
    const Status status = query.OpenSql(QStringLiteral(
        "select * from tmptbl where (BirthDay is not Null) or (MemoDay is not null) order by name"));
    if (!status) return status;
    // A field missing from the result gives a negative index. The name is then "", the anniversary
    // invalid, and the type Gregorian.
    const int name = query.FieldIndex(QStringLiteral("name"));
    const int birthDay = query.FieldIndex(QStringLiteral("BirthDay"));
    const int memoDay = query.FieldIndex(QStringLiteral("MemoDay"));
    const int dayType = query.FieldIndex(QStringLiteral("daytype"));
    const int memoDayType = query.FieldIndex(QStringLiteral("mdaytype"));
    const auto anniversary = [&query](int date, int type) {
        // A null date gives an invalid Anniversary, which within and fallsOn never match.
        if (date < 0 || query.FieldAt(date).IsNull()) return Anniversary();
        return Anniversary(query.FieldAt(date).AsDate(),
                           type >= 0 && isLunarDayType(query.FieldAt(type).AsString()));
    };
    for (query.First(); !query.Eof(); query.Next()) {
        contacts->append(AnniversaryContact{name < 0 ? QString() : query.FieldAt(name).AsString(),
                                            anniversary(birthDay, dayType),
                                            anniversary(memoDay, memoDayType)});
    }
    return {};
}

Status AnniversaryRows::insertRow(const QString &dateNumber, const QString &name, const QString &word)
{
    // The flag is set before the insert runs, so even a failed insert leads to a removal attempt.
    m_pending = true;
    // Each row has TaskType 4. The description is name, "*" and word, quoted as one value, for
    // example Li*Birthday. dateNumber goes in as it is.
    return m_query.ExecSql(
        QStringLiteral("insert into Task(TaskContacters,TaskType,TaskDate,TaskDesc) values('") +
        AnniversaryMarker + QStringLiteral("',4,") + dateNumber + u',' +
        MemoryDatabase::quote(name + u'*' + word) + u')');
}

Status AnniversaryRows::insertForPeriod(const Period &period)
{
    QList<AnniversaryContact> contacts;
    if (Status status = readAnniversaryContacts(m_query, &contacts); !status) return status;
    // The birthday wins: the memorial day is tried only when the birthday does not come round, so
    // each contact gives at most one row.
    for (const AnniversaryContact &contact : contacts) {
        std::optional<QDate> day = contact.birthDay.within(period);
        const QString *word = &m_words.birthDay;
        if (!day) {
            day = contact.memoDay.within(period);
            word = &m_words.memoDay;
        }
        if (!day) continue;
        // The row is dated on the day found, not on the start of the period.
        if (Status status = insertRow(dayNumberText(toDateValue(*day)), contact.name, *word); !status)
            return status;
    }
    return {};
}

Status AnniversaryRows::insertForDate(const QDate &day, const QString &dateNumber,
                                      const QList<AnniversaryContact> &contacts)
{
    // The same precedence applies, with at most one row per contact and day.
    for (const AnniversaryContact &contact : contacts) {
        const QString *word = nullptr;
        if (isAnniversaryOn(contact.birthDay, day))
            word = &m_words.birthDay;
        else if (isAnniversaryOn(contact.memoDay, day))
            word = &m_words.memoDay;
        if (!word) continue;
        if (Status status = insertRow(dateNumber, contact.name, *word); !status) return status;
    }
    return {};
}

Status AnniversaryRows::insertForDay(const QDate &day)
{
    QList<AnniversaryContact> contacts;
    if (Status status = readAnniversaryContacts(m_query, &contacts); !status) return status;
    // This overload rereads the contacts on every call; the list overload lets a caller read once
    // and reuse them for many days.
    return insertForDay(day, contacts);
}

Status AnniversaryRows::insertForDay(const QDate &day, const QList<AnniversaryContact> &contacts)
{
    return insertForDate(day, dayNumberText(toDateValue(day)), contacts);
}

Status AnniversaryRows::insertForMoment(const QDateTime &moment)
{
    QList<AnniversaryContact> contacts;
    if (Status status = readAnniversaryContacts(m_query, &contacts); !status) return status;
    // The day decides whether a contact matches, but the row's date number comes from the full
    // moment.
    return insertForDate(moment.date(), dayNumberText(toDateValue(moment)), contacts);
}

} // namespace tessarin
