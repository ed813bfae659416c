/*
 * Builds three in-memory tables, for address cards, tasks and notes, and fills them through
 * TDataSet's Append, field setters and Post. The fields of each row are worked out from its index
 * or from the arguments, so a report test can predict its printed text. Any failure while filling
 * stops the test run with qFatal. The PDF helpers run poppler's pdftotext and pdfinfo as child
 * processes. useLanguage switches the session language, and inOrder checks that strings appear one
 * after another.
 */
#include "ReportFixture.h"

#include "platform/LangFile.h"
#include "platform/Session.h"

#include <QProcess>
#include <QRegularExpression>

namespace tessarin::test
{

namespace
{

// Creates the table with the given fields; if creation fails, the run stops.
std::unique_ptr<TDataSet> table(MemoryDatabase &mdb, const QString &name, const FieldDefs &fields)
{
    auto ds = std::make_unique<TDataSet>(mdb, name);
    ds->FieldDefinitions = fields;
    if (!ds->CreateDataSet()) qFatal("cannot create the test table");
    return ds;
}

// Any field whose value cannot be set stops the run, with the field name in the message.
void set(TDataSet &ds, const char *name, const QVariant &value)
{
    if (!ds.FieldByName(QString::fromLatin1(name)).setValue(value)) qFatal("cannot set %s", name);
}

void post(TDataSet &ds)
{
    if (!ds.Post()) qFatal("cannot post");
}

} // namespace

ReportTables::ReportTables()
{
    addrBook =
        table(mdb, QStringLiteral("AddrBook"),
              {field(QStringLiteral("userid"), FieldKind::AutoInc), strField(QStringLiteral("name"), 20),
               strField(QStringLiteral("sex"), 2), strField(QStringLiteral("relate"), 60),
               strField(QStringLiteral("Mobil"), 20), strField(QStringLiteral("HomeTel"), 20),
               strField(QStringLiteral("Otel"), 20), strField(QStringLiteral("Email"), 50)});
    task = table(
        mdb, QStringLiteral("Task"),
        {field(QStringLiteral("TaskID"), FieldKind::AutoInc),
         field(QStringLiteral("TaskType"), FieldKind::Integer),
         field(QStringLiteral("TaskDate"), FieldKind::Date), strField(QStringLiteral("BegTime"), 18),
         strField(QStringLiteral("EndTime"), 18), field(QStringLiteral("priority"), FieldKind::Integer),
         strField(QStringLiteral("TaskDesc"), 1024), field(QStringLiteral("CycNeed"), FieldKind::Boolean),
         field(QStringLiteral("RngEndDate"), FieldKind::Date), strField(QStringLiteral("Status"), 16)});
    noteBook = table(
        mdb, QStringLiteral("NoteBook"),
        {field(QStringLiteral("Id"), FieldKind::AutoInc), field(QStringLiteral("Group"), FieldKind::Integer),
         field(QStringLiteral("workdate"), FieldKind::Date), strField(QStringLiteral("Title"), 100),
         field(QStringLiteral("body"), FieldKind::Memo)});
}

void ReportTables::addCards(int count, const QString &prefix)
{
    for (int i = 0; i < count; ++i) {
        if (!addrBook->Append()) qFatal("cannot append");
        set(*addrBook, "name", prefix + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
        set(*addrBook, "sex", i % 2 ? QStringLiteral("女") : QStringLiteral("男"));
        set(*addrBook, "relate", QStringLiteral("朋友"));
        set(*addrBook, "Mobil", QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        set(*addrBook, "HomeTel", QStringLiteral("010-6%1").arg(i, 7, 10, QLatin1Char('0')));
        set(*addrBook, "Email", QStringLiteral("user%1@example.com").arg(i));
        post(*addrBook);
    }
}

// Every task gets 09:00 to 10:30 and priority 2. RngEndDate and Status are left unset.
void ReportTables::addTask(int type, const QDate &date, const QString &desc, bool cyclic)
{
    if (!task->Append()) qFatal("cannot append");
    set(*task, "TaskType", type);
    set(*task, "TaskDate", date);
    set(*task, "BegTime", QStringLiteral("09:00"));
    set(*task, "EndTime", QStringLiteral("10:30"));
    set(*task, "priority", 2);
    set(*task, "TaskDesc", desc);
    set(*task, "CycNeed", cyclic);
    post(*task);
}

void ReportTables::addNote(int group, const QDate &date, const QString &title, const QString &body)
{
    if (!noteBook->Append()) qFatal("cannot append");
    set(*noteBook, "Group", group);
    set(*noteBook, "workdate", date);
    set(*noteBook, "Title", title);
    set(*noteBook, "body", body);
    post(*noteBook);
}

QString pdfText(const QString &path)
{
    QProcess p;
    // -layout keeps column positions, and "-" sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // A failed start, more than 60 seconds, or a nonzero exit all give an empty string.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
    // Reads the count from pdfinfo's "Pages:" line. Output without it gives -1.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

void useLanguage(const QString &name)
{
    session().LangName = name;
    // Closing the active file makes the next lookup load the file for the new name.
    CloseLangFile();
}

bool inOrder(const QString &text, const QStringList &needles)
{
    qsizetype from = 0;
    for (const QString &needle : needles) {
        // Each search starts where the previous match ended, so matches never overlap. In "abcabc"
        // with "bc" then "ab", bc is found at 1 and the search resumes at 3, where ab is found. An
        // empty list gives true.
        const qsizetype at = text.indexOf(needle, from);
        if (at < 0) return false;
        from = at + needle.size();
    }
    return true;
}

} // namespace tessarin::test
