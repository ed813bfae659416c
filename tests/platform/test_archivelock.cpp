// The archive lock and the one-running-copy lock: both live in the program folder, so every
// copy using the same data meets them whatever its session; they cannot be redirected
// through a symbolic link, and waiting for the archive lock has a limit.
#include "platform/ArchiveLock.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tessarin;

// Run as a child with "--hold MS FOLDER": takes the lock of program folder FOLDER, says
// "held", holds it for MS ms.
static int holdLock(int ms, const char *folder)
{
    setAppPath(QFile::decodeName(folder));
    if (!ArchiveLock::acquire()) return 2;
    fputs("held\n", stdout);
    fflush(stdout);
    QThread::msleep(ulong(ms));
    ArchiveLock::release();
    return 0;
}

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

    // A child process in its own session folder, as a copy started from another account,
    // su, ssh or cron would be.
    void startChild(QProcess &child, const QStringList &args)
    {
        QTemporaryDir *runtime = new QTemporaryDir;
        runtime->setAutoRemove(true);
        connect(&child, &QProcess::finished, &child, [runtime] { delete runtime; });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime->path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), args);
    }

    void startHolder(QProcess &child, int ms)
    {
        startChild(child, {QStringLiteral("--hold"), QString::number(ms), m_folder.path()});
        QVERIFY(child.waitForReadyRead(10000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("held"));
    }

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

    void waitsForAnotherSessionAndKeepsEventsRunning()
    {
        QProcess child;
        startHolder(child, 800);

        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(20);
        QElapsedTimer t;
        t.start();
        QVERIFY(ArchiveLock::acquire());
        const qint64 waited = t.elapsed();
        ArchiveLock::release();
        QVERIFY2(waited >= 300, qPrintable(QString::number(waited)));
        QVERIFY2(ticks > 3, "timers must keep running while the lock is awaited");
        QVERIFY(child.waitForFinished(10000));
    }

    void waitingHasALimit()
    {
        QProcess child;
        startHolder(child, 3000);
        ArchiveLock::setWaitLimitMs(300);
        QElapsedTimer t;
        t.start();
        QVERIFY(!ArchiveLock::acquire());
        QVERIFY(t.elapsed() < 2500);
        QCOMPARE(ArchiveLock::depth(), 0);
        QVERIFY2(ArchiveLock::error().contains(QStringLiteral("kxxjzzwl.lock")),
                 qPrintable(ArchiveLock::error()));
        QVERIFY(child.waitForFinished(10000));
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
        startChild(same, {QStringLiteral("--instance"), m_folder.path()});
        startChild(elsewhere, {QStringLiteral("--instance"), other.path()});
        QVERIFY(same.waitForFinished(10000));
        QVERIFY(elsewhere.waitForFinished(10000));
        QCOMPARE(InstanceLock::Outcome(same.exitCode()), InstanceLock::Outcome::OtherCopyRuns);
        QCOMPARE(InstanceLock::Outcome(elsewhere.exitCode()), InstanceLock::Outcome::Held);
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--hold") == 0) return holdLock(atoi(argv[2]), argv[3]);
    if (argc == 3 && qstrcmp(argv[1], "--instance") == 0) return takeInstance(argv[2]);
    QCoreApplication app(argc, argv);
    TestArchiveLock t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_archivelock.moc"
