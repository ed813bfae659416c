// The CalDAV/CardDAV client and two-way sync against a real Radicale server on 127.0.0.1.
#include "MemoryDavStore.h"
#include "RadicaleServer.h"
#include "support/TestSupport.h"

#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/Settings.h"
#include "storage/datamod.h"
#include "sync/DavAccount.h"
#include "sync/DavClient.h"
#include "sync/DavDiscovery.h"
#include "sync/DavLocalStore.h"
#include "sync/DavSync.h"
#include "sync/DavSyncState.h"
#include "sync/DavXml.h"

#include <QTest>

using namespace tessarin;

// Skips a test where the radicale program is missing; starts a fresh server for it.
#define REQUIRE_RADICALE()                                                                                   \
    do {                                                                                                     \
        if (!test::RadicaleServer::installed())                                                              \
            QSKIP("radicale is not installed (scripts/deps.sh installs it)");                                \
    } while (false)
#define START_SERVER()                                                                                       \
    do {                                                                                                     \
        REQUIRE_RADICALE();                                                                                  \
        QVERIFY(startServer());                                                                              \
    } while (false)

using test::itemText;
using test::MemoryStore;

class TestDavSync : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StagedFolder> m_folder;
    std::unique_ptr<test::RadicaleServer> m_server;
    QTemporaryDir m_stateDir;

    std::unique_ptr<DavClient>
    client(const QString &password = QLatin1String(test::RadicaleServer::kPassword))
    {
        auto c = std::make_unique<DavClient>(m_server->root(), QLatin1String(test::RadicaleServer::kUser),
                                             [password] { return password; });
        c->setTimeout(10000);
        return c;
    }
    DavCollection collection(DavClient &c, bool book)
    {
        DavCollection col;
        [&] {
            QVERIFY_OK(ReadDavCollection(c, book ? m_server->addressBook() : m_server->calendar(), &col));
        }();
        return col;
    }
    QUrl itemUrl(bool book, const QString &name)
    {
        return (book ? m_server->addressBook() : m_server->calendar()).resolved(QUrl(name));
    }
    // The UIDs of every item on the server.
    QStringList serverUids(DavClient &c, bool book)
    {
        const DavCollection col = collection(c, book);
        dav::MultiStatus ms;
        QString error;
        const DavReply listing = c.propfind(col.url, 1, dav::etagQuery());
        if (!listing.ok() || !dav::parseMultiStatus(listing.body, &ms, &error))
            return {QStringLiteral("listing failed")};
        QStringList uids;
        for (const dav::Response &r : std::as_const(ms.responses))
            if (!r.isCollection) uids << DavPayloadUid(c.get(c.resolve(r.href)).body);
        uids.sort();
        return uids;
    }
    // Starts a fresh server for the test, or skips it where radicale is missing.
    bool startServer()
    {
        if (!test::RadicaleServer::installed()) return false;
        m_server = std::make_unique<test::RadicaleServer>();
        QFile::remove(statePath(true));
        QFile::remove(statePath(false));
        return m_server->start();
    }

    QString statePath(bool book) const
    {
        return m_stateDir.filePath(book ? QStringLiteral("book.json") : QStringLiteral("cal.json"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_folder = std::make_unique<test::StagedFolder>();
        OpenLangFile(QStringLiteral("English.ini"));
    }

    void cleanup() { m_server.reset(); }

    void urlCheck_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https anywhere") << "https://dav.example.com/" << true;
        QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:5232/" << true;
        QTest::newRow("http on ::1") << "http://[::1]:5232/" << true;
        QTest::newRow("http on localhost") << "http://localhost/" << true;
        QTest::newRow("http elsewhere") << "http://dav.example.com/" << false;
        QTest::newRow("http on a LAN address") << "http://192.168.1.2/" << false;
        QTest::newRow("other scheme") << "ftp://dav.example.com/" << false;
        QTest::newRow("no host") << "https:///x" << false;
    }
    void urlCheck()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        const Status s = DavClient::checkUrl(QUrl(url));
        QCOMPARE(s.ok(), allowed);
        if (!allowed) {
            QVERIFY(s.message().startsWith(QStringLiteral("Only secure addresses")));
            // Nothing is sent to a refused address.
            DavClient c(QUrl(url), QStringLiteral("u"), [] { return QStringLiteral("p"); });
            QCOMPARE(c.get(QUrl(url)).error, DavError::InsecureUrl);
        }
    }

    // What the client makes of answers: removed items, missing properties, and answers that
    // are not a multistatus at all.
    void multiStatus_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("summary"); // href status etag, per response; then the token
        const QByteArray head = R"(<?xml version="1.0"?><d:multistatus xmlns:d="DAV:">)";
        QTest::newRow("changed and removed items, token")
            << head +
                   R"(<d:response><d:href>/a/1.vcf</d:href><d:propstat><d:prop><d:getetag>"e1"</d:getetag>)"
                   R"(</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>)"
                   R"(<d:response><d:href>/a/2.vcf</d:href><d:status>HTTP/1.1 404 Not Found</d:status>)"
                   R"(</d:response><d:sync-token>http://x/sync/7</d:sync-token></d:multistatus>)"
            << true << R"(/a/1.vcf 200 "e1";/a/2.vcf 404 ;http://x/sync/7)";
        QTest::newRow("a property the server lacks")
            << head +
                   R"(<d:response><d:href>/a/</d:href><d:propstat><d:prop><d:displayname>Book</d:displayname>)"
                   R"(</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat><d:propstat><d:prop>)"
                   R"(<d:getetag/></d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>)"
                   R"(</d:response></d:multistatus>)"
            << true << "/a/ 200 ;";
        QTest::newRow("cut short") << head + "<d:response><d:href>/a/1" << false << "";
        QTest::newRow("not a multistatus") << QByteArray("<html><body>Login</body></html>") << false << "";
        QTest::newRow("empty") << QByteArray() << false << "";
    }
    void multiStatus()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        QFETCH(QString, summary);
        dav::MultiStatus ms;
        QString error;
        QCOMPARE(dav::parseMultiStatus(body, &ms, &error), readable);
        QCOMPARE(error.isEmpty(), readable);
        if (!readable) return;
        QStringList parts;
        for (const dav::Response &r : std::as_const(ms.responses))
            parts << QStringLiteral("%1 %2 %3").arg(r.href).arg(r.status).arg(r.etag);
        parts << ms.syncToken;
        QCOMPARE(parts.join(QLatin1Char(';')), summary);
    }

    // The account lives in the signed-in user's settings; a password typed into the address
    // is not kept with it.
    void accountSettings()
    {
        Tdm dm;
        dm.setProgramFolder(m_folder->path());
        installSettingsStore(&dm.sysdef, &dm.SysQry);
        session().CurUserName = QStringLiteral("张三");
        DavAccount account;
        account.server = QUrl(QStringLiteral("https://zhang:topsecret@dav.example.com/"));
        account.user = QStringLiteral("zhang");
        account.calendar = QUrl(QStringLiteral("https://dav.example.com/zhang/calendar/"));
        account.addressBook = QUrl(QStringLiteral("https://dav.example.com/zhang/contacts/"));
        account.intervalMinutes = 15;
        SaveDavAccount(account);
        QVERIFY_OK(lastSettingsStatus());

        const DavAccount back = LoadDavAccount();
        QCOMPARE(back.server, QUrl(QStringLiteral("https://dav.example.com/")));
        QCOMPARE(back.user, account.user);
        QCOMPARE(back.calendar, account.calendar);
        QCOMPARE(back.addressBook, account.addressBook);
        QCOMPARE(back.intervalMinutes, 15);
        QVERIFY(back.configured());
        QVERIFY(DavStatePath(back.calendar) != DavStatePath(back.addressBook));

        session().CurUserName = QStringLiteral("李四");
        QVERIFY(!LoadDavAccount().configured());
        installSettingsStore(nullptr, nullptr);
        session() = Session();
    }

    void discovery()
    {
        START_SERVER();
        auto c = client();
        DavDiscovered found;
        QVERIFY_OK(DiscoverDav(*c, &found));
        QCOMPARE(found.principal.path(), QStringLiteral("/alice/"));
        QCOMPARE(found.calendars.size(), 1);
        QCOMPARE(found.addressBooks.size(), 1);
        QCOMPARE(found.calendars.first().url, m_server->calendar());
        QCOMPARE(found.calendars.first().displayName, QStringLiteral("Calendar"));
        QVERIFY(found.calendars.first().components.contains(QStringLiteral("VTODO")));
        QCOMPARE(found.addressBooks.first().url, m_server->addressBook());
        QVERIFY(found.addressBooks.first().syncCollection);
    }

    void wrongPassword()
    {
        START_SERVER();
        auto c = client(QStringLiteral("wrong"));
        DavDiscovered found;
        const Status s = DiscoverDav(*c, &found);
        QVERIFY(!s.ok());
        // The well-known address leads to the root, which refuses the login.
        QCOMPARE(s.message(), GetLangStr(QStringLiteral("DavSync"), QStringLiteral("DavAuthFailed"))
                                  .arg(m_server->root().toString()));
        // A password in the address is not used: only the provider's counts.
        const QUrl typedUrl(QStringLiteral("http://alice:%1@127.0.0.1:%2/alice/calendar/")
                                .arg(QLatin1String(test::RadicaleServer::kPassword))
                                .arg(m_server->root().port()));
        DavClient typed(typedUrl, QStringLiteral("alice"), [] { return QString(); });
        QCOMPARE(typed.get(typedUrl).error, DavError::Authentication);
        // No password given at all fails the same way, asking the provider only once.
        int asked = 0;
        DavClient none(m_server->root(), QStringLiteral("alice"), [&asked] {
            ++asked;
            return QString();
        });
        QCOMPARE(none.get(m_server->calendar()).error, DavError::Authentication);
        QCOMPARE(none.get(m_server->addressBook()).error, DavError::Authentication);
        QCOMPARE(asked, 1);
    }

    // The account's two collections are synced in one go, each with its own state in the
    // user's data folder.
    void accountSync()
    {
        START_SERVER();
        QTemporaryDir userData;
        session().UserDataPath = userData.path() + QLatin1Char('/');
        DavAccount account;
        account.server = m_server->root();
        account.user = QLatin1String(test::RadicaleServer::kUser);
        account.addressBook = m_server->addressBook();
        account.calendar = m_server->calendar();
        MemoryStore cards(true), items(false);
        cards.add(itemText(true, "card", "卡"));
        items.add(itemText(false, "event", "约"));
        auto password = [] { return QLatin1String(test::RadicaleServer::kPassword); };
        DavSyncReport report;
        QVERIFY_OK(SyncDavAccount(account, password, &cards, &items, {}, &report));
        QCOMPARE(report.pushed, 2);
        QVERIFY(QFile::exists(DavStatePath(account.addressBook)));
        QVERIFY(QFile::exists(DavStatePath(account.calendar)));
        auto c = client();
        QCOMPARE(serverUids(*c, true), QStringList{"card"});
        QCOMPARE(serverUids(*c, false), QStringList{"event"});
        QVERIFY_OK(SyncDavAccount(account, password, &cards, &items, {}, &report));
        QCOMPARE(report.pushed + report.pulled, 0);
        session() = Session();
    }

    // A server whose certificate fails the system's check is not spoken to, and says why.
    void certificateRefused()
    {
        REQUIRE_RADICALE();
        test::RadicaleServer tlsServer(true);
        QVERIFY(tlsServer.start());
        DavClient c(tlsServer.root(), QStringLiteral("alice"), [] { return QStringLiteral("x"); });
        DavDiscovered found;
        const Status s = DiscoverDav(c, &found);
        QVERIFY(!s.ok());
        const QString expected =
            GetLangStr(QStringLiteral("DavSync"), QStringLiteral("DavCertFailed"))
                .arg(tlsServer.root().resolved(QUrl("/.well-known/caldav")).toString(), QString());
        QVERIFY2(s.message().startsWith(expected), qPrintable(s.message()));
        QCOMPARE(c.get(tlsServer.calendar()).error, DavError::Certificate);
    }

    void putGetDeleteWithEtags()
    {
        START_SERVER();
        auto c = client();
        const QUrl url = itemUrl(true, QStringLiteral("a.vcf"));
        const QByteArray type("text/vcard");
        const DavReply created = c->put(url, itemText(true, "a", "甲"), type, QString());
        QVERIFY2(created.ok(), qPrintable(created.message));
        QVERIFY(!created.etag.isEmpty());
        // A second "new" item at the same place is refused, not overwritten.
        QCOMPARE(c->put(url, itemText(true, "a", "乙"), type, QString()).error, DavError::Precondition);

        const DavReply changed = c->put(url, itemText(true, "a", "丙"), type, created.etag);
        QVERIFY2(changed.ok(), qPrintable(changed.message));
        const DavReply stale = c->put(url, itemText(true, "a", "丁"), type, created.etag);
        QCOMPARE(stale.error, DavError::Precondition);
        QCOMPARE(stale.status, 412);
        QVERIFY(!stale.message.isEmpty());

        const DavReply got = c->get(url);
        QVERIFY(got.ok());
        QVERIFY(QString::fromUtf8(got.body).contains(QStringLiteral("丙")));
        QCOMPARE(got.etag, changed.etag);

        QCOMPARE(c->remove(url, created.etag).error, DavError::Precondition);
        QVERIFY(c->remove(url, changed.etag).ok());
        QCOMPARE(c->get(url).status, 404);
        QCOMPARE(c->get(url).error, DavError::Refused);
    }

    void firstSyncBothWays_data()
    {
        QTest::addColumn<bool>("book");
        QTest::newRow("cards") << true;
        QTest::newRow("schedule items") << false;
    }
    void firstSyncBothWays()
    {
        START_SERVER();
        QFETCH(bool, book);
        auto c = client();
        const DavCollection col = collection(*c, book);
        MemoryStore store(book);
        for (int i = 1; i <= 3; ++i) {
            store.add(itemText(book, QStringLiteral("local-%1").arg(i), QStringLiteral("本地%1").arg(i)));
            QVERIFY(c->put(itemUrl(book, QStringLiteral("r%1").arg(i)),
                           itemText(book, QStringLiteral("remote-%1").arg(i), "远程"), "text/plain",
                           QString())
                        .ok());
        }
        DavSyncReport report;
        QVERIFY_OK(SyncDavCollection(*c, col, store, statePath(book), {}, &report));
        QCOMPARE(report.pulled, 3);
        QCOMPARE(report.pushed, 3);
        QCOMPARE(report.conflicts, 0);
        QCOMPARE(report.refused, QStringList());
        QCOMPARE(report.log.size(), 6);
        const QStringList all{"local-1", "local-2", "local-3", "remote-1", "remote-2", "remote-3"};
        QCOMPARE(store.uids(), all);
        QCOMPARE(serverUids(*c, book), all);

        // Nothing changed: nothing moves.
        QVERIFY_OK(SyncDavCollection(*c, col, store, statePath(book), {}, &report));
        QCOMPARE(report.pulled + report.pushed + report.deletedLocal + report.deletedRemote, 0);
    }

    // Edits and deletions made on one side arrive on the other, with and without the
    // sync-collection report.
    void editsAndDeletions_data()
    {
        QTest::addColumn<bool>("book");
        QTest::addColumn<bool>("syncReport");
        QTest::newRow("cards, sync-collection") << true << true;
        QTest::newRow("cards, ETags") << true << false;
        QTest::newRow("schedule items, sync-collection") << false << true;
        QTest::newRow("schedule items, ETags") << false << false;
    }
    void editsAndDeletions()
    {
        START_SERVER();
        QFETCH(bool, book);
        QFETCH(bool, syncReport);
        auto c = client();
        DavCollection col = collection(*c, book);
        col.syncCollection = syncReport;
        MemoryStore store(book);
        for (const char *uid : {"a", "b", "c", "d"})
            store.add(itemText(book, uid, "原"));
        DavSyncReport report;
        QVERIFY_OK(SyncDavCollection(*c, col, store, statePath(book), {}, &report));

        // Server side: edit a, delete b. Local side: edit c, delete d.
        const QUrl a = itemUrl(book, book ? "a.vcf" : "a.ics");
        QVERIFY(c->put(a, itemText(book, "a", "手机改"), "text/plain", c->get(a).etag).ok());
        const QUrl b = itemUrl(book, book ? "b.vcf" : "b.ics");
        QVERIFY(c->remove(b, QString()).ok());
        store.edit(store.idOf("c"), itemText(book, "c", "电脑改"));
        QVERIFY_OK(store.remove(store.idOf("d")));

        QVERIFY_OK(SyncDavCollection(*c, col, store, statePath(book), {}, &report));
        QCOMPARE(report.pulled, 1);
        QCOMPARE(report.pushed, 1);
        QCOMPARE(report.deletedLocal, 1);
        QCOMPARE(report.deletedRemote, 1);
        QCOMPARE(report.conflicts, 0);
        QCOMPARE(report.refused, QStringList());
        QCOMPARE(store.uids(), QStringList({"a", "c"}));
        QCOMPARE(serverUids(*c, book), QStringList({"a", "c"}));
        QVERIFY(QString::fromUtf8(store.payload(store.idOf("a"))).contains(QStringLiteral("手机改")));
        QVERIFY(QString::fromUtf8(c->get(itemUrl(book, book ? "c.vcf" : "c.ics")).body)
                    .contains(QStringLiteral("电脑改")));
    }

    // A record changed on both sides is put to the user once; the answer decides.
    void conflictAskedOnce_data()
    {
        QTest::addColumn<bool>("keepLocal");
        QTest::newRow("keep the local record") << true;
        QTest::newRow("take the server's") << false;
    }
    void conflictAskedOnce()
    {
        START_SERVER();
        QFETCH(bool, keepLocal);
        auto c = client();
        const DavCollection col = collection(*c, true);
        MemoryStore store(true);
        const QString id = store.add(itemText(true, "x", "原"));
        DavSyncReport report;
        QVERIFY_OK(SyncDavCollection(*c, col, store, statePath(true), {}, &report));
        const QUrl url = itemUrl(true, "x.vcf");
        QVERIFY(c->put(url, itemText(true, "x", "手机"), "text/vcard", c->get(url).etag).ok());
        store.edit(id, itemText(true, "x", "电脑"));

        QList<DavConflict> asked;
        DavSyncHooks hooks;
        hooks.keepLocal = [&](const DavConflict &conflict) {
            asked << conflict;
            return keepLocal;
        };
        QVERIFY_OK(SyncDavCollection(*c, col, store, statePath(true), hooks, &report));
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().current.contains(QStringLiteral("电脑")));
        QVERIFY(asked.first().incoming.contains(QStringLiteral("手机")));
        QCOMPARE(asked.first().label, QStringLiteral("Contacts"));
        const QString winner = keepLocal ? QStringLiteral("电脑") : QStringLiteral("手机");
        QVERIFY(QString::fromUtf8(store.payload(id)).contains(winner));
        QVERIFY(QString::fromUtf8(c->get(url).body).contains(winner));

        // Settled: the next sync asks nothing and moves nothing.
        QVERIFY_OK(SyncDavCollection(*c, col, store, statePath(true), hooks, &report));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(report.pulled + report.pushed, 0);
    }

    // The server's item changes after the listing, just before the local change is pushed:
    // the push is refused (412) and becomes a conflict; the phone's change is not overwritten.
    void stalePushBecomesConflict()
    {
        START_SERVER();
        auto c = client();
        const DavCollection col = collection(*c, true);
        MemoryStore store(true);
        const QString id = store.add(itemText(true, "x", "原"));
        DavSyncReport report;
        QVERIFY_OK(SyncDavCollection(*c, col, store, statePath(true), {}, &report));
        store.edit(id, itemText(true, "x", "电脑"));

        auto phone = client();
        const QUrl url = itemUrl(true, "x.vcf");
        DavSyncHooks hooks;
        hooks.progress = [&](int done, int) {
            if (done == 1)
                QVERIFY(
                    phone->put(url, itemText(true, "x", "手机"), "text/vcard", phone->get(url).etag).ok());
        };
        int asked = 0;
        hooks.keepLocal = [&](const DavConflict &) {
            ++asked;
            return false;
        };
        QVERIFY_OK(SyncDavCollection(*c, col, store, statePath(true), hooks, &report));
        QCOMPARE(asked, 1);
        QCOMPARE(report.conflicts, 1);
        QVERIFY(QString::fromUtf8(c->get(url).body).contains(QStringLiteral("手机")));
        QVERIFY(QString::fromUtf8(store.payload(id)).contains(QStringLiteral("手机")));
    }

    // Local edits and deletions go out several at once. The phone changes one edited and one
    // deleted item after the listing (412 for both), and one text is refused by the server:
    // the edit is put to the user once, the deleted item comes back, the refusal is reported,
    // and every other write is kept, so the next sync has nothing to do.
    void severalInFlight()
    {
        START_SERVER();
        auto c = client();
        const DavCollection col = collection(*c, true);
        MemoryStore store(true);
        QStringList uids;
        for (int i = 0; i < 12; ++i) {
            uids << QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
            store.add(itemText(true, uids.last(), "原"));
        }
        DavSyncReport report;
        QVERIFY_OK(SyncDavCollection(*c, col, store, statePath(true), {}, &report));
        for (const QString &uid : uids.mid(0, 10))
            store.edit(store.idOf(uid), itemText(true, uid, "电脑"));
        QVERIFY_OK(store.remove(store.idOf("p10")));
        QVERIFY_OK(store.remove(store.idOf("p11")));
        store.add("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:broken\r\nFN:cut short\r\n");

        auto phone = client();
        DavSyncHooks hooks;
        hooks.progress = [&](int done, int) {
            if (done != 1) return;
            for (const char *uid : {"p03", "p11"}) {
                const QUrl url = itemUrl(true, uid + QStringLiteral(".vcf"));
                QVERIFY(
                    phone->put(url, itemText(true, uid, "手机"), "text/vcard", phone->get(url).etag).ok());
            }
        };
        int asked = 0;
        hooks.keepLocal = [&](const DavConflict &conflict) {
            ++asked;
            return conflict.incoming.contains(QStringLiteral("手机"));
        };
        QVERIFY_OK(SyncDavCollection(*c, col, store, statePath(true), hooks, &report));
        QCOMPARE(asked, 1);
        QCOMPARE(report.conflicts, 1);
        QCOMPARE(report.pushed, 10);
        QCOMPARE(report.deletedRemote, 1);
        QCOMPARE(report.pulled, 1);
        QCOMPARE(report.refused.size(), 1);
        QVERIFY(report.refused.first().contains(QStringLiteral("broken.vcf")));
        uids.removeOne("p10");
        QCOMPARE(serverUids(*c, true), uids);
        QCOMPARE(store.uids(), QStringList{"broken"} + uids);
        for (const QString &uid : uids.mid(0, 10))
            QVERIFY2(
                QString::fromUtf8(c->get(itemUrl(true, uid + ".vcf")).body).contains(QStringLiteral("电脑")),
                qPrintable(uid));
        QVERIFY(QString::fromUtf8(store.payload(store.idOf("p11"))).contains(QStringLiteral("手机")));

        hooks.progress = {};
        QVERIFY_OK(SyncDavCollection(*c, col, store, statePath(true), hooks, &report));
        QCOMPARE(asked, 1);
        QCOMPARE(report.pulled + report.pushed + report.deletedRemote + report.deletedLocal, 0);
        QCOMPARE(report.refused.size(), 1);
    }

    // After a large upload the token kept covers the sync's own writes, unless someone else
    // wrote meanwhile: then the older token stays and the next sync finds that change. More
    // items than one multiget asks for arrive in several batches on the wire at once, and a
    // fresh installation takes every one of them, once.
    void largeUpload_data()
    {
        QTest::addColumn<bool>("phoneWrites");
        QTest::newRow("nobody else writes") << false;
        QTest::newRow("the phone adds an item meanwhile") << true;
    }
    void largeUpload()
    {
        START_SERVER();
        QFETCH(bool, phoneWrites);
        auto c = client();
        const DavCollection col = collection(*c, false);
        MemoryStore desktop(false), fresh(false);
        for (int i = 0; i < 130; ++i)
            desktop.add(itemText(false, QStringLiteral("e%1").arg(i, 3, 10, QLatin1Char('0')), "约"));
        auto phone = client();
        DavSyncHooks hooks;
        hooks.progress = [&](int done, int total) {
            if (phoneWrites && done == total)
                QVERIFY(phone
                            ->put(itemUrl(false, "phone.ics"), itemText(false, "phone", "手机"),
                                  "text/calendar", QString())
                            .ok());
        };
        DavSyncReport report;
        QVERIFY_OK(SyncDavCollection(*c, col, desktop, statePath(false), hooks, &report));
        QCOMPARE(report.pushed, 130);
        DavSyncState kept;
        QVERIFY_OK(kept.load(statePath(false)));
        dav::MultiStatus now;
        QString error;
        QVERIFY(dav::parseMultiStatus(c->report(col.url, 0, dav::syncCollectionQuery(QString())).body, &now,
                                      &error));
        QCOMPARE(kept.token == now.syncToken, !phoneWrites);

        QTemporaryDir freshState;
        QVERIFY_OK(SyncDavCollection(*c, col, fresh, freshState.filePath("cal.json"), {}, &report));
        QCOMPARE(report.pulled, phoneWrites ? 131 : 130);
        QVERIFY_OK(SyncDavCollection(*c, col, desktop, statePath(false), {}, &report));
        QCOMPARE(report.pulled, phoneWrites ? 1 : 0);
        QCOMPARE(fresh.uids(), desktop.uids());
    }

    // The server dies part-way through a first sync, with pushes on the wire, and comes back:
    // the next sync finishes the work with nothing lost or created twice, and asks nothing.
    void serverStoppedMidSync()
    {
        START_SERVER();
        auto c = client();
        const DavCollection col = collection(*c, true);
        MemoryStore store(true);
        QStringList all;
        for (int i = 0; i < 20; ++i) {
            const QString local = QStringLiteral("local-%1").arg(i, 2, 10, QLatin1Char('0'));
            store.add(itemText(true, local, "本地"));
            all << local;
        }
        for (int i = 0; i < 12; ++i) {
            const QString remote = QStringLiteral("remote-%1").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY(c->put(itemUrl(true, remote + ".vcf"), itemText(true, remote, "远程"), "text/vcard",
                           QString())
                        .ok());
            all << remote;
        }
        all.sort();
        DavSyncHooks hooks;
        // 12 pulls, then pushes: the 10th push is made once a few have been answered, with
        // others still on the wire.
        hooks.progress = [&](int done, int) {
            if (done == 22) m_server->stop();
        };
        int asked = 0;
        hooks.keepLocal = [&](const DavConflict &) {
            ++asked;
            return true;
        };
        DavSyncReport report;
        const Status cut = SyncDavCollection(*c, col, store, statePath(true), hooks, &report);
        QVERIFY(!cut.ok());
        QVERIFY(cut.message().startsWith(QStringLiteral("The server")));
        QCOMPARE(report.pulled, 12);
        QVERIFY(report.pushed > 0 && report.pushed < 20);

        QVERIFY(m_server->start());
        hooks.progress = {};
        QVERIFY_OK(SyncDavCollection(*c, col, store, statePath(true), hooks, &report));
        QCOMPARE(asked, 0);
        QCOMPARE(store.uids(), all);
        QCOMPARE(serverUids(*c, true), all);
        QVERIFY_OK(SyncDavCollection(*c, col, store, statePath(true), hooks, &report));
        QCOMPARE(report.pulled + report.pushed, 0);
    }
};

QTEST_GUILESS_MAIN(TestDavSync)
#include "test_davsync.moc"
