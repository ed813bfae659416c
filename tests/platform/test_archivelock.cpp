#include "platform/ArchiveLock.h"
#include "platform/ProgramFolder.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace tessarin;

class TestArchiveLock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reentrant()
    {
        ArchiveLock::acquire();
        ArchiveLock::acquire();
        QCOMPARE(ArchiveLock::depth(), 2);
        ArchiveLock::release();
        QCOMPARE(ArchiveLock::depth(), 1);
        ArchiveLock::release();
        QCOMPARE(ArchiveLock::depth(), 0);
        ArchiveLock::release(); // an extra release is harmless
        QCOMPARE(ArchiveLock::depth(), 0);
    }

    // While another process holds the lock, acquire() waits and events keep running: the
    // holder is let go from a timer that fires during the wait.
    void waitsForAnotherProcessAndKeepsEventsRunning()
    {
        test::LockHolder holder;
        QVERIFY(holder.holds());

        int ticksWhileWaiting = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            if (ArchiveLock::depth() == 0 && ++ticksWhileWaiting == 3) holder.release();
        });
        timer.start(20);
        ArchiveLock::acquire();
        timer.stop();
        QCOMPARE(ArchiveLock::depth(), 1);
        ArchiveLock::release();
        QCOMPARE(ticksWhileWaiting, 3); // acquired only after the holder let go
        QVERIFY(holder.waitForExit());
    }
};

int main(int argc, char **argv)
{
    if (test::runLockHolder(argc, argv)) return 0;
    QCoreApplication app(argc, argv);
    TestArchiveLock t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_archivelock.moc"
