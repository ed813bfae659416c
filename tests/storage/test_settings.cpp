// The settings store over a real sysdef table in a temporary archive: key forms, defaults
// and empty columns, quotes and long keys, trimming, failed saves, and writes that another
// process sees at once.
#include "platform/ArchiveLock.h"
#include "platform/Gbk.h"
#include "platform/Session.h"
#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"
#include "storage/Settings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tessarin;

namespace
{

// A configuration archive's sysdef table and SysQry query, installed as the store.
struct Store {
    MemoryDatabase mdb;
    TGnDb db;
    // sysdef and SysQry sit on the same mdb, so SQL run through sysQry changes the rows the store
    // reads, as readsFollowSysdef shows.
    TGnTbl sysdef{mdb, QStringLiteral("sysdef")};
    TQuery sysQry{mdb, QStringLiteral("SysQry"), {QStringLiteral("sysdef")}};

    // archiveBase is a path without extension; the tests find the archive file itself at
    // archiveBase plus ".gdb".
    explicit Store(const QString &archiveBase)
    {
        db.DatabaseFile = archiveBase;
        db.password = QStringLiteral("settings-test");
        sysdef.Database = &db;
        sysdef.FileName = QStringLiteral("sysdef");
        // Five columns, one row per key: FldName holds the key in at most 60 characters, and the
        // other four hold the boolean, string, integer and float values that share that row.
        sysdef.FieldDefinitions = {
            strField(QStringLiteral("FldName"), 60), field(QStringLiteral("FldBVol"), FieldKind::Boolean),
            strField(QStringLiteral("FldSVal"), 255), field(QStringLiteral("FldIVal"), FieldKind::Integer),
            field(QStringLiteral("FldFVol"), FieldKind::Float)};
        // The store is installed only after the table and query are fully set up.
        installSettingsStore(&sysdef, &sysQry);
    }
    // Uninstalling stops later reads and writes from reaching this table, and
    // pendingWritesReachTheDisk shows that it also writes out any pending values.
    ~Store() { installSettingsStore(nullptr, nullptr); }

