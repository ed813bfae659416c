// The address book's layout rebuild after the options window: 10,000 cards of the 55 shipped
// columns carried into the user's changed definitions (save, scratch load, copy through the
// before-post event, swap). Prints cards per second.
#include "addressbook/AddrBookEvents.h"
#include "addressbook/AddrBookLayout.h"
#include "addressbook/AddrFieldDefs.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/datamod.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace tessarin;

namespace
{

constexpr int kCards = 10000;

// The shipped Chinese definitions, written into the user's copy.
bool loadDefinitions(TGnTbl &defs)
{
    // The first line names the columns, and each later line is split at every comma with no
    // quoting, so any line whose value count differs from the header's ends the load with false.
    QFile csv(QStringLiteral(TESSARIN_REFERENCE_DIR "/AddrFld.csv"));
    if (!csv.open(QIODevice::ReadOnly) || !defs.OpenTable()) return false;
    const QStringList header = QString::fromUtf8(csv.readLine()).trimmed().split(u',');
    while (!csv.atEnd()) {
        const QStringList values = QString::fromUtf8(csv.readLine()).trimmed().split(u',');
        if (values.size() != header.size() || !defs.Append()) return false;
        for (qsizetype i = 0; i < header.size(); ++i)
            defs.FieldByName(header[i]).setValue(values[i]);
        if (!defs.Post()) return false;
    }
    // A file that holds only its header posts nothing and so fails here as well.
    return defs.RecordCount() > 0;
}

// Every text column filled to its width, a birthday on every card.
bool fillCards(TGnTbl &book)
{
    for (int i = 0; i < kCards; ++i) {
        if (!book.Append()) return false;
        for (int f = 0; f < book.Fields().size(); ++f) {
            const FieldDef &def = book.Fields().at(f);
            if (def.kind == FieldKind::String)
                book.FieldAt(f).setValue(QStringLiteral("联系%1 %2").arg(i).arg(def.name).repeated(4));
        }
        // Card i is born 3·i days after 1950-01-01, so card 2 gets 1950-01-07 and the dates keep
        // rising with i.
        book.FieldByName(QStringLiteral("Birthday")).setValue(QDate(1950, 1, 1).addDays(i * 3));
        if (!book.Post()) return false;
    }
    return true;
}

// The folder is declared before d, so d is destroyed first, while the folder it points into still
// exists.
struct UserBook {
    QTemporaryDir folder;
    std::unique_ptr<Tdm> d;

    bool setUp()
    {
        setAppPath(folder.path());
        session().LangName = QStringLiteral("中文(中国)");
        session().CurUserName = QStringLiteral("Tom");
        d = std::make_unique<Tdm>();
        d->setProgramFolder(folder.path() + u'/');
        d->UserDB.DatabaseFile = folder.path() + QStringLiteral("/Tom");
        d->UserDB.password = QStringLiteral("bench");
        // The events go on before the layout is built and any card is posted.
        installAddrBookEvents(d->AddrBook);
        if (!loadDefinitions(d->UAddrFld)) return false;
        CreateAddrBookFldDef(*d);
        // Set-up succeeds only when the book opens with exactly 55 fields, the shipped column
        // count, so definitions of another shape skip the benchmark rather than time a different
        // layout.
        return d->AddrBook.OpenTable() && d->AddrBook.Fields().size() == 55 && fillCards(d->AddrBook);
    }
};

void BM_RebuildLayout(benchmark::State &state)
{
    // Building and filling the 10,000 cards happens before the loop and is not timed.
    UserBook user;
    if (!user.setUp()) {
        state.SkipWithError("cannot build the address book");
        return;
    }
    for (auto _ : state) {
        if (const Status s = RebuildAddrBookLayout(*user.d); !s) {
            state.SkipWithError(qPrintable(s.message()));
            return;
        }
    }
    // kIsIterationInvariantRate multiplies kCards by the iterations and divides by the time, so 3
    // rebuilds taking 2 s in all print 15,000 cards/s.
    state.counters["cards/s"] =
        benchmark::Counter(double(kCards), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RebuildLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // A core application is enough, since nothing here opens a window.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
