/*
 * Appends new schedule rows with default settings and reads the current row of a dataset into a
 * TaskRow. TaskRowReader looks up each field's index once, at construction, in the order of
 * fieldNames, and keeps a reference to the dataset. Each read() then takes whatever row is current
 * at that moment.
 */
#include "scheduler/TaskRecord.h"

#include "storage/DataSet.h"

namespace tessarin
{

Status appendTask(TDataSet &task, int kind, const QDateTime &date)
{
    // On a failed Append no row exists yet, so its status is returned as it stands.
    if (Status s = task.Append(); !s) return s;
    const bool set = task.FieldByName(QStringLiteral("TaskDate")).setValue(date) &&
                     task.FieldByName(QStringLiteral("RmdNeed")).setValue(true) &&
                     task.FieldByName(QStringLiteral("CycNeed")).setValue(false) &&
                     task.FieldByName(QStringLiteral("TaskType")).setValue(kind);
    // If any field is missing or refuses its value, the pending row is cancelled, so a table that
    // is not a schedule is left unchanged.
    if (!set) {
        task.Cancel();
        return Status::error(QStringLiteral("%1 is not a table of schedule items").arg(task.name()));
    }
    return {};
}

TaskRowReader::TaskRowReader(TDataSet &rows) : m_rows(rows)
{
    const QStringList names = fieldNames();
    // m_index[f] lines up with Field only because fieldNames lists the names in that same order.
    for (int f = 0; f < FieldCount; ++f)
        m_index[f] = rows.FieldIndex(names.at(f));
}

QStringList TaskRowReader::fieldNames()
{
    // In the order of Field.
    return {QStringLiteral("TaskID"),     QStringLiteral("TaskType"),  QStringLiteral("TaskDate"),
            QStringLiteral("BegTime"),    QStringLiteral("TaskDesc"),  QStringLiteral("Status"),
            QStringLiteral("finishDate"), QStringLiteral("CycNeed"),   QStringLiteral("CycUnit"),
            QStringLiteral("CycNums"),    QStringLiteral("RngEndDate")};
}

QList<int> TaskRowReader::fields() const
{
    return QList<int>(m_index.begin(), m_index.end());
}

TaskRow TaskRowReader::read() const
{
    // A field the dataset lacks is an invalid TField, which reads as empty.
    const auto field = [this](Field f) { return m_rows.FieldAt(m_index[f]); };
    TaskRow row;
    row.taskId = field(Id).AsInteger();
    row.taskType = field(Type).AsInteger();
    // A null date leaves taskDate as an invalid QDate rather than reading a default date.
    if (!field(Date).IsNull()) row.taskDate = field(Date).AsDate();
    row.begTime = field(Beg).AsString();
    row.taskDesc = field(Desc).AsString();
    row.status = field(Stat).AsString();
    if (!field(Finish).IsNull()) row.finishDate = field(Finish).AsDateTime();
    row.cycNeed = field(Need).AsBoolean();
    row.cycUnit = field(Unit).AsString();
    row.cycNums = field(Nums).AsString();
    // A stored 0 means "no end" like an empty date.
    if (field(End).AsFloat() != 0) row.rngEndDate = field(End).AsDate();
    return row;
}

} // namespace tessarin