    // Walks sysdef from First to Eof and collects FldName, so callers compare the keys in the
    // order the table visits its rows.
    QStringList storedKeys()
    {
        QStringList keys;
        for (sysdef.First(); !sysdef.Eof(); sysdef.Next())
            keys << sysdef.FieldByName(QStringLiteral("FldName")).AsString();
        return keys;
    }
};

// Child mode "--read-sys BASE KEY": prints GetSysStr(KEY) read from the archive BASE.gdb.
int readSysInChild(const QString &base, const QString &key)
{
    // A Store of its own on the same base, so the child reads what is on disk, not what the parent
    // holds in memory.
    Store store(base);
    fputs(GetSysStr(key, QStringLiteral("<none>")).toUtf8().constData(), stdout);
    // The exit code carries the status of the read, and the parent expects 0.
    return lastSettingsStatus() ? 0 : 1;
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir so it is destroyed first, and cleanup resets it first too, so the store
    // uninstalls while its folder still exists.
    std::unique_ptr<Store> m_store;
    // No extension: the Store adds none, and the archive on disk is base() plus ".gdb".
    QString base() const { return m_dir->filePath(QStringLiteral("Tessarin")); }

private Q_SLOTS:
    void init()
    {
        // Each test starts with a fresh session, and so with no signed-in user, before the store
        // is built.
        session() = Session();
        m_dir = std::make_unique<QTemporaryDir>();
        // A new temporary folder per test, so every test begins with no archive and an empty
        // sysdef.
        m_store = std::make_unique<Store>(base());
    }

    void cleanup()
    {
        // Two tests raise the burst window; restoring it to 100 ms keeps it from carrying into the
        // next test.
        setSettingsBurstMs(100);
        m_store.reset();
        m_dir.reset();
        session() = Session();
    }

    void missingRowGivesDefaultAndEmptyColumnReadsEmpty()
    {
        QCOMPARE(GetUserBool(QStringLiteral("tbTask"), true), true);
        QCOMPARE(GetUserInt(QStringLiteral("MainWinColor"), -16777204), -16777204);
        QCOMPARE(GetSysStr(QStringLiteral("language"), QStringLiteral("中文(中国)")),
                 QStringLiteral("中文(中国)"));
        QVERIFY(lastSettingsStatus());
        // Three reads of missing keys returned their defaults and added no row.
        QCOMPARE(m_store->sysdef.RecordCount(), 0); // reads write nothing

        SetUserBool(QStringLiteral("tbTask"), false);
        QCOMPARE(GetUserBool(QStringLiteral("tbTask"), true), false);

        // The row exists now, so its other columns read as empty, not as the defaults.
        QCOMPARE(GetUserInt(QStringLiteral("tbTask"), 7), 0);
        QCOMPARE(GetUserStr(QStringLiteral("tbTask"), QStringLiteral("x")), QString());

        // Values of several types share the key's one row.
        SetUserStr(QStringLiteral("tbTask"), QStringLiteral("text"));
        SetUserInt(QStringLiteral("tbTask"), -5);
        QCOMPARE(GetUserBool(QStringLiteral("tbTask"), true), false);
        QCOMPARE(GetUserStr(QStringLiteral("tbTask"), QString()), QStringLiteral("text"));
        QCOMPARE(GetUserInt(QStringLiteral("tbTask"), 0), -5);
        // Three Set calls of three types on one key still give one row.
        QCOMPARE(m_store->sysdef.RecordCount(), 1);
    }

    void keyFormsFollowCaseAndUser()
    {
        // Before sign-in a user key is the bare lower-case key.
        SetUserBool(QStringLiteral("ShowTipOnStartup"), false);
        // Written as "ShowTipOnStartup" and read as "ShowTipOnStartUp": keys are lower-cased, so
        // both name the same row.
        QCOMPARE(GetUserBool(QStringLiteral("ShowTipOnStartUp"), true), false);

        session().CurUserName = QStringLiteral("Tom");
        // Once Tom signs in, the key gains a user suffix, so the row written before sign-in is not
        // seen and the default true comes back.
        QCOMPARE(GetUserBool(QStringLiteral("ShowTipOnStartUp"), true), true);
        SetUserBool(QStringLiteral("SHOWTIPONSTARTUP"), false);
        SetSysStr(QStringLiteral("Language"), QStringLiteral("English"));
        // The bare key, the key with the upper-cased user name, and the system key, which has no
        // suffix.
        QCOMPARE(m_store->storedKeys(),
                 (QStringList{QStringLiteral("showtiponstartup"), QStringLiteral("showtiponstartupTOM"),
                              QStringLiteral("language")}));
        // A user read of "language" looks up Tom's form of the key, not the system row "language",
        // so it gives the default.
        QCOMPARE(GetUserStr(QStringLiteral("language"), QStringLiteral("none")), QStringLiteral("none"));

        // 张三 and 赵四 both give the initials ZS, so they share their settings.
        session().CurUserName = QStringLiteral("张三");
        SetUserInt(QStringLiteral("MainWinColor"), 255);
        session().CurUserName = QStringLiteral("赵四");
        QCOMPARE(GetUserInt(QStringLiteral("MainWinColor"), 0), 255);
        session().CurUserName = QStringLiteral("Tom");
        // Tom's suffix differs from the shared one, so the value written for 张三 is not seen.
        QCOMPARE(GetUserInt(QStringLiteral("MainWinColor"), 0), 0);
    }

    void setSysStrTrimsOnlyNewKeys()
    {
        // The key is new, so the row is created with "/backup/a", trimmed of its spaces.
        SetSysStr(QStringLiteral("BackPathTom"), QStringLiteral("  /backup/a  "));
        QCOMPARE(GetSysStr(QStringLiteral("BackPathTom"), QString()), QStringLiteral("/backup/a"));
        // The row exists now, so this update keeps the spaces.
        SetSysStr(QStringLiteral("BackPathTom"), QStringLiteral("  /backup/b  "));
        QCOMPARE(GetSysStr(QStringLiteral("BackPathTom"), QString()), QStringLiteral("  /backup/b  "));
    }

    void quotesAndLongKeysRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Each value or key is text the store must save as it is, whether it holds quotes,
        // SQL-like text or %-markers.
        QTest::newRow("quote in value") << QStringLiteral("SyncPath") << QStringLiteral("/home/o'brien/it's");
        QTest::newRow("quote in key") << QStringLiteral("it's'") << QStringLiteral("v");
        QTest::newRow("statement in value")
            << QStringLiteral("k") << QStringLiteral("x'); delete from sysdef; --");
        QTest::newRow("place markers in value") << QStringLiteral("k") << QStringLiteral("%1 %2 %3");
        // 80 characters, more than the 60 FldName can hold.
        QTest::newRow("long ascii key") << QString(80, u'k') << QStringLiteral("long");
        // 36 characters, each two bytes in GBK, so 72 GBK bytes, again more than 60.
        QTest::newRow("long chinese key") << QStringLiteral("通讯录").repeated(12) << QStringLiteral("长");
    }

