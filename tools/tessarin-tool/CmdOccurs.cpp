// tessarin-tool occurs: the days on which one schedule item occurs. The item is one row of
// a scratch `Task` table built from FIELD=VALUE arguments (or with its rule written in
// words). Each day of the window is asked as the views ask: the day view's candidate query
// of the item's kind picks the days, and the occurrence test decides them.
#include "ToolCommand.h"

#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "scheduler/RecurrenceDescription.h"
#include "scheduler/ScheduleQueries.h"
#include "scheduler/Tasking.h"
#include "storage/Query.h"
#include "storage/datamod.h"

#include <QFile>

using namespace tessarin;

namespace
{

// Printed by run() when --help or -h appears anywhere among the arguments.
const char *const kHelp = R"(usage: tessarin-tool occurs FIELD=VALUE... --from YYYY-MM-DD --to YYYY-MM-DD
                            [--rule "WORDS"] [--language NAME]

Builds one row of the Task table from the FIELD=VALUE arguments (TaskType, TaskDate,
CycNeed, CycUnit, CycType, CycNums, RngEndDate, Status, finishDate ...; dates as
YYYY-MM-DD, date-times as "YYYY-MM-DD hh:mm") and prints, one YYYY-MM-DD per line, each
day from --from to --to on which the item occurs. Like the schedule views, it asks the
occurrence test only about the days that the day view's query of the item's kind
(TaskType 1 appointment, 2 plan, 3 to-do, 4 holiday; 5 as the week view asks; an
empty or smaller kind is 1, as the task editor makes it) offers: TaskDate (required)
is the first, RngEndDate the last when that is set, and a one-off appointment, to-do
or holiday is asked about its own day only.

--rule "WORDS" builds CycUnit, CycType, CycNums and CycNeed from TaskDate and words:
  [after] UNIT COUNT [DETAIL]     UNIT: days, weeks, months or years
  weekly DETAIL: the weekdays, 1 = Monday ... 7 = Sunday, separated by "," ("1,5")
  monthly and yearly DETAIL: day (same day number, the default), weekday (same weekday
  of the same week of the month) or lunar (same lunar date)
  "after" makes it repeat COUNT units after the item was finished (give Status and
  finishDate). The description built is written to standard error as "CycNums=...".

--language NAME picks the language whose texts the description is written in and read
with (default 中文(中国)); the file is NAME.ini in the program folder's language/ (the
folder the program uses, or the one named with tessarin-tool --home DIR).

examples:
  tessarin-tool occurs TaskType=1 TaskDate=2026-03-01 CycNeed=true CycUnit=1 CycType=1 CycNums=每3日 \
      --from 2026-03-01 --to 2026-03-12
  tessarin-tool occurs TaskDate=2026-03-02 --rule "weeks 2 1,5" --from 2026-03-01 --to 2026-04-30
)";

// Command-line settings gathered by readOptions; `from` and `to` stay invalid until given, which
// readOptions checks at the end.
struct Options {
    // Name/value pairs in argument order; they are applied in that order, so a field named twice
    // keeps its last value.
    QList<QPair<QString, QString>> fields;
    QDate from;
    QDate to;
    QString rule;
    QString language = QStringLiteral("中文(中国)");
};

// Every failure of this command ends with exit code 2 after printing the message with the command
// prefix.
int fail(const QString &message)
{
    toolErr(QStringLiteral("tessarin-tool occurs: ") + message + u'\n');
    return 2;
}

// Reads the arguments; an error text when they are not usable.
QString readOptions(const QStringList &args, Options *o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // Every option takes the next argument as its value, so "--from" as the last argument is
        // an error rather than being ignored.
        if (arg.startsWith(QStringLiteral("--"))) {
            if (i + 1 >= args.size()) return arg + QStringLiteral(" needs a value");
            const QString value = args[++i];
            if (arg == u"--from" || arg == u"--to") {
                // Qt::ISODate accepts only YYYY-MM-DD here; an invalid day such as 2026-02-30 is
                // rejected.
                const QDate date = QDate::fromString(value, Qt::ISODate);
                if (!date.isValid()) return QStringLiteral("'%1' is not a date YYYY-MM-DD").arg(value);
                (arg == u"--from" ? o->from : o->to) = date;
            } else if (arg == u"--rule") {
                o->rule = value;
            } else if (arg == u"--language") {
                o->language = value;
            } else {
                return QStringLiteral("unknown option ") + arg;
            }
        } else if (const qsizetype eq = arg.indexOf(u'='); eq > 0) {
            // Splits at the first '=', so "CycNums=a=b" gives field CycNums and value "a=b"; an
            // empty value is kept, while a leading '=' (eq == 0) falls to the error below.
            o->fields.append({arg.left(eq), arg.mid(eq + 1)});
        } else {
            return QStringLiteral("'%1' is neither FIELD=VALUE nor an option").arg(arg);
        }
    }
    // Only the window is mandatory here; TaskDate is checked later, once the row exists.
    if (!o->from.isValid() || !o->to.isValid()) return QStringLiteral("--from and --to are required");
    return {};
}

// The language file NAME.ini of the program folder.
bool readTexts(const QString &language, RecurrenceTexts *texts)
{
    // The file is found at appPath() followed by "language/NAME.ini", so the program folder
    // decides which texts are used.
    QFile file(appPath() + QStringLiteral("language/") + language + QStringLiteral(".ini"));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const LangFile lang = LangFile::parse(file.readAll());
    *texts = RecurrenceTexts::fromLookup(
        [&lang](const QString &section, const QString &key) { return lang.text(section, key); });
    // Only a file that cannot be opened fails; the parsed contents are not checked here.
    return true;
}

