// Birthdays and memorial days of the address book as transient rows of `Task`, so that
// the schedule views and the reminder pass show them like holidays. The rows carry
// TaskContacters = "qavrelo", kind 4 and no rule; an AnniversaryRows object removes every
// such row when it goes, also when a step between its inserts and its end failed.
#pragma once

#include "scheduler/Anniversary.h"
#include "scheduler/ScheduleQueries.h"
#include "storage/Status.h"

#include <QDateTime>
#include <QString>

namespace tessarin
{

class TGnTbl;
class TQuery;

// The TaskContacters value that marks transient rows; no other row may carry it.
inline const QString AnniversaryMarker = QStringLiteral("qavrelo");

// The words appended to the contact's name after "*".
struct AnniversaryWords {
    QString birthDay; // text of "BirthDay"
    QString memoDay;  // text of "MemoDay"

    static AnniversaryWords fromLanguage(); // of the active language file
};

// Makes `copy` a fresh read-only view of the address book as stored: its archive, member
// and field definitions. A previous copy is dropped without being written anywhere.
Status loadAddressCopy(TGnTbl &copy, const TGnTbl &addrBook);

// A contact with its anniversaries (invalid when the card has no such date); `daytype`
// and `mdaytype` say whether they recur in the lunar calendar.
struct AnniversaryContact {
    QString name;
    Anniversary birthDay;
    Anniversary memoDay;
};

// The contacts of the loaded copy (tmpTbl, named through `query`) that have a birthday or
// a memorial day, by name.
Status readAnniversaryContacts(TQuery &query, QList<AnniversaryContact> *contacts);

class AnniversaryRows
{
public:
    // `query` can name the loaded copy as tmpTbl and the table Task (TmpQry2).
    AnniversaryRows(TQuery &query, const AnniversaryWords &words);
    ~AnniversaryRows();
    AnniversaryRows(const AnniversaryRows &) = delete;
    AnniversaryRows &operator=(const AnniversaryRows &) = delete;

    // For every contact whose birthday, or failing that memorial day, comes round within the
    // period (Anniversary::within), a row dated on that day.
    Status insertForPeriod(const Period &period);
    // For every contact whose birthday or memorial day (a date after day number 100) comes
    // round on the day, a row dated `day` (day view) or `moment` (reminder pass).
    Status insertForDay(const QDate &day);
    Status insertForMoment(const QDateTime &moment);
    // The same for contacts read before (readAnniversaryContacts).
    Status insertForDay(const QDate &day, const QList<AnniversaryContact> &contacts);

    // Deletes every transient row now; the destructor does the same.
    Status remove();

private:
    Status insertRow(const QString &dateNumber, const QString &name, const QString &word);
    Status insertForDate(const QDate &day, const QString &dateNumber,
                         const QList<AnniversaryContact> &contacts);

    TQuery &m_query;
    AnniversaryWords m_words;
    bool m_pending = false;
};

} // namespace tessarin
