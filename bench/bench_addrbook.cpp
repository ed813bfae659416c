// The address book with 20,000 cards of the shipped layout: a keyword search and a pinyin
// initials search with the list refreshed (the rows a grid shows read again), and opening
// the address book window. Each prints milliseconds beside its target.
#include "AddrBookFixture.h"
#include "addressbook/AddrCsv.h"
#include "addressbook/AddrImport.h"
#include "addressbook/AddrSearch.h"
#include "addressbook/windows/AddrBook.h"
#include "platform/Gbk.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/TableModel.h"
#include "storage/datamod.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

using namespace tessarin;

namespace
{

// Processor milliseconds: the build machine is shared, and wall time there says more
// about the other jobs than about this code.
double cpuMs()
{
    return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

constexpr int kCards = 20000;
constexpr int kShownRows = 40; // about what a maximised list shows

struct Book {
    QTemporaryDir folder;
    std::unique_ptr<Tdm> d;

    bool setUp()
    {
        setAppPath(folder.path());
        session().LangName = QStringLiteral("中文(中国)");
        session().CurUserName = QStringLiteral("Tom");
        d = std::make_unique<Tdm>();
        d->setProgramFolder(folder.path() + u'/');
        setDm(d.get());
        if (!test::setUpAddrBook(*d, folder.path())) return false;
        const QString surnames = QStringLiteral("张王李赵刘陈杨黄吴周徐孙马朱胡林郭何高罗郑梁谢宋唐许邓冯韩曹"
                                                "曾彭萧蔡潘田董袁于余叶蒋杜苏魏程吕丁沈任姚卢傅钟姜崔谭");
        const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红");
        const QStringList relations = {QStringLiteral("同事"), QStringLiteral("朋友"), QStringLiteral("同学"),
                                       QStringLiteral("客户"), QString()};
        TDataSet &book = d->AddrBook;
        const QSignalBlocker quiet(&book);
        for (int i = 0; i < kCards; ++i) {
            const QString name = QString(surnames.at(i % surnames.size())) +
                                 given.at((i / 7) % given.size()) + given.at((i / 3) % given.size());
            if (!test::addCard(book, {{"name", name},
                                      {"relate", relations.at(i % relations.size())},
                                      {"grpname", QStringLiteral("组%1").arg(i % 9)},
                                      {"company", QStringLiteral("公司%1").arg(i % 500)},
                                      {"Mobil", QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'))},
                                      {"city", QStringLiteral("城市%1").arg(i % 300)}}))
                return false;
        }
        book.Refresh();
        return true;
    }
    ~Book() { setDm(nullptr); }
};

std::unique_ptr<Book> g_book;

Book &book()
{
    if (!g_book) {
        g_book = std::make_unique<Book>();
        (void)g_book->setUp(); // a failure shows in the row count each benchmark checks
    }
    return *g_book;
}

// Finds, filters and reads the rows the grid shows, as every keystroke does.
void search(benchmark::State &state, const QString &keyword)
{
    Book &b = book();
    if (b.d->AddrBook.RecordCount() != kCards) {
        state.SkipWithError("cannot build the address book");
        return;
    }
    TableModel model(&b.d->AddrBook);
    int found = 0;
    // As in the window, where a keystroke changes the shown names.
    ShowNamedCards(b.d->AddrBook, {QStringLiteral("-")});
    const double start = cpuMs();
    for (auto _ : state) {
        ShowNamedCards(b.d->AddrBook, FindCardNames(b.d->AddrBook, keyword));
        found = model.rowCount();
        for (int row = 0; row < std::min(found, kShownRows); ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                benchmark::DoNotOptimize(model.index(row, column).data());
    }
    ShowAllCards(b.d->AddrBook);
    state.counters["found"] = found;
    state.counters["cpu ms per search (target 30)"] = (cpuMs() - start) / double(state.iterations());
}

void BM_KeywordSearch(benchmark::State &state)
{
    search(state, QStringLiteral("公司1 "));
}
BENCHMARK(BM_KeywordSearch)->Unit(benchmark::kMillisecond);

void BM_InitialsSearch(benchmark::State &state)
{
    search(state, QStringLiteral("zw"));
}
BENCHMARK(BM_InitialsSearch)->Unit(benchmark::kMillisecond);

void BM_OpenWindow(benchmark::State &state)
{
    Book &b = book();
    if (b.d->AddrBook.RecordCount() != kCards) {
        state.SkipWithError("cannot build the address book");
        return;
    }
    const double start = cpuMs();
    for (auto _ : state) {
        TAddrBookFrm form;
        form.resize(1200, 800);
        form.show();
        QApplication::processEvents();
        form.close();
    }
    state.counters["cpu ms per opening (target 300)"] = (cpuMs() - start) / double(state.iterations());
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

// A 20,000-line GBK file in the export's form, imported into an empty book.
void BM_ImportLines(benchmark::State &state)
{
    QByteArray file =
        toGbk(QStringLiteral("姓名,昵称,性别,关系,组别,手机,住宅电话,工作单位,城市,住址,备注,\r\n"));
    for (int i = 0; i < kCards; ++i)
        file += toGbk(
            QStringLiteral(
                "联系人%1,小%1,男,同事,组%2,139%1,010-%1,公司%2,\"北京,海淀\",街道%1号,第一行<br>第二行,\r\n")
                .arg(i)
                .arg(i % 50));
    const CsvText text = SplitCsvText(file);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        Tdm d;
        if (!test::setUpAddrBook(d, folder.path())) {
            state.SkipWithError("cannot build the address book");
            return;
        }
        QString header;
        (void)DecodeCsvLine(text, 0, &header); // ASCII and GBK header: cannot fail
        const AddrColumns columns = ReadAddrColumns(d.UAddrFld);
        const QStringList targets = ImportTargets(BuildAddrMap(header, columns), columns);
        state.ResumeTiming();
        AddrImportResult result;
        if (Status s = ImportAddrLines(d.AddrBook, text, targets, &result); !s || result.added != kCards) {
            state.SkipWithError(qPrintable(s.message()));
            return;
        }
    }
    state.counters["lines/s (target 20000)"] =
        benchmark::Counter(double(kCards), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ImportLines)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_book.reset(); // while the application still exists
    return 0;
}
