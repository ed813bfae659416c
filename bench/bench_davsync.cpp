// CalDAV/CardDAV sync with a local Radicale server: the first sync of 2,000 cards and 2,000
// schedule items (sent from this computer, then taken into an empty installation), and an
// incremental sync after one change on the server. Printed beside the targets: first sync
// 10 s, incremental sync 0.5 s, with the CPU time this program spent (the rest is the server's
// and the wire's).
#include "BenchSupport.h"
#include "sync/MemoryDavStore.h"
#include "sync/RadicaleServer.h"

#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "sync/DavClient.h"
#include "sync/DavDiscovery.h"
#include "sync/DavSync.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <ctime>

using namespace tessarin;

namespace
{

struct Side {
    test::MemoryStore cards{true};
    test::MemoryStore items{false};
};

struct Took {
    double seconds = 0;
    double cpu = 0; // of this program alone
};

// Syncs both collections, which must move `moved` items between them.
Took syncBoth(DavClient &client, const DavCollection &book, const DavCollection &calendar, Side &side,
              const QString &stateDir, int moved)
{
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpu = std::clock();
    DavSyncReport cards, items;
    bench::must(SyncDavCollection(client, book, side.cards, stateDir + "/book.json", {}, &cards));
    bench::must(SyncDavCollection(client, calendar, side.items, stateDir + "/cal.json", {}, &items));
    const Took took{timer.nsecsElapsed() / 1e9, double(std::clock() - cpu) / CLOCKS_PER_SEC};
    const int done = cards.pushed + cards.pulled + items.pushed + items.pulled;
    if (done != moved || !cards.refused.isEmpty() || !items.refused.isEmpty())
        bench::must(Status::error(QStringLiteral("%1 items moved, %2 expected").arg(done).arg(moved)));
    return took;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A smaller count (argument 1) shows how the server's time grows with the collection.
    const int kItems = argc > 1 ? std::atoi(argv[1]) : 2000;
    setAppPath(QStringLiteral(TESSARIN_STAGE_DIR "/"));
    OpenLangFile(QStringLiteral("English.ini"));
    if (!test::RadicaleServer::installed()) {
        std::printf("radicale is not installed (scripts/deps.sh installs it); nothing measured\n");
        return 0;
    }
    test::RadicaleServer server;
    if (!server.start()) {
        std::fprintf(stderr, "radicale did not start\n");
        return 1;
    }
    DavClient client(server.root(), QLatin1String(test::RadicaleServer::kUser),
                     [] { return QLatin1String(test::RadicaleServer::kPassword); });
    DavCollection book, calendar;
    bench::must(ReadDavCollection(client, server.addressBook(), &book));
    bench::must(ReadDavCollection(client, server.calendar(), &calendar));

    Side desktop;
    for (int i = 0; i < kItems; ++i) {
        desktop.cards.add(
            test::itemText(true, QStringLiteral("card-%1").arg(i), QStringLiteral("联系人%1").arg(i)));
        desktop.items.add(
            test::itemText(false, QStringLiteral("item-%1").arg(i), QStringLiteral("约会%1").arg(i)));
    }
    QTemporaryDir desktopState, freshState;
    const Took firstUp = syncBoth(client, book, calendar, desktop, desktopState.path(), 2 * kItems);
    Side fresh;
    const Took firstDown = syncBoth(client, book, calendar, fresh, freshState.path(), 2 * kItems);

    const QUrl changed = server.addressBook().resolved(QUrl(QStringLiteral("card-7.vcf")));
    if (!client.put(changed, test::itemText(true, "card-7", "改"), "text/vcard", client.get(changed).etag)
             .ok()) {
        std::fprintf(stderr, "the change on the server failed\n");
        return 1;
    }
    const Took incremental = syncBoth(client, book, calendar, desktop, desktopState.path(), 1);

    std::printf(
        "First sync of %d cards and %d schedule items, sent:  %6.2f s   target 10 s    (CPU here %.2f s)\n",
        kItems, kItems, firstUp.seconds, firstUp.cpu);
    std::printf(
        "First sync of %d cards and %d schedule items, taken: %6.2f s   target 10 s    (CPU here %.2f s)\n",
        kItems, kItems, firstDown.seconds, firstDown.cpu);
    std::printf(
        "Incremental sync after one change on the server:     %6.3f s   target 0.5 s   (CPU here %.3f s)\n",
        incremental.seconds, incremental.cpu);
    return 0;
}
