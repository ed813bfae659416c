#include "scheduler/ReminderEngine.h"

#include "platform/DateValue.h"
#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "scheduler/Tasking.h"
#include "storage/datamod.h"

#include <QFileInfo>

#include <optional>

namespace tessarin
{

namespace
{

// The columns a pass copies from Task into NowTask.
const QString kNowTaskColumns = QStringLiteral(
    "Status,NextRmdTime,RmdTime,RmdUnit,RmdNeed,TaskId,TaskType,TaskDate,BegTime,Endtime,Priority,TaskDesc");

// What a pass reads of each candidate: the occurrence fields and the reminder fields.
const QString kCandidateColumns = QStringLiteral(
    "TaskID,TaskType,TaskDate,BegTime,EndTime,TaskDesc,Status,finishDate,CycNeed,CycUnit,CycNums,"
    "RngEndDate,RmdNeed,RmdTime,RmdUnit");

// The rows of Task that may occur today (`today` a quoted short date): items without a
// kind, appointments of today or recurring into today, and other kinds that began by
// today and have not ended. "and" binds tighter than "or".
QString candidateCondition(const QString &today)
{
    return QStringLiteral(
               "(tasktype is null) or (tasktype = 0) or (TaskType = 1)  and (TaskDate <= %1) and "
               "(((RngEndDate is null) or (RngEndDate = 0)) and ((CycNeed) or (TaskDate >= %1)) or "
               "(RngEndDate >= %1)) or (TaskType > 1) and (TaskDate <= %1) and ((RngEndDate is "
               "null) or (RngEndDate = 0) or (RngEndDate >= %1))")
        .arg(u'\'' + today + u'\'');
}

// "H:mm" or "H:mm:ss", blanks around allowed; read by hand, as every pass reads thousands.
std::optional<QTime> timeOfText(const QString &text)
{
    const QStringView t = QStringView(text).trimmed();
    int parts[3] = {0, 0, 0};
    int count = 0, digits = 0;
    for (qsizetype i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == u':') {
            const bool wide = count == 0 ? digits >= 1 && digits <= 2 : digits == 2;
            if (!wide || ++count > 3) return std::nullopt;
            digits = 0;
        } else if (t[i] >= u'0' && t[i] <= u'9' && count < 3) {
            parts[count] = parts[count] * 10 + (t[i].unicode() - u'0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    if (count < 2) return std::nullopt;
    const QTime time(parts[0], parts[1], parts[2]);
    return time.isValid() ? std::optional(time) : std::nullopt;
}

int leadSeconds(const ReminderFields &task, const ReminderTexts &texts)
{
    if (!task.rmdNeed) return 0;
    if (!texts.unitMin.isEmpty() && task.rmdUnit == texts.unitMin) return task.rmdTime * 60;
    if (!texts.unitHour.isEmpty() && task.rmdUnit == texts.unitHour) return task.rmdTime * 3600;
    return task.rmdTime * 86400;
}

Status withStep(const Status &status, const char *step)
{
    if (status) return status;
    return Status::error(QStringLiteral("reminder pass, %1: %2").arg(QLatin1String(step), status.message()));
}

QString idList(const QList<int> &ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (int id : ids)
        texts.append(QString::number(id));
    return texts.join(u',');
}

} // namespace

ReminderTexts ReminderTexts::fromLookup(const RecurrenceTexts::Lookup &lookup)
{
    const auto text = [&](const char *key) {
        return lookup(QStringLiteral("Misc"), QString::fromLatin1(key));
    };
    ReminderTexts t;
    t.recurrence = RecurrenceTexts::fromLookup(lookup);
    t.anniversary = {text("BirthDay"), text("MemoDay")};
    t.haveFinished = text("HaveFinished");
    t.unitMin = text("UnitMin");
    t.unitHour = text("UnitHour");
    t.todayHave = text("TodayHave");
    t.currentHave = text("CurrentHave");
    t.pieceCalendar = text("pieceCalendar");
    return t;
}

ReminderTexts ReminderTexts::fromLanguage()
{
    return fromLookup([](const QString &section, const QString &key) { return GetLangStr(section, key); });
}

bool TaskIsDue(const ReminderFields &task, const QDateTime &now, const ReminderTexts &texts)
{
    const std::optional<QTime> begin = timeOfText(task.begTime);
    const std::optional<QTime> end = timeOfText(task.endTime);
    if (!begin || !end) return false;
    // Times of day on now's day, compared as such: cheaper than local date-times, which
    // ask the time zone every time.
    const QTime time = now.time();
    if (time > *end) return false;
    // Whole days of lead leave the time of day where it is.
    const int lead = leadSeconds(task, texts) % 86400;
    const int startSecond = std::max(0, begin->msecsSinceStartOfDay() / 1000 - lead);
    return time >= QTime(0, 0).addSecs(startSecond);
}

bool HourChimeDue(const QTime &now)
{
    const double intoHour = now.minute() * 60 + now.second() + now.msec() / 1000.0;
    return 3600 - intoHour < 10;
}

QList<Tone> HourChimeTones()
{
    return {{175, 800}, {131, 800}, {149, 800},  {98, 800}, {0, 800},    {98, 800}, {149, 800}, {165, 800},
            {131, 800}, {0, 800},   {131, 1000}, {0, 1000}, {131, 1000}, {0, 1000}, {131, 1000}};
}

ReminderEngine::ReminderEngine(Tdm &dm) : m_dm(dm) {}

Status ReminderEngine::run(bool start, const QDateTime &now, const ReminderTexts &texts)
{
    if (!m_dm.Task.Active()) {
        if (Status s = withStep(m_dm.Task.OpenTable(), "opening Task"); !s) return s;
    }
    AnniversaryRows anniversaries(m_dm.TmpQry2, texts.anniversary);
    // Without an address book built for the user there are no anniversaries to add.
    if (!m_dm.AddrBook.FieldDefinitions.isEmpty()) {
        Status s = withStep(refreshAddressCopy(), "reading the address book");
        // Dated today rather than now: TaskDate holds whole days, and a day number with a
        // time of day written by a statement would fall after today's candidate date.
        if (s) s = withStep(anniversaries.insertForDay(now.date(), m_contacts), "adding anniversaries");
        if (!s) return s;
    }
    if (Status s = RefreshNowTask(start, now, texts); !s) return s;
    if (Status s = withStep(m_dm.TaskWatch.OpenSql(
                                QStringLiteral("select * from NowTask order by TaskType,BegTime,TaskDate")),
                            "listing NowTask");
        !s)
        return s;
    return withStep(anniversaries.remove(), "removing anniversaries");
}

Status ReminderEngine::refreshAddressCopy()
{
    // Reading thousands of cards twice a minute is the dearest part of a pass; the copy
    // shows the stored address book, so it is read again only when the archive changed.
    const TGnTbl &book = m_dm.AddrBook;
    const QFileInfo archive(book.Database ? book.Database->archivePath() : QString());
    const QString stamp = archive.absoluteFilePath() + u'|' + book.FileName + u'|' +
                          QString::number(archive.size()) + u'|' +
                          QString::number(archive.lastModified().toMSecsSinceEpoch());
    if (m_dm.tmpTbl.Active() && stamp == m_copyStamp) return {};
    m_copyStamp.clear();
    m_contacts.clear();
    Status status = loadAddressCopy(m_dm.tmpTbl, book);
    if (status) status = readAnniversaryContacts(m_dm.TmpQry2, &m_contacts);
    if (status) m_copyStamp = stamp;
    return status;
}

Status ReminderEngine::RefreshNowTask(bool start, const QDateTime &now, const ReminderTexts &texts)
{
    TGnTbl &nowTask = m_dm.NowTask;
    TQuery &watch = m_dm.TaskWatch;
    if (!nowTask.Active()) {
        if (Status s = withStep(nowTask.OpenTable(), "opening NowTask"); !s) return s;
    }
    if (Status s = withStep(watch.ExecSql(QStringLiteral("delete from NowTask")), "emptying NowTask"); !s)
        return s;
    if (start) {
        const QString later = dayNumberText(toDateValue(now.addSecs(30)));
        if (Status s = withStep(watch.ExecSql(QStringLiteral("update Task Set NextRmdTime = ") + later),
                                "lifting postponements");
            !s)
            return s;
    }
    // The candidates are read whole, so that the occurrence test and the reminder window
    // need no look-up per row; those kept are copied into NowTask by one statement.
    // Regular ticks keep only appointments that are not postponed; the statement leaves
    // the others out at once.
    QString condition = candidateCondition(shortDateText(now.date()));
    if (!start) {
        condition =
            QStringLiteral("(TaskType = 1) and (%1) and ((NextRmdTime is null) or (NextRmdTime <= %2))")
                .arg(condition, dayNumberText(toDateValue(now)));
    }
    if (Status s = withStep(watch.OpenSql(QStringLiteral("select ") + kCandidateColumns +
                                          QStringLiteral(" from Task where ") + condition),
                            "reading the candidates");
        !s)
        return s;
    const TaskRowReader reader(watch);
    const int endTime = watch.FieldIndex(QStringLiteral("EndTime"));
    const int rmdNeed = watch.FieldIndex(QStringLiteral("RmdNeed"));
    const int rmdTime = watch.FieldIndex(QStringLiteral("RmdTime"));
    const int rmdUnit = watch.FieldIndex(QStringLiteral("RmdUnit"));
    // The rules are read once for the pass, and today's lunar texts worked out once.
    OccurrenceTest test(texts.recurrence);
    const OccurrenceDay today(now.date());
    QList<int> kept;
    watch.ScanRows(reader.fields() + QList<int>{endTime, rmdNeed, rmdTime, rmdUnit}, [&] {
        const TaskRow row = reader.read();
        // A language without the finished text must not take every unset status for it.
        const bool finished = !texts.haveFinished.isEmpty() && row.status == texts.haveFinished;
        if (row.taskDesc.isEmpty() || finished) return;
        if (!start) {
            // Regular ticks list only appointments whose window is open (the statement left
            // out those postponed); the occurrence test comes last, being the dearest.
            if (row.taskType != Appointment) return;
            const ReminderFields fields{
                row.begTime, watch.FieldAt(endTime).AsString(), watch.FieldAt(rmdNeed).AsBoolean(),
                watch.FieldAt(rmdTime).AsInteger(), watch.FieldAt(rmdUnit).AsString()};
            if (!TaskIsDue(fields, now, texts)) return;
        }
        if (test.occurs(row, today)) kept.append(row.taskId);
    });
    watch.Close();
    if (kept.isEmpty()) return {};
    return withStep(watch.ExecSql(QStringLiteral("insert into NowTask(") + kNowTaskColumns +
                                  QStringLiteral(") (select ") + kNowTaskColumns +
                                  QStringLiteral(" from Task where TaskID in (") + idList(kept) +
                                  QStringLiteral("))")),
                    "filling NowTask");
}

int ReminderEngine::dueCount() const
{
    return m_dm.TaskWatch.Active() ? m_dm.TaskWatch.RecordCount() : 0;
}

QString ReminderEngine::trayTipText(bool start, const ReminderTexts &texts) const
{
    TQuery &watch = m_dm.TaskWatch;
    QString text = (start ? texts.todayHave : texts.currentHave) + u' ' + QString::number(dueCount()) + u' ' +
                   texts.pieceCalendar + QStringLiteral("\n========");
    if (!watch.Active()) return text;
    const int kind = watch.FieldIndex(QStringLiteral("TaskType"));
    const int begin = watch.FieldIndex(QStringLiteral("BegTime"));
    const int desc = watch.FieldIndex(QStringLiteral("TaskDesc"));
    for (watch.First(); !watch.Eof(); watch.Next()) {
        const QString taskDesc = watch.FieldAt(desc).AsString();
        text += u'\n';
        if (watch.FieldAt(kind).AsInteger() == Appointment)
            text += watch.FieldAt(begin).AsString().trimmed() + u' ' + cutToGbkBytes(taskDesc, 50);
        else
            text += cutToGbkBytes(taskDesc, 56);
    }
    watch.First();
    return text;
}

} // namespace tessarin