// The rows the views ask about on `day`: the day view's panel of the kind; a kind without a
// panel (5) as the week view asks.
Status openCandidates(TQuery &query, int kind, const QDate &day)
{
    // A filter that every row satisfies, so only the panel's own day conditions choose the
    // candidates.
    const QString all = QStringLiteral("(1=1)");
    switch (kind) {
    case 1:
        return openDayCandidates(query, DayPanel::Appointments, all, day);
    case 2:
        return openDayCandidates(query, DayPanel::Plans, all, day);
    case 3:
        return openDayCandidates(query, DayPanel::ToDos, all, day);
    case 4:
        return openDayCandidates(query, DayPanel::Holidays, all, day);
    // Kind 5 and any other number outside 1 to 4 use the week query over a one-day period.
    default:
        return openWeekCandidates(query, all, Period{day, day});
    }
}

int run(const QStringList &args)
{
    // Help wins over everything else, even over arguments that readOptions would reject.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        toolOut(QString::fromUtf8(kHelp));
        return 0;
    }
    Options o;
    if (const QString error = readOptions(args, &o); !error.isEmpty()) return fail(error);
    RecurrenceTexts texts;
    // The texts are needed even without --rule, because Tasking reads the stored description with
    // them.
    if (!readTexts(o.language, &texts))
        return fail(QStringLiteral("no language file %1.ini in %2language/ (name the program folder "
                                   "with tessarin-tool --home DIR)")
                        .arg(o.language, appPath()));

    // A scratch table with Task's fields, in a connection of its own: nothing is stored.
    MemoryDatabase mdb;
    TDataSet task(mdb, QStringLiteral("Task"));
    // The scratch table gets exactly the fields declared for the archive's Task, so names and
    // sizes match the real table.
    task.FieldDefinitions = Tdm::declaredFields(&Tdm::Task);
    if (Status s = task.CreateDataSet(); !s) return fail(s.message());
    // One row is opened and every field is set before the single Post below.
    if (Status s = task.Append(); !s) return fail(s.message());
    for (const auto &[name, value] : std::as_const(o.fields)) {
        const TField field = task.FieldByName(name);
        if (!field.isValid()) return fail(QStringLiteral("Task has no field %1").arg(name));
        if (!field.setValue(value)) return fail(QStringLiteral("%1 cannot hold '%2'").arg(name, value));
    }
    const QDate taskDate = task.FieldByName(QStringLiteral("TaskDate")).AsDate();
    if (task.FieldByName(QStringLiteral("TaskDate")).IsNull())
        return fail(QStringLiteral("TaskDate is required"));
    // The rule is applied after the FIELD=VALUE pairs, so it overrides any CycUnit, CycType,
    // CycNums or CycNeed given directly.
    if (!o.rule.isEmpty()) {
        const std::optional<RecurrenceRule> rule = ruleFromWords(o.rule, taskDate);
        if (!rule) return fail(QStringLiteral("'%1' is not a rule; see --help").arg(o.rule));
        const QString description = recurrenceDescription(*rule, texts);
        task.FieldByName(QStringLiteral("CycUnit")).setValue(cycUnitText(rule->unit));
        task.FieldByName(QStringLiteral("CycType")).setValue(int(rule->type));
        task.FieldByName(QStringLiteral("CycNums")).setValue(description);
        task.FieldByName(QStringLiteral("CycNeed")).setValue(true);
        toolErr(QStringLiteral("CycNums=") + description + u'\n');
        // Only a warning: the longer description is still passed to setValue.
        if (gbkLength(description) > CycNumsBytes)
            toolErr(QStringLiteral(
                "tessarin-tool occurs: the description is longer than the field and is cut\n"));
    }
    // A TaskType below 1 becomes 1, the kind the task editor gives.
    if (const TField kind = task.FieldByName(QStringLiteral("TaskType")); kind.AsInteger() < 1) {
        if (Status s = kind.Assign(1); !s) return fail(s.message());
    }
    if (Status s = task.Post(); !s) return fail(s.message());

    // Read after Post, so the id is the one of the stored row that Tasking looks up.
    const int id = task.FieldByName(QStringLiteral("TaskID")).AsInteger();
    const int kind = task.FieldByName(QStringLiteral("TaskType")).AsInteger();
    // The candidate query runs over the same in-memory database, so the scratch row is the only
    // Task row it can find.
    TQuery candidates(mdb, QStringLiteral("TaskQry"), {QStringLiteral("Task")});
    // Inclusive window; a --from after --to prints nothing and still succeeds.
    for (QDate day = o.from; day <= o.to; day = day.addDays(1)) {
        // Reopened for each day, since the panel conditions depend on the day.
        if (Status s = openCandidates(candidates, kind, day); !s) return fail(s.message());
        // Tasking is only asked when the query offered the row, as the views do.
        if (!candidates.IsEmpty() && Tasking(task, id, day, texts))
            toolOut(day.toString(Qt::ISODate) + u'\n');
    }
    return 0;
}

} // namespace

static ToolCommand cmd("occurs",
                       "occurs FIELD=VALUE... --from DATE --to DATE [--rule WORDS] [--language NAME]   "
                       "(days a Task row occurs on; see occurs --help)",
                       run);