    void quotesAndLongKeysRoundTrip()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // With a user signed in, the user key and the system key are different rows.
        session().CurUserName = QStringLiteral("Tom");
        SetUserStr(QStringLiteral("other"), QStringLiteral("kept"));
        // The first pass inserts each row; the second finds them and updates them with value plus
        // "2".
        for (const QString &v : {value, value + u'2'}) { // the insert, then the update
            SetUserStr(key, v);
            QVERIFY2(lastSettingsStatus(), qPrintable(lastSettingsStatus().message()));
            QCOMPARE(GetUserStr(key, QString()), v);
            SetSysStr(key, v);
            QCOMPARE(GetSysStr(key, QString()), v);
        }
        QCOMPARE(GetUserStr(QStringLiteral("other"), QString()), QStringLiteral("kept"));
        // Three rows: "other" and the key for Tom, and the key with no suffix, so even shortened
        // keys stay distinct.
        QCOMPARE(m_store->sysdef.RecordCount(), 3);
        // Each stored key fits the 60-byte column as measured in GBK.
        for (const QString &stored : m_store->storedKeys())
            QVERIFY(gbkLength(stored) <= 60);
    }

    void longKeysStayApart()
    {
        // 71-character keys that differ only in their last character, beyond the 60 the column
        // holds.
        const QString stem(70, u'a');
        SetSysStr(stem + u'1', QStringLiteral("one"));
        SetSysStr(stem + u'2', QStringLiteral("two"));
        QCOMPARE(GetSysStr(stem + u'1', QString()), QStringLiteral("one"));
        QCOMPARE(GetSysStr(stem + u'2', QString()), QStringLiteral("two"));
        // The stem alone was never written, so it must not match either shortened key.
        QCOMPARE(GetSysStr(stem, QStringLiteral("none")), QStringLiteral("none"));
    }

    void failedSaveKeepsValueAndReportsIt()
    {
        // The archive's folder does not exist yet: the save fails, the value stays in memory.
        m_store.reset();
        const QString folder = m_dir->filePath(QStringLiteral("later"));
        // The folder named here is never created before this save.
        m_store = std::make_unique<Store>(folder + QStringLiteral("/Tessarin"));
        SetUserStr(QStringLiteral("first"), QStringLiteral("1"));
        QVERIFY(!lastSettingsStatus());
        // A failed save still leaves no archive lock held.
        QCOMPARE(ArchiveLock::depth(), 0);
        QCOMPARE(GetUserStr(QStringLiteral("first"), QString()), QStringLiteral("1"));
        // The read succeeded, so the status now reports success: it reflects only the last call.
        QVERIFY(lastSettingsStatus());

        QVERIFY(QDir().mkpath(folder));
        // Once the folder exists, this save succeeds and also writes "first", which until now was
        // held only in memory.
        SetUserStr(QStringLiteral("second"), QStringLiteral("2"));
        QVERIFY(lastSettingsStatus());
        m_store.reset();
        m_store = std::make_unique<Store>(folder + QStringLiteral("/Tessarin"));
        // A new store reads both values back from the archive.
        QCOMPARE(GetUserStr(QStringLiteral("first"), QString()), QStringLiteral("1"));
        QCOMPARE(GetUserStr(QStringLiteral("second"), QString()), QStringLiteral("2"));
    }

    void damagedArchiveIsLeftAlone()
    {
        m_store.reset();
        // Bytes that are not a valid archive, written where the store looks for its file.
        const QByteArray damaged("PK\x03\x04 not an archive");
        {
            QFile f(base() + QStringLiteral(".gdb"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        }
        m_store = std::make_unique<Store>(base());
        QCOMPARE(GetUserBool(QStringLiteral("tbMail"), true), true);
        // The read gives the default and still reports the failure.
        QVERIFY(!lastSettingsStatus());
        SetUserBool(QStringLiteral("tbMail"), false);
        QVERIFY(!lastSettingsStatus());
        // The value lives in memory for this session while the status keeps reporting failure.
        QCOMPARE(GetUserBool(QStringLiteral("tbMail"), true), false); // kept for this session
        QVERIFY(!lastSettingsStatus());
        QFile f(base() + QStringLiteral(".gdb"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is byte for byte what was written, so the store never overwrote it.
        QCOMPARE(f.readAll(), damaged);
    }

    void uninstalledStoreGivesDefaults()
    {
        m_store.reset();
        QCOMPARE(GetSysStr(QStringLiteral("language"), QStringLiteral("d")), QStringLiteral("d"));
        // With no store installed, writes fail and take no lock.
        SetUserBool(QStringLiteral("x"), true);
        QVERIFY(!lastSettingsStatus());
        QCOMPARE(ArchiveLock::depth(), 0);
    }

    void writeIsOnDiskBeforeReturn()
    {
        SetSysStr(QStringLiteral("language"), QStringLiteral("中文(繁體)"));
        QProcess child;
        // The same test program in child mode, given the key in capitals to show that case-folding
        // also holds in the other process.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--read-sys"), base(), QStringLiteral("LANGUAGE")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        // The child reads the value from the archive on disk, so it was written there before
        // SetSysStr returned.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), QStringLiteral("中文(繁體)"));
    }

    // A burst of writes (the toolbar loop) costs two archive writes: the first goes out at
    // once, the others together when the burst is over.
    void burstIsSavedOnceWhenItIsOver()
    {
        // A ten-minute window, so the timer cannot end the burst while the test runs.
        setSettingsBurstMs(600000);
        const QString archive = base() + QStringLiteral(".gdb");
        session().CurUserName = QStringLiteral("Tom");
        SetUserBool(QStringLiteral("tb0"), false);
        // The first write of the burst goes out at once and changes the archive.
        const QString first = test::writeStamp(archive);
        QVERIFY(!first.isEmpty());
        for (int i = 1; i < 50; ++i)
            SetUserInt(QStringLiteral("tb%1").arg(i), i);
        QVERIFY(lastSettingsStatus());
        // The same stamp: the 49 later writes are still waiting.
        QCOMPARE(test::writeStamp(archive), first);
        // Waiting writes are still seen by reads in this process.
        QCOMPARE(GetUserInt(QStringLiteral("tb49"), 0), 49);

        // flushSettings writes out everything pending now, without waiting for the window to end.
        flushSettings();
        QVERIFY(test::writeStamp(archive) != first);
        m_store.reset();
        m_store = std::make_unique<Store>(base()); // a new start reads the archive
        QCOMPARE(GetUserBool(QStringLiteral("tb0"), true), false);
        for (int i = 1; i < 50; ++i)
            QCOMPARE(GetUserInt(QStringLiteral("tb%1").arg(i), 0), i);
    }

    // Writes waiting for the end of a burst reach the disk however the program goes on:
    // the timer of the event loop, the close of sysdef (CloseDb at exit or change of user),
    // or the store's uninstalling.
    void pendingWritesReachTheDisk_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the burst ends") << QStringLiteral("timer");
        QTest::newRow("sysdef closes") << QStringLiteral("close");
        QTest::newRow("the store is uninstalled") << QStringLiteral("uninstall");
    }

    void pendingWritesReachTheDisk()
    {
        QFETCH(QString, how);
        const bool timer = how == QLatin1String("timer");
        // 100 ms lets the timer end the burst within the wait; 600000 ms leaves only the close or
        // the uninstall to write "second".
        setSettingsBurstMs(timer ? 100 : 600000);
        const QString archive = base() + QStringLiteral(".gdb");
        SetSysStr(QStringLiteral("first"), QStringLiteral("1"));
        const QString first = test::writeStamp(archive);
        // Within the burst, so it waits.
        SetSysStr(QStringLiteral("second"), QStringLiteral("2"));
        if (timer) {
            // QTRY_VERIFY runs the event loop until the burst timer writes the archive.
            QTRY_VERIFY(test::writeStamp(archive) != first);
        } else if (how == QLatin1String("close")) {
            QVERIFY(m_store->sysdef.CloseTable());
        } else {
            // The Store's destructor uninstalls again later, after the store is already gone.
            installSettingsStore(nullptr, nullptr);
        }
        // In all three cases the archive has changed since the first write.
        QVERIFY(test::writeStamp(archive) != first);
        m_store.reset();
        m_store = std::make_unique<Store>(base());
        QCOMPARE(GetSysStr(QStringLiteral("first"), QString()), QStringLiteral("1"));
        QCOMPARE(GetSysStr(QStringLiteral("second"), QString()), QStringLiteral("2"));
    }

    // The values the store reads stay those of sysdef: its writes land in sysdef's rows, and
    // what other code writes into sysdef is read back.
    void readsFollowSysdef()
    {
        session().CurUserName = QStringLiteral("Tom");
        SetUserStr(QStringLiteral("Color"), QStringLiteral("red"));
        // User keys are stored lower-cased with the upper-cased user name appended.
        QCOMPARE(m_store->storedKeys(), QStringList{QStringLiteral("colorTOM")});
        m_store->sysdef.First();
        QCOMPARE(m_store->sysdef.FieldByName(QStringLiteral("FldSVal")).AsString(), QStringLiteral("red"));

        // Written by other code, not by the store.
        QVERIFY(ExecSql(m_store->sysQry,
                        QStringLiteral("update sysdef set fldsval = 'blue' where fldname = 'colorTOM'")));
        // The store reads blue, not the red it wrote.
        QCOMPARE(GetUserStr(QStringLiteral("Color"), QString()), QStringLiteral("blue"));
        QVERIFY(ExecSql(m_store->sysQry,
                        QStringLiteral("insert into sysdef(fldname, fldival) values('sizeTOM', 12)")));
        QCOMPARE(GetUserInt(QStringLiteral("Size"), 0), 12);
        // The store updates a row it did not create.
        SetUserInt(QStringLiteral("Size"), 13);
        QCOMPARE(GetUserInt(QStringLiteral("Size"), 0), 13);
        QVERIFY(ExecSql(m_store->sysQry, QStringLiteral("delete from sysdef")));
        // With every row deleted, the default comes back.
        QCOMPARE(GetUserInt(QStringLiteral("Size"), 7), 7);
    }
};

int main(int argc, char **argv)
{
    // Child mode is checked before QCoreApplication is built and runs without it.
    if (argc == 4 && qstrcmp(argv[1], "--read-sys") == 0)
        return readSysInChild(QString::fromLocal8Bit(argv[2]), QString::fromUtf8(argv[3]));
    QCoreApplication app(argc, argv);
    TestSettings t;
    // argv is passed on so that QTest options and test names still apply.
    return QTest::qExec(&t, argc, argv);
}
#include "test_settings.moc"
