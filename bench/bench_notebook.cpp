// The notebook window over a diary of 5,000 notes of about 20 KB of RTF each (in note
// archives of 200 bodies): opening it and listing the whole group, and switching from note
// to note in the grid, which reads the body from its archive into the editor. Printed in
// milliseconds per switch beside the target of 16 ms.
#include "BenchSupport.h"
#include "notebook/MemberStore.h"
#include "notebook/NoteGroups.h"
#include "notebook/RichText.h"
#include "notebook/windows/NoteFrm.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/Keys.h"
#include "storage/TableModel.h"
#include "storage/ZipArchive.h"
#include "storage/datamod.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace tessarin;

namespace
{

// With 200 bodies to an archive, the 5,000 notes fill 25 archives. A note's archive is i /
// kBodiesPerArchive + 1, so i = 199 goes to archive 1 and i = 200 to archive 2.
constexpr int kNotes = 5000;
constexpr int kBodiesPerArchive = 200;
constexpr int kBodyBytes = 20 * 1024;
constexpr double kTargetMs = 16;

// Grows one rich-text document a numbered paragraph at a time, each paragraph a bold number and a
// plain sentence, until its saved form reaches kBodyBytes. The returned body is therefore at least
// 20 KB and overshoots by less than one paragraph. Every note gets this same body.
QByteArray buildBody()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat plain;
    plain.setFontPointSize(11);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    // The whole document is saved again on each round to measure it, so the size test always sees
    // the real saved length.
    for (int i = 0; SaveRichLines(doc).size() < kBodyBytes; ++i) {
        c.insertBlock();
        c.insertText(QStringLiteral("%1. ").arg(i), bold);
        c.insertText(QStringLiteral("今天和同事讨论了下个月的出差安排，顺便记下路上的开销。"
                                    "Notes on the trip, the costs and the people met."),
                     plain);
    }
    return SaveRichLines(doc);
}

// A signed-in user with kNotes notes in group 0 and their bodies in the note archives.
struct Diary {
    // Sets the program folder and the session's user paths before the data module is pointed at
    // them and registered with setDm. This places the user database file under the temporary
    // directory.
    Diary()
    {
        setAppPath(dir.path() + QStringLiteral("/"));
        QDir().mkpath(dir.path() + QStringLiteral("/dat"));
        // Resets the whole session first, so only the fields set below differ from a fresh one.
        session() = Session();
        session().CurUserName = QStringLiteral("bench");
        session().UserDataPath = dir.path() + QStringLiteral("/dat/");
        session().LangName = QStringLiteral("中文(中国)");
        dm.setProgramFolder(appPath());
        dm.UserDB.DatabaseFile = session().UserDataPath + QStringLiteral("bench");
        dm.UserDB.password = QStringLiteral("bench");
        setDm(&dm);
        bench::must(dm.NoteGrp.OpenTable());
        // Three groups are created, but every note goes into group 0.
        bench::must(addDefaultNoteGroups(
            dm.NoteGrp, {QStringLiteral("日记"), QStringLiteral("工作"), QStringLiteral("备忘")}));
        TGnTbl &notes = dm.NoteBook;
        bench::must(notes.OpenTable());
        const QByteArray body = buildBody();
        QList<QPair<QString, QByteArray>> members;
        const QDate first(2012, 1, 1);
        for (int i = 0; i < kNotes; ++i) {
            const int archive = i / kBodiesPerArchive + 1;
            bench::must(notes.Append());
            bench::must(notes.FieldByName(QStringLiteral("Group")).Assign(0));
            bench::must(notes.FieldByName(QStringLiteral("workdate")).Assign(first.addDays(i)));
            bench::must(
                notes.FieldByName(QStringLiteral("Title")).Assign(QStringLiteral("第%1天").arg(i + 1)));
            bench::must(
                notes.FieldByName(QStringLiteral("body")).Assign(MemberStore::noteBodyReference(archive)));
            bench::must(notes.Post());
            members.append(
                {MemberStore::noteMemberName(notes.FieldByName(QStringLiteral("Id")).AsLargeInt()), body});
            // Writes an archive once 200 members are collected. The i == kNotes - 1 test also
            // flushes a last, partly filled archive when kNotes is not a multiple of 200.
            if (members.size() == kBodiesPerArchive || i == kNotes - 1) {
                bench::must(
                    ZipArchive::writeMembers(MemberStore::archivePath(MemberStore::noteArchiveName(archive)),
                                             members, Keys::attachmentPassword()));
                members.clear();
            }
        }
        // Closes the database so both benchmarks start from the same closed state.
        bench::must(dm.CloseDb());
        bodyBytes = body.size();
    }
    // The destructor body runs before the members are destroyed, so the registration is cleared
    // while dm still exists.
    ~Diary() { setDm(nullptr); }

