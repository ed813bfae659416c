// The local stores of cards and schedule items over a user's real tables, synced with a
// real Radicale server: a first sync both ways, an edit and a deletion on each side, lunar
// rules taken back into an empty installation as they left, another program's edit that
// keeps the columns it knows nothing of, a record being edited in a window, and text that
// cannot be read.
#include "RadicaleServer.h"
#include "addressbook/AddrBookFixture.h"
#include "support/TestSupport.h"

#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "scheduler/RecurrenceDescription.h"
#include "scheduler/TaskICal.h"
#include "storage/FieldValue.h"
#include "storage/datamod.h"
#include "sync/DavCardStore.h"
#include "sync/DavClient.h"
#include "sync/DavDiscovery.h"
#include "sync/DavLog.h"
#include "sync/DavSync.h"
#include "sync/DavTaskStore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace tessarin;
using namespace Qt::StringLiterals;

namespace
{

// One installation of the program: a user's data folder with an open address book and
// schedule, and the stores over them.
struct Installation {
    QTemporaryDir folder;
    Tdm dm;
    ICalTexts texts = ICalTexts::fromLanguage();
    std::unique_ptr<DavLocalStore> cards;
    std::unique_ptr<DavLocalStore> items;

    bool open()
    {
        use();
        if (!test::setUpAddrBook(dm, folder.path()) || !dm.Task.OpenTable()) return false;
        cards = MakeDavCardStore(dm.AddrBook);
        items = MakeDavTaskStore(dm.Task, texts);
        return cards && items;
    }
    // The process-wide session names the user's data folder the stores keep their UIDs in.
    void use() { session().UserDataPath = folder.path() + u'/'; }
    TGnTbl &table(bool book) { return book ? dm.AddrBook : dm.Task; }
    DavLocalStore &store(bool book) { return book ? *cards : *items; }
    QString statePath(bool book) const
    {
        return folder.filePath(book ? QStringLiteral("book.json") : QStringLiteral("cal.json"));
    }
};

QString titleField(bool book)
{
    return book ? QStringLiteral("name") : QStringLiteral("TaskDesc");
}

QString keyField(bool book)
{
    return book ? QStringLiteral("userid") : QStringLiteral("TaskID");
}

// Every stored column of the current row but those each installation works out anew.
QMap<QString, QString> rowTexts(TDataSet &table)
{
    static const QStringList own = {u"userid"_s, u"workdate"_s, u"age"_s, u"taskid"_s, u"nextrmdtime"_s};
    QMap<QString, QString> texts;
    for (int f = 0; f < table.Fields().size(); ++f) {
        const QString name = table.Fields().at(f).name.toLower();
        if (!table.Fields().at(f).calculated && !own.contains(name))
            texts[name] = fieldValueText(table.FieldAt(f).Value());
    }
    return texts;
}

// The titles of every record, sorted.
QStringList titles(TDataSet &table, bool book)
{
    QStringList list;
    for (table.First(); !table.Eof(); table.Next())
        list << table.FieldByName(titleField(book)).AsString();
    list.sort();
    return list;
}

// Text another program writes back: one line changed, and the program's own properties
// gone unless `keepsOwn` (as programs do that keep what they do not know).
QByteArray foreignEdit(QByteArray text, const QByteArray &from, const QByteArray &to, bool keepsOwn = false)
{
    text.replace("\r\n ", "");
    QByteArrayList kept;
    for (const QByteArray &line : text.split('\n'))
        if (keepsOwn || !line.startsWith("X-TESSARIN-")) kept << line;
    return kept.join('\n').replace(from, to);
}

} // namespace

