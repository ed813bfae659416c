// Saving and loading a note body of 200 KB of RTF: the document written as RTF and stored
// as a member of a note archive (SaveToZip), and the member read back (LoadFromZip) and
// parsed into a document. Each is printed in milliseconds beside the target of 16 ms.
#include "BenchSupport.h"
#include "notebook/MemberStore.h"
#include "notebook/RichText.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace tessarin;

namespace
{

// 200 KB is 204,800 bytes of RTF.
constexpr int kBodyBytes = 200 * 1024;
constexpr double kTargetMs = 16;

// A note of mixed Chinese and English paragraphs with formatting, grown until its RTF holds
// kBodyBytes.
void buildNote(QTextDocument *doc)
{
    static const QString chinese =
        QStringLiteral("今天下午三点在会议室讨论年度计划，请各部门准备好材料并提前发送通知。");
    QTextCursor c(doc);
    QTextCharFormat plain;
    plain.setFontFamilies(QStringList{QStringLiteral("宋体")});
    plain.setFontPointSize(12);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red = plain;
    red.setForeground(Qt::red);
    // The whole document is written out again after each batch of 20 paragraphs to measure it, so
    // the body ends at most one batch past kBodyBytes; this growth is not timed.
    for (int i = 0; SaveRichLines(*doc).size() < kBodyBytes; ++i) {
        for (int j = 0; j < 20; ++j) {
            QTextBlockFormat block;
            // Paragraphs 0, 5, 10 and 15 of each batch are centred.
            block.setAlignment(j % 5 == 0 ? Qt::AlignHCenter : Qt::AlignLeft);
            c.insertBlock(block);
            // Paragraphs are numbered i·20+j, so batch 2, paragraph 3 reads 第43段.
            c.insertText(QStringLiteral("第%1段 ").arg(i * 20 + j), bold);
            c.insertText(chinese, plain);
            c.insertText(QStringLiteral(" Meeting notes, item %1 ").arg(j), red);
            c.insertText(chinese, plain);
        }
    }
}

// dir is built before the constructor body runs, so its path is valid when the body uses it.
struct Store {
    Store()
    {
        setAppPath(dir.path());
        session().CurUserName = QStringLiteral("bench");
        session().UserDataPath = dir.path() + QStringLiteral("/");
    }
    QTemporaryDir dir;
};

void BM_SaveNoteBody(benchmark::State &state)
{
    Store store;
    QTextDocument doc;
    buildNote(&doc);
    qint64 bytes = 0;
    for (auto _ : state) {
        // Each timed iteration covers both the RTF writing and the archive write.
        const QByteArray body = SaveRichLines(doc);
        bytes = body.size();
        if (!MemberStore::SaveToZip(MemberStore::noteArchiveName(1), MemberStore::noteMemberName(1), body))
            state.SkipWithError("SaveToZip failed");
    }
    // Both counters come from the last iteration.
    state.counters["body_KB"] = double(bytes) / 1024;
    state.counters["target_ms"] = kTargetMs;
}

void BM_LoadNoteBody(benchmark::State &state)
{
    Store store;
    {
        QTextDocument doc;
        buildNote(&doc);
        if (!MemberStore::SaveToZip(MemberStore::noteArchiveName(1), MemberStore::noteMemberName(1),
                                    SaveRichLines(doc)))
            state.SkipWithError("SaveToZip failed");
    }
    int blocks = 0;
    for (auto _ : state) {
        // Each iteration reads the member into a fresh buffer and parses it into a new document,
        // so one iteration's result never carries into the next.
        QByteArray body;
        if (!MemberStore::LoadFromZip(MemberStore::noteArchiveName(1), MemberStore::noteMemberName(1), &body))
            state.SkipWithError("LoadFromZip failed");
        QTextDocument doc;
        if (!LoadRichLines(&doc, body)) state.SkipWithError("the body does not read");
        blocks = doc.blockCount();
    }
    state.counters["blocks"] = blocks;
    state.counters["target_ms"] = kTargetMs;
}

} // namespace

// UseRealTime makes wall time decide the iteration count, while the reporter still keeps both real
// and CPU figures.
BENCHMARK(BM_SaveNoteBody)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadNoteBody)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // The offscreen platform is used unless one is already set, so the program needs no display,
    // and QTextDocument runs under a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Any argument that Google Benchmark does not recognise ends the program with 1 before
    // anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nNote body of 200 KB (target: at or below %.0f ms)\n", kTargetMs);
    // std::map orders the names, so BM_LoadNoteBody prints before BM_SaveNoteBody.
    for (const auto &[name, ms] : reporter.ms)
        std::printf("  %-26s %7.2f ms (CPU %.2f ms)\n", name.c_str(), ms.first, ms.second);
    benchmark::Shutdown();
    return 0;
}
