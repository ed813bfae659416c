// Rendering the address list of 1,000 cards to PDF with the built-in layout: the pages
// printed per second, and the time of one whole report.
#include "platform/Session.h"
#include "report/LayoutFolder.h"
#include "report/Report.h"
#include "storage/DataSet.h"
#include "storage/MemoryDatabase.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace
{

using namespace tessarin;
using namespace tessarin::report;

constexpr int Cards = 1000;

// An in-memory address table holding Cards rows, with no file behind it.
struct AddressBook {
    MemoryDatabase mdb;
    // Declared after mdb, so the database exists when the data set is built on it.
    TDataSet ds{mdb, QStringLiteral("AddrBook")};
    AddressBook()
    {
        // The field list must be set before CreateDataSet creates the table from it.
        ds.FieldDefinitions = {field(QStringLiteral("userid"), FieldKind::AutoInc),
                               strField(QStringLiteral("name")),
                               strField(QStringLiteral("sex"), 2),
                               strField(QStringLiteral("relate"), 60),
                               strField(QStringLiteral("Mobil")),
                               strField(QStringLiteral("HomeTel")),
                               strField(QStringLiteral("Otel")),
                               strField(QStringLiteral("Email"), 50)};
        (void)ds.CreateDataSet(); // a fresh in-memory table
        for (int i = 0; i < Cards; ++i) {
            (void)ds.Append();
            // Values come from the card number. For i = 7, Mobil is "13910000007", HomeTel
            // "0571-80000007" and Otel "010-60000007".
            ds.FieldByName(QStringLiteral("name")).setValue(QStringLiteral("联系人%1").arg(i));
            // Even cards get the first value and odd cards the second.
            ds.FieldByName(QStringLiteral("sex"))
                .setValue(i % 2 ? QStringLiteral("女") : QStringLiteral("男"));
            ds.FieldByName(QStringLiteral("relate")).setValue(QStringLiteral("朋友"));
            ds.FieldByName(QStringLiteral("Mobil")).setValue(QStringLiteral("139%1").arg(10000000 + i));
            ds.FieldByName(QStringLiteral("HomeTel")).setValue(QStringLiteral("0571-%1").arg(80000000 + i));
            ds.FieldByName(QStringLiteral("Otel")).setValue(QStringLiteral("010-%1").arg(60000000 + i));
            ds.FieldByName(QStringLiteral("Email")).setValue(QStringLiteral("friend%1@example.com").arg(i));
            (void)ds.Post();
        }
    }
};

void BM_AddressCardsToPdf(benchmark::State &state)
{
    // Set before prepare, which runs only once, outside the timed loop.
    session().LangName = QStringLiteral("中文(中国)");
    AddressBook book;
    ReportRequest request;
    request.name = QStringLiteral("RptAddrBook");
    request.data = &book.ds;
    Report report;
    if (!report.prepare(request)) {
        state.SkipWithError("the built-in layout did not prepare");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cards.pdf"));
    int pages = 0;
    for (auto _ : state) {
        // Each iteration writes the whole report to the same path. A failure stops the benchmark
        // at once.
        if (!report.exportPdf(path, &pages)) {
            state.SkipWithError("the PDF could not be written");
            return;
        }
    }
    // The page count from the last export.
    state.counters["pages"] = pages;
    // The rate counter divides the total pages by the measured time. For example, 40 pages over 10
    // iterations taking 2 s gives 200 pages/s.
    state.counters["pages/s"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AddressCardsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Keeps a platform already chosen in the environment and otherwise uses offscreen. It must be
    // set before the application object is created.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("Rendering %d address cards to PDF: pages/s is the print rate (no figure is set for it)\n",
                Cards);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