class TestDavStores : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StagedFolder> m_staged;
    std::unique_ptr<test::RadicaleServer> m_server;
    std::unique_ptr<DavClient> m_client;

    bool startServer()
    {
        m_server = std::make_unique<test::RadicaleServer>();
        if (!m_server->start()) return false;
        m_client = std::make_unique<DavClient>(m_server->root(), QLatin1String(test::RadicaleServer::kUser),
                                               [] { return QLatin1String(test::RadicaleServer::kPassword); });
        m_client->setTimeout(10000);
        return true;
    }
    QUrl collectionUrl(bool book) const { return book ? m_server->addressBook() : m_server->calendar(); }

    Status sync(Installation &in, bool book, DavSyncReport *report)
    {
        in.use();
        DavCollection col;
        if (Status s = ReadDavCollection(*m_client, collectionUrl(book), &col); !s) return s;
        return SyncDavCollection(*m_client, col, in.store(book), in.statePath(book), {}, report);
    }
    // The server's copy of a record, by the UID the store gave it.
    QUrl serverItem(Installation &in, bool book, const QString &title)
    {
        TGnTbl &t = in.table(book);
        if (!t.Locate(titleField(book), title)) return {};
        const QString id = t.FieldByName(keyField(book)).AsString();
        for (const DavLocalItem &item : in.store(book).items())
            if (item.id == id)
                return collectionUrl(book).resolved(QUrl(item.uid + (book ? u".vcf"_s : u".ics"_s)));
        return {};
    }

    void addCard(TDataSet &book, const QString &name, const QString &mobile)
    {
        QVERIFY(test::addCard(book, {{"name", name},
                                     {"Mobil", mobile},
                                     {"Email", name + QStringLiteral("@example.cn")},
                                     {"grpname", QStringLiteral("同学")},
                                     {"relate", QStringLiteral("朋友")},
                                     {"oicq", QStringLiteral("10001")},
                                     {"Birthday", QStringLiteral("1990-10-03")},
                                     {"daytype", QStringLiteral("农历")}}));
    }
    void addItem(Installation &in, const QString &desc, const QString &words, const QDate &anchor)
    {
        TGnTbl &task = in.dm.Task;
        QVERIFY_OK(task.Append());
        const auto set = [&](const char *field, const QVariant &value) {
            QVERIFY_OK(task.FieldByName(QLatin1String(field)).Assign(value));
        };
        set("TaskType", int(Appointment));
        set("TaskDate", anchor);
        set("BegTime", QStringLiteral("09:00"));
        set("EndTime", QStringLiteral("10:00"));
        set("TaskDesc", desc);
        set("Spot", QStringLiteral("会议室"));
        set("TaskColor", 255);
        if (!words.isEmpty()) {
            const RecurrenceRule rule = *ruleFromWords(words, anchor);
            set("CycNeed", true);
            set("CycUnit", cycUnitText(rule.unit));
            set("CycType", int(rule.type));
            set("CycNums", recurrenceDescription(rule, in.texts.recurrence));
        }
        QVERIFY_OK(task.Post());
    }
    // Three records of the kind: the first has a lunar rule (a lunar birthday).
    void addThree(Installation &in, bool book, const QString &prefix)
    {
        for (int i = 1; i <= 3; ++i) {
            const QString title = prefix + QString::number(i);
            if (book)
                addCard(in.dm.AddrBook, title, QStringLiteral("1390000000%1").arg(i));
            else
                addItem(in, title, i == 1 ? QStringLiteral("years 1 lunar") : QString(), QDate(2026, 2, i));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_staged = std::make_unique<test::StagedFolder>();
        OpenLangFile(QStringLiteral("中文(中国).ini"));
    }
    void init()
    {
        session() = Session();
        session().CurUserName = QStringLiteral("Tom");
        Clock::set(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    }
    void cleanup()
    {
        m_client.reset();
        m_server.reset();
        Clock::reset();
    }

    void bothWays_data()
    {
        QTest::addColumn<bool>("book");
        QTest::newRow("cards") << true;
        QTest::newRow("schedule items") << false;
    }
    // Two installations share one collection: what one makes, edits or deletes reaches the
    // other, each record equal to what left, lunar rules included.
    void bothWays()
    {
        if (!test::RadicaleServer::installed())
            QSKIP("radicale is not installed (scripts/deps.sh installs it)");
        QVERIFY(startServer());
        QFETCH(bool, book);
        Installation here, there;
        QVERIFY(here.open());
        QVERIFY(there.open());
        addThree(here, book, QStringLiteral("本机"));
        addThree(there, book, QStringLiteral("远方"));
        DavSyncReport report;
        QVERIFY_OK(sync(here, book, &report));
        QCOMPARE(report.pushed, 3);
        QVERIFY_OK(sync(there, book, &report));
        QCOMPARE(report.pulled, 3);
        QCOMPARE(report.pushed, 3);
        QCOMPARE(report.refused, QStringList());
        QVERIFY_OK(sync(here, book, &report));
        QCOMPARE(report.pulled, 3);
        const QStringList all{"本机1", "本机2", "本机3", "远方1", "远方2", "远方3"};
        QCOMPARE(titles(here.table(book), book), all);
        QCOMPARE(titles(there.table(book), book), all);
        // Every record came across whole.
        for (const QString &title : all) {
            QVERIFY(here.table(book).Locate(titleField(book), title));
            QVERIFY(there.table(book).Locate(titleField(book), title));
            QCOMPARE(rowTexts(there.table(book)), rowTexts(here.table(book)));
        }
        // Nothing changed: nothing moves, on either side.
        for (Installation *in : {&here, &there}) {
            QVERIFY_OK(sync(*in, book, &report));
            QCOMPARE(report.pulled + report.pushed + report.deletedLocal + report.deletedRemote, 0);
        }

        // An edit and a deletion on each side.
        TGnTbl &mine = here.table(book);
        TGnTbl &theirs = there.table(book);
        QVERIFY(mine.Locate(titleField(book), QStringLiteral("本机2")));
        QVERIFY_OK(mine.Edit());
        QVERIFY_OK(mine.FieldByName(titleField(book)).Assign(QStringLiteral("本机2改")));
        QVERIFY_OK(mine.Post());
        QVERIFY(mine.Locate(titleField(book), QStringLiteral("本机3")));
        QVERIFY_OK(mine.Delete());
        QVERIFY(theirs.Locate(titleField(book), QStringLiteral("远方2")));
        QVERIFY_OK(theirs.Edit());
        QVERIFY_OK(theirs.FieldByName(titleField(book)).Assign(QStringLiteral("远方2改")));
        QVERIFY_OK(theirs.Post());
        QVERIFY(theirs.Locate(titleField(book), QStringLiteral("远方3")));
        QVERIFY_OK(theirs.Delete());
        QVERIFY_OK(sync(here, book, &report));
        QVERIFY_OK(sync(there, book, &report));
        QCOMPARE(report.pulled, 1);
        QCOMPARE(report.deletedLocal, 1);
        QVERIFY_OK(sync(here, book, &report));
        QCOMPARE(report.pulled, 1);
        QCOMPARE(report.deletedLocal, 1);
        const QStringList left{"本机1", "本机2改", "远方1", "远方2改"};
        QCOMPARE(titles(mine, book), left);
        QCOMPARE(titles(theirs, book), left);

        // Saved as the windows save: a fresh start reads the same records.
        there.use();
        Tdm again;
        QVERIFY(test::setUpAddrBook(again, there.folder.path()));
        QVERIFY_OK(again.Task.OpenTable());
        QCOMPARE(titles(book ? again.AddrBook : again.Task, book), left);
        QVERIFY(mine.Locate(titleField(book), QStringLiteral("本机1")));
        QVERIFY((book ? again.AddrBook : again.Task).Locate(titleField(book), QStringLiteral("本机1")));
        QCOMPARE(rowTexts(book ? again.AddrBook : again.Task), rowTexts(mine));
    }

    void anotherProgramsEdit_data()
    {
        QTest::addColumn<bool>("book");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("keepsOwn");
        const QStringList cardColumns{"grpname", "relate", "oicq", "daytype", "Birthday"};
        const QStringList itemFields{"Spot", "TaskColor", "CycUnit", "CycNums", "CycType", "TaskDate"};
        for (const bool keepsOwn : {false, true}) {
            const char *tail = keepsOwn ? ", X- properties kept" : "";
            QTest::addRow("a card's number%s", tail)
                << true << QByteArray("13900000001") << QByteArray("13811112222") << "Mobil"
                << "13811112222" << cardColumns << keepsOwn;
            QTest::addRow("a lunar item's title%s", tail)
                << false << QByteArray("SUMMARY:本机1") << QByteArray("SUMMARY:手机改") << "TaskDesc"
                << "手机改" << itemFields << keepsOwn;
        }
    }
    // A phone writes back what it knows (and maybe the X- properties it does not): the
    // change arrives, the columns it has no property for (and the lunar rule its dates
    // still follow) stay.
    void anotherProgramsEdit()
    {
        if (!test::RadicaleServer::installed())
            QSKIP("radicale is not installed (scripts/deps.sh installs it)");
        QVERIFY(startServer());
        QFETCH(bool, book);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, field);
        QFETCH(QString, changed);
        QFETCH(QStringList, kept);
        QFETCH(bool, keepsOwn);
        Installation here;
        QVERIFY(here.open());
        addThree(here, book, QStringLiteral("本机"));
        DavSyncReport report;
        QVERIFY_OK(sync(here, book, &report));
        TGnTbl &t = here.table(book);
        QVERIFY(t.Locate(titleField(book), QStringLiteral("本机1")));
        const QMap<QString, QString> before = rowTexts(t);
        const QVariant key = t.FieldByName(keyField(book)).Value();

        const QUrl url = serverItem(here, book, QStringLiteral("本机1"));
        const DavReply got = m_client->get(url);
        QVERIFY(got.ok());
        const QByteArray edited = foreignEdit(got.body, from, to, keepsOwn);
        QVERIFY(edited != got.body);
        QVERIFY(m_client->put(url, edited, "text/plain", got.etag).ok());
        // The window shows another record alone: the record hidden from it is taken all the
        // same, and the window's view stays as it was.
        session().GroupFilter = QStringLiteral("*"); // every group of the book's own filter
        t.setFilter(titleField(book) + QStringLiteral(" = '本机3'"));
        t.setFiltered(true);
        QCOMPARE(t.RecordCount(), 1);
        QVERIFY_OK(sync(here, book, &report));
        QCOMPARE(report.pulled, 1);
        QCOMPARE(report.refused, QStringList());
        QVERIFY(t.Filtered());
        QCOMPARE(t.RecordCount(), 1);
        QCOMPARE(t.FieldByName(titleField(book)).AsString(), QStringLiteral("本机3"));
        t.setFiltered(false);

        QVERIFY(t.Locate(keyField(book), key));
        QCOMPARE(t.FieldByName(field).AsString(), changed);
        const QMap<QString, QString> after = rowTexts(t);
        for (const QString &column : kept)
            QCOMPARE(after.value(column.toLower()), before.value(column.toLower()));
    }

    void recordBeingEdited_data()
    {
        QTest::addColumn<bool>("book");
        QTest::newRow("cards") << true;
        QTest::newRow("schedule items") << false;
    }
    // A sync while a window edits a record neither posts nor drops that edit; the server's
    // change waits for the next sync.
    void recordBeingEdited()
    {
        if (!test::RadicaleServer::installed())
            QSKIP("radicale is not installed (scripts/deps.sh installs it)");
        QVERIFY(startServer());
        QFETCH(bool, book);
        Installation here;
        QVERIFY(here.open());
        addThree(here, book, QStringLiteral("本机"));
        DavSyncReport report;
        QVERIFY_OK(sync(here, book, &report));

        const QUrl url = serverItem(here, book, QStringLiteral("本机2"));
        const DavReply got = m_client->get(url);
        QVERIFY(m_client->put(url, foreignEdit(got.body, "本机2", "手机改"), "text/plain", got.etag).ok());
        TGnTbl &t = here.table(book);
        QVERIFY(t.Locate(titleField(book), QStringLiteral("本机2")));
        QVERIFY_OK(t.Edit());
        QVERIFY_OK(t.FieldByName(titleField(book)).Assign(QStringLiteral("正在输入")));

        QVERIFY_OK(sync(here, book, &report));
        QCOMPARE(report.pulled, 0);
        QCOMPARE(report.refused.size(), 1);
        QCOMPARE(t.State(), DataSetState::Edit);
        QCOMPARE(t.FieldByName(titleField(book)).AsString(), QStringLiteral("正在输入"));

        t.Cancel();
        QVERIFY_OK(sync(here, book, &report));
        QCOMPARE(report.pulled, 1);
        QCOMPARE(titles(t, book), QStringList({"手机改", "本机1", "本机3"}));
    }

    void failedSaveRecordsNothing_data()
    {
        QTest::addColumn<bool>("book");
        QTest::addColumn<bool>("savedAtExit");
        QTest::newRow("cards, lost") << true << false;
        QTest::newRow("schedule items, lost") << false << false;
        QTest::newRow("cards, saved when the program ends") << true << true;
        QTest::newRow("schedule items, saved when the program ends") << false << true;
    }
    // A store that cannot save what it took (a full disk, say) stops the sync with that
    // message, and nothing is recorded as taken: after a restart the next sync takes the
    // records again, with nothing deleted on the server and nothing taken twice. Where the
    // program saved them as it ended, the next sync pairs them by their UIDs, asking nothing.
    void failedSaveRecordsNothing()
    {
        if (!test::RadicaleServer::installed())
            QSKIP("radicale is not installed (scripts/deps.sh installs it)");
        QVERIFY(startServer());
        QFETCH(bool, book);
        QFETCH(bool, savedAtExit);
        Installation here;
        QVERIFY(here.open());
        addThree(here, book, QStringLiteral("本机"));
        DavSyncReport report;
        QVERIFY_OK(sync(here, book, &report));

        auto there = std::make_unique<Installation>();
        QVERIFY(there->open());
        const QString archive = there->dm.UserDB.archivePath();
        QVERIFY(QDir().mkpath(archive)); // where the archive would go: it cannot be written
        const Status failed = sync(*there, book, &report);
        QVERIFY(!failed.ok());
        QVERIFY2(failed.message().startsWith(DavText("DavLocalSaveFailed").section(u'%', 0, 0)),
                 qPrintable(failed.message()));

        // The program ends, saving its tables where the archive can be written again, and
        // starts again with the tables as the disk holds them.
        const QString folder = there->folder.path();
        there->folder.setAutoRemove(false);
        if (savedAtExit) QVERIFY(QDir(archive).removeRecursively());
        there.reset();
        QVERIFY(!savedAtExit || !QFileInfo(archive).isDir());
        if (!savedAtExit) QVERIFY(QDir(archive).removeRecursively());
        Clock::set(QDateTime(QDate(2026, 1, 1), QTime(9, 30))); // texts written now differ in DTSTAMP
        Installation again;
        again.folder.remove();
        QVERIFY(QDir().rename(folder, again.folder.path()));
        QVERIFY(again.open());
        QCOMPARE(again.table(book).RecordCount(), savedAtExit ? 3 : 0);
        QVERIFY_OK(sync(again, book, &report));
        QCOMPARE(report.pulled, savedAtExit ? 0 : 3);
        QCOMPARE(report.conflicts, 0);
        QCOMPARE(report.pushed + report.deletedRemote, 0);
        QCOMPARE(titles(again.table(book), book), QStringList({"本机1", "本机2", "本机3"}));
        QVERIFY_OK(sync(here, book, &report));
        QCOMPARE(report.pulled + report.deletedLocal, 0);
    }

    void unreadableTextChangesNothing_data()
    {
        QTest::addColumn<bool>("book");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("card, broken line")
            << true << QByteArray("BEGIN:VCARD\r\nFN:x\r\nNOT A PROPERTY\r\nEND:VCARD\r\n");
        QTest::newRow("card, no card") << true << QByteArray("hello");
        QTest::newRow("item, unended")
            << false << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:x\r\n");
        QTest::newRow("item, no item")
            << false << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n");
    }
    void unreadableTextChangesNothing()
    {
        QFETCH(bool, book);
        QFETCH(QByteArray, text);
        Installation here;
        QVERIFY(here.open());
        addThree(here, book, QStringLiteral("本机"));
        const QList<DavLocalItem> before = here.store(book).items();
        DavLocalItem result;
        QVERIFY(!here.store(book).apply(before.first().id, text, &result).ok());
        QVERIFY(!here.store(book).apply(QString(), text, &result).ok());
        const QList<DavLocalItem> after = here.store(book).items();
        QCOMPARE(after.size(), before.size());
        for (qsizetype i = 0; i < after.size(); ++i)
            QCOMPARE(after[i].stamp, before[i].stamp);
    }
};

QTEST_GUILESS_MAIN(TestDavStores)
#include "test_davstores.moc"
