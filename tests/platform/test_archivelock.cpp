#include "platform/ArchiveLock.h"
#include "platform/ProgramFolder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace tessarin;

// Run as a child with "--hold MS": takes the lock, says "held", holds it for MS ms.
static int holdLock(int ms)
{
    ArchiveLock::acquire();
    fputs("held\n", stdout);
    fflush(stdout);
    QThread::msleep(ulong(ms));
    ArchiveLock::release();
    return 0;
}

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

    void waitsForAnotherProcessAndKeepsEventsRunning()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--hold"), QStringLiteral("800")});
        QVERIFY(child.waitForReadyRead(10000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("held"));

        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(20);
        QElapsedTimer t;
        t.start();
        ArchiveLock::acquire();
        const qint64 waited = t.elapsed();
        ArchiveLock::release();
        QVERIFY2(waited >= 300, qPrintable(QString::number(waited)));
        QVERIFY2(ticks > 3, "timers must keep running while the lock is awaited");
        QVERIFY(child.waitForFinished(10000));
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0) return holdLock(atoi(argv[2]));
    QCoreApplication app(argc, argv);
    TestArchiveLock t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_archivelock.moc"
