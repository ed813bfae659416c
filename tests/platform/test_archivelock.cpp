// The archive lock and the one-running-copy lock: both live in the program folder, so every
// copy using the same data meets them whatever its session; they cannot be redirected
// through a symbolic link, and waiting for the archive lock has a limit.
#include "platform/ArchiveLock.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramFolder.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tessarin;

// Run as a child with "--instance FOLDER": exits with the outcome of taking the instance
// lock of program folder FOLDER.
static int takeInstance(const char *folder)
{
    setAppPath(QFile::decodeName(folder));
    return int(InstanceLock::tryAcquire());
}

class TestArchiveLock : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_folder;

private Q_SLOTS:
    void init()
    {
        setAppPath(m_folder.path());
        ArchiveLock::setWaitLimitMs(120000);
    }

    void reentrant()
    {
        QVERIFY(ArchiveLock::acquire());
        QVERIFY(ArchiveLock::acquire());
        QCOMPARE(ArchiveLock::depth(), 2);
        ArchiveLock::release();
        QCOMPARE(ArchiveLock::depth(), 1);
        ArchiveLock::release();
        QCOMPARE(ArchiveLock::depth(), 0);
        ArchiveLock::release(); // an extra release is harmless
        QCOMPARE(ArchiveLock::depth(), 0);
        QVERIFY(QFileInfo::exists(m_folder.filePath(QStringLiteral("kxxjzzwl.lock"))));
    }

    // While a copy in another session holds the lock, acquire() waits and events keep
    // running: the holder is let go from a timer that fires during the wait.
    void waitsForAnotherSessionAndKeepsEventsRunning()
    {
        test::LockHolder holder;
        QVERIFY(holder.holds());

        int ticksWhileWaiting = 0;
        bool released = false;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            if (ArchiveLock::depth() == 0 && ++ticksWhileWaiting == 3) {
                holder.release();
                released = true;
            }
        });
        timer.start(20);
        QVERIFY(ArchiveLock::acquire());
        timer.stop();
        QCOMPARE(ArchiveLock::depth(), 1);
        ArchiveLock::release();
        QVERIFY(released); // acquired only after the holder was told to let go
        QVERIFY(holder.waitForExit());
    }

    void waitingHasALimit()
    {
        test::LockHolder holder;
        QVERIFY(holder.holds());
        ArchiveLock::setWaitLimitMs(300);
        QElapsedTimer t;
        t.start();
        QVERIFY(!ArchiveLock::acquire());
        // Far below the two minutes waited without a limit, however busy the machine.
        QVERIFY(t.elapsed() < 60000);
        QCOMPARE(ArchiveLock::depth(), 0);
        QVERIFY2(ArchiveLock::error().contains(QStringLiteral("kxxjzzwl.lock")),
                 qPrintable(ArchiveLock::error()));
    }

    // Whoever can write the program folder cannot make the program create or lock a file
    // elsewhere through a link in a lock file's place.
    void lockFilesAreNeverFollowedThroughALink_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("archive lock") << QStringLiteral("kxxjzzwl.lock");
        QTest::newRow("instance lock") << QStringLiteral("Tessarin.lock");
    }

    void lockFilesAreNeverFollowedThroughALink()
    {
        QFETCH(QString, name);
        QTemporaryDir folder, elsewhere;
        setAppPath(folder.path());
        const QString target = elsewhere.filePath(QStringLiteral("chosen"));
        QVERIFY(QFile::link(target, folder.filePath(name)));
        if (name.startsWith(QLatin1String("kxx"))) {
            QVERIFY(!ArchiveLock::acquire());
            QVERIFY2(ArchiveLock::error().contains(name), qPrintable(ArchiveLock::error()));
        } else {
            QString why;
            QCOMPARE(InstanceLock::tryAcquire(&why), InstanceLock::Outcome::Unusable);
            QVERIFY2(why.contains(name), qPrintable(why));
        }
        QVERIFY(!QFileInfo::exists(target));
    }

    // One running copy per program folder, whoever starts it.
    void oneRunningCopyPerProgramFolder()
    {
        QTemporaryDir other;
        QCOMPARE(InstanceLock::tryAcquire(), InstanceLock::Outcome::Held);
        QProcess same, elsewhere;
        same.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--instance"), m_folder.path()});
        elsewhere.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--instance"), other.path()});
        // Children start slowly on a busy machine: only a hang fails.
        QVERIFY(same.waitForFinished(120000));
        QVERIFY(elsewhere.waitForFinished(120000));
        QCOMPARE(InstanceLock::Outcome(same.exitCode()), InstanceLock::Outcome::OtherCopyRuns);
        QCOMPARE(InstanceLock::Outcome(elsewhere.exitCode()), InstanceLock::Outcome::Held);
    }
};

int main(int argc, char **argv)
{
    if (test::runLockHolder(argc, argv)) return 0;
    if (argc == 3 && qstrcmp(argv[1], "--instance") == 0) return takeInstance(argv[2]);
    QCoreApplication app(argc, argv);
    TestArchiveLock t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_archivelock.moc"
