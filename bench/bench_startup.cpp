// Start-up of the same user: a user without password whose archive holds 20,000 schedule
// items and 10,000 address cards signs in (splash, data module, weekday copies, address book,
// table migrations), then leaves without changing anything. Printed beside the targets:
// the start-up's wall and processor time against 1.5 times unzipping the whole archive
// (unzip -p), and the archive writes of the start-up and of the exit (targets: none).
#include "BenchSupport.h"
#include "app/StartUp.h"
#include "platform/Pinyin.h"
#include "platform/ProgramFolder.h"
#include "storage/Keys.h"
#include "storage/datamod.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tessarin;

namespace
{

const QString kUser = QStringLiteral("Tom");
constexpr int kTasks = 20000;
constexpr int kCards = 10000;

// Sums the processor time of every thread of this process, in milliseconds; for example, 2 s and
// 500,000,000 ns give 2500 ms.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Counts user plus system time only for child processes already waited for, so an unzip is counted
// once its waitForFinished returns. For example, 0.3 s user and 0.1 s system give 400 ms.
double childrenCpuMs()
{
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return (double(r.ru_utime.tv_sec) + double(r.ru_stime.tv_sec)) * 1e3 +
           (double(r.ru_utime.tv_usec) + double(r.ru_stime.tv_usec)) / 1e3;
}

// Counts archives written in the watched folders: every save renames a finished temporary
// file over its archive.
class ArchiveWrites
{
public:
    // The descriptor is non-blocking, so take() can drain the queue and return without waiting for
    // the next event. Each folder reports files renamed into it and files closed after writing.
    explicit ArchiveWrites(const QStringList &folders) : m_fd(inotify_init1(IN_NONBLOCK))
    {
        for (const QString &folder : folders)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~ArchiveWrites() { close(m_fd); }

    // Archive files renamed or written into the folders since the last call.
    int take()
    {
        // Each event whose name ends in ".gdb" counts once; events for other files are read and
        // passed over.
        int count = 0;
        alignas(inotify_event) char buffer[16384];
        ssize_t n;
        // read returns -1 once the queue is empty, which ends the loop. A full buffer is simply
        // read again.
        while ((n = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                if (event->len > 0 && QByteArray(event->name).endsWith(".gdb")) ++count;
                // Events vary in size: the fixed header plus the padded name length given in len.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int m_fd;
};

// The login hook answers false at once, and errors go to stderr, so a run never waits for input.
void quietHooks(StartUp &s)
{
    s.hooks.loginWindow = [](const QStringList &) { return false; };
    s.hooks.reportError = [](const QString &message) {
        std::fprintf(stderr, "start-up reported: %s\n", qPrintable(message));
    };
}

void set(TGnTbl &table, const QString &fieldName, const QVariant &value)
{
    // qFatal stops the whole benchmark process, so no later step runs on a half-built
    // installation.
    if (!table.FieldByName(fieldName).setValue(value)) qFatal("%s refuses its value", qPrintable(fieldName));
}

// The program folder, the user and the user's archive, made through the program itself.
struct Installation {
    QTemporaryDir folder;
    QString archive;
    QString password;

    Installation()
    {
        // Copies the staged program into the temporary folder; every later path comes from
        // appPath().
        if (!seedFolder(QStringLiteral(TESSARIN_STAGE_DIR), folder.path()))
            qFatal("cannot stage the program");
        setAppPath(folder.path());
        {
            // This data module lives only in this block, so its tables are closed before the first
            // StartUp opens the same files.
            Tdm m;
            m.setProgramFolder(appPath());
            bench::must(m.Users.OpenTable());
            bench::must(m.Users.Append());
            set(m.Users, QStringLiteral("UserName"), kUser);
            set(m.Users, QStringLiteral("IsDefault"), true);
            bench::must(m.Users.Post());
            bench::must(m.Users.CloseTable());
            // The user's archive with its password row, empty: the user signs in at once.
            QDir().mkpath(appPath() + QStringLiteral("dat"));
            m.UserDB.DatabaseFile = appPath() + QStringLiteral("dat/") + kUser;
            // The archive password is built from a prefix and the name's PinyinInitials. Start-up
            // is then expected to open the same archive under the same password.
            m.UserDB.password = Keys::userPrefix() + PinyinInitials(kUser);
            bench::must(m.User.OpenTable());
            bench::must(m.User.Append());
            set(m.User, QStringLiteral("UserName"), QStringLiteral("超级密码"));
            bench::must(m.User.Post());
            bench::must(m.User.CloseTable());
            archive = m.UserDB.archivePath();
            password = m.UserDB.password;
        }
        // An untimed start-up: the data module it opens receives the schedule and address rows,
        // and shutDown leaves them in the archive.
        StartUp first({});
        quietHooks(first);
        if (!first.start()) qFatal("the first start-up fails");
        fill(*first.dataModule());
        bench::must(first.shutDown());
    }

    static void fill(Tdm &m)
    {
        bench::must(m.Task.OpenTable());
        // Row i gets kind 1 + i % 4, a date i % 1500 days after the start and begin hour 8 + i %
        // 10. For example, i = 13 gives kind 2, the start date plus 13 days and "11:00".
        const QDate start(2023, 1, 1);
        for (int i = 0; i < kTasks; ++i) {
            bench::must(m.Task.Append());
            set(m.Task, QStringLiteral("TaskType"), 1 + i % 4);
            set(m.Task, QStringLiteral("TaskDate"), start.addDays(i % 1500));
            set(m.Task, QStringLiteral("BegTime"), QStringLiteral("%1:00").arg(8 + i % 10));
            set(m.Task, QStringLiteral("TaskDesc"),
                QStringLiteral("日程项目 %1 的说明，地点和参加的人").arg(i));
            bench::must(m.Task.Post());
        }
        bench::must(m.Task.SaveTable());
        TGnTbl &book = m.AddrBook;
        // Opened only if start-up has not opened it already.
        if (!book.Active()) bench::must(book.OpenTable());
        for (int i = 0; i < kCards; ++i) {
            bench::must(book.Append());
            for (const FieldDef &def : book.Fields()) {
                // Only stored text columns get a value. The result of setValue is ignored because
                // longer text is cut to the column's size.
                if (def.calculated || def.kind != FieldKind::String) continue;
                (void)book.FieldByName(def.name).setValue(
                    QStringLiteral("联系人%1的%2").arg(i).arg(def.name)); // cut to the field's size
            }
            bench::must(book.Post());
        }
        bench::must(book.SaveTable());
    }
};

Installation &installation()
{
    // Built once, on first use by whichever benchmark runs first. Both benchmarks then share the
    // same folder and archive, and the setup stays out of their timings.
    static Installation i;
    return i;
}

// Running totals over every iteration of every call. printFigures turns them into per-run
// averages.
struct Figures {
    double startWall = 0, startCpu = 0, unzipWall = 0, unzipCpu = 0;
    long startRuns = 0, unzipRuns = 0;
    int startWrites = 0, exitWrites = 0;
} g_figures;

void BM_StartUpSameUser(benchmark::State &state)
{
    Installation &inst = installation();
    // Both the program folder and its dat folder are watched, so a save into either one counts.
    ArchiveWrites writes({appPath(), appPath() + QStringLiteral("dat")});
    for (auto _ : state) {
        (void)writes.take();
        QElapsedTimer wall;
        wall.start();
        const double cpu = processCpuMs();
        StartUp s({});
        quietHooks(s);
        // The timing covers constructing StartUp and start(). shutDown is left out of the times
        // but still counted for archive writes.
        if (!s.start()) state.SkipWithError("start-up fails");
        g_figures.startCpu += processCpuMs() - cpu;
        g_figures.startWall += double(wall.nsecsElapsed()) / 1e6;
        ++g_figures.startRuns;
        g_figures.startWrites += writes.take();
        if (!s.shutDown()) state.SkipWithError("exit fails");
        g_figures.exitWrites += writes.take();
    }
    // The archive's size in megabytes, after the runs.
    state.counters["archive_MB"] = double(QFileInfo(inst.archive).size()) / 1e6;
}

void BM_UnzipArchive(benchmark::State &state)
{
    Installation &inst = installation();
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double cpu = childrenCpuMs();
        QProcess unzip;
        unzip.setStandardOutputFile(QProcess::nullDevice());
        // -p sends every member to standard output, which goes to the null device; -P gives the
        // archive's password.
        unzip.start(QStringLiteral("unzip"),
                    {QStringLiteral("-p"), QStringLiteral("-P"), inst.password, inst.archive});
        if (!unzip.waitForFinished(-1) || unzip.exitCode() != 0) state.SkipWithError("unzip fails");
        g_figures.unzipCpu += childrenCpuMs() - cpu;
        g_figures.unzipWall += double(wall.nsecsElapsed()) / 1e6;
        ++g_figures.unzipRuns;
    }
}

void printFigures()
{
    const Figures &f = g_figures;
    // Nothing is printed unless both benchmarks ran, for example when a filter picks only one of
    // them.
    if (f.startRuns == 0 || f.unzipRuns == 0) return;
    const auto per = [](double total, long runs) { return total / double(runs); };
    std::printf("\nStart-up of the same user, per run (target: at or below 1.5 x unzip of the archive)\n");
    std::printf("  wall: %8.1f ms   target %8.1f ms (unzip %6.1f ms)\n", per(f.startWall, f.startRuns),
                1.5 * per(f.unzipWall, f.unzipRuns), per(f.unzipWall, f.unzipRuns));
    std::printf("  CPU:  %8.1f ms   target %8.1f ms (unzip %6.1f ms)\n", per(f.startCpu, f.startRuns),
                1.5 * per(f.unzipCpu, f.unzipRuns), per(f.unzipCpu, f.unzipRuns));
    std::printf("Archive writes per run (target: 0): start-up %.1f, exit %.1f\n",
                double(f.startWrites) / double(f.startRuns), double(f.exitWrites) / double(f.startRuns));
}

} // namespace

// MeasureProcessCPUTime makes the library's own CPU column cover every thread, not only the
// benchmark thread.
BENCHMARK(BM_StartUpSameUser)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_UnzipArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // A value already set in the environment is kept. Otherwise the offscreen platform lets
    // QApplication and the splash run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printFigures();
    benchmark::Shutdown();
    return 0;
}
