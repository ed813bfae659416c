// A row of the `Task` table as the scheduler engines read it: the item's kind, its day,
// its texts and its recurrence fields. Several fields hold visible language texts
// (Status, CycNums), compared with the texts of the active language.
#pragma once

#include "storage/Status.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>

namespace tessarin
{

class TDataSet;

// `TaskType`. An empty kind reads as NoKind; most queries treat it like an appointment.
enum TaskKind : int { NoKind = 0, Appointment = 1, Plan = 2, ToDo = 3, Holiday = 4, Match = 5 };

struct TaskRow {
    int taskId = 0;
    int taskType = NoKind;
    QDate taskDate;  // the item's day; for a rule the first day and the anchor of its intervals
    QString begTime; // "HH:mm" of an appointment
    QString taskDesc;
    QString status;       // a status text of the language in use when it was set
    QDateTime finishDate; // invalid when empty
    bool cycNeed = false;
    QString cycUnit;  // "1" days … "4" years; empty: no rule
    QString cycNums;  // the recurrence description
    QDate rngEndDate; // last day; invalid when empty or 0 (no end)
};

// Appends a new item as the schedule creates one: kind `kind` (0 from the plain "new"
// command, which the editor turns into 1), TaskDate `date` with its time of day (now, or
// the day picked in a calendar), reminded of, not recurring. The row is left in insert
// state for the editor to fill and post.
Status appendTask(TDataSet &task, int kind, const QDateTime &date);

// Reads TaskRows from the current row of a dataset with the fields of `Task` (the table
// itself, `NowTask` or a select of at least fieldNames() over it). Field positions are
// looked up once; a field the dataset lacks reads as empty.
class TaskRowReader
{
public:
    explicit TaskRowReader(TDataSet &rows);
    TaskRow read() const;
    // The positions of the fields read (for TDataSet::ScanRows).
    QList<int> fields() const;
    // The names of the fields read, for a query that copies only those.
    static QStringList fieldNames();

private:
    enum Field { Id, Type, Date, Beg, Desc, Stat, Finish, Need, Unit, Nums, End, FieldCount };
    TDataSet &m_rows;
    std::array<int, FieldCount> m_index;
};

} // namespace tessarin