    // Declared first, so it is created before dm and removed after it.
    QTemporaryDir dir;
    Tdm dm;
    qint64 bodyBytes = 0;
};

// The diary is built once, on the first call, and both benchmarks share it. Its writing happens
// before any timed loop starts.
Diary &diary()
{
    static Diary d;
    return d;
}

// Selecting group 0 and the period unit All makes the grid list the whole group.
void openAll(TNoteFrm &form)
{
    form.NoteGroup->setCurrentRow(0);
    form.IOUnit->setCurrentIndex(int(NotePeriodUnit::All));
}

void BM_OpenNotebook(benchmark::State &state)
{
    Diary &d = diary();
    int listed = 0;
    // The inner braces put the form's construction, showing, listing and destruction all inside
    // the timed part.
    for (auto _ : state) {
        {
            TNoteFrm form;
            form.resize(1200, 800);
            form.show();
            openAll(form);
            QApplication::processEvents();
            listed = form.NoteGrid->model()->rowCount();
        }
        // Closing the database is left out of the timing, so each iteration measures opening it
        // again.
        state.PauseTiming();
        bench::must(d.dm.CloseDb());
        state.ResumeTiming();
    }
    state.counters["notes_listed"] = listed;
}

void BM_SwitchNote(benchmark::State &state)
{
    Diary &d = diary();
    TNoteFrm form;
    form.resize(1200, 800);
    form.show();
    openAll(form);
    QApplication::processEvents();
    const int rows = form.NoteGrid->model()->rowCount();
    int row = 0;
    for (auto _ : state) {
        // 997 is prime and shares no factor with 5,000, so over 5,000 rows the walk visits every
        // row before repeating. Each step also jumps well past one archive's 200 bodies.
        row = (row + 997) % rows; // notes of different archives, one after another
        form.NoteGrid->setCurrentIndex(form.NoteGrid->model()->index(row, 1));
        // Processing events inside the timed loop counts the work that the selection change sets
        // off.
        QApplication::processEvents();
    }
    // Only the last note shown is checked, after timing ends.
    if (form.NoteEdit->document()->isEmpty()) state.SkipWithError("the note's body was not shown");
    state.counters["body_KB"] = double(d.bodyBytes) / 1024;
    state.counters["target_ms"] = kTargetMs;
    form.close();
}

} // namespace

BENCHMARK(BM_OpenNotebook)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SwitchNote)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // Must be set before QApplication is created. A platform already chosen in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nNotebook of %d notes, bodies of about %.0f KB of RTF\n", kNotes,
                double(kBodyBytes) / 1024);
    // Each entry pairs the real time with the CPU time, printed in that order.
    for (const auto &[name, ms] : reporter.ms)
        std::printf("  %-22s %8.2f ms (CPU %.2f ms)%s\n", name.c_str(), ms.first, ms.second,
                    name == "BM_SwitchNote" ? "   target: under 16 ms per switch" : "");
    benchmark::Shutdown();
    return 0;
}
