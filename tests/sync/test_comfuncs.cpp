/*
 * Checks KeepDayCopy, dayCopyNeedsGuard, DayCopyFolder and CopyMissingEzm against real files in
 * temporary folders. init pins the Clock to a Wednesday morning before each test and cleanup
 * releases it, so day copies land in Day3 unless a test moves the clock itself. The helpers write
 * files of a known size and fill byte and read them back whole, so checks compare exact contents.
 */
#include "platform/Clock.h"
#include "sync/ComFuncs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessarin;

namespace
{

// Parent folders are made first, so callers may name files in folders that don't exist yet. A
// failed open fails the test, but QVERIFY returns only from this helper.
void writeFile(const QString &path, qint64 size, char fill = 'x')
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, fill));
}

// A missing or unreadable file reads as an empty array, so it never equals a non-empty
// expectation.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// 2005-03-16 was a Wednesday.
const QDate kWednesday(2005, 3, 16);

} // namespace

class TestComFuncs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Clock::set(QDateTime(kWednesday, QTime(9, 0))); }
    void cleanup() { Clock::reset(); }

    void weekdayFolderFollowsClock_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("folder");
        // The expected folders follow QDate::dayOfWeek numbering, checking both ends: Monday is
        // Day1, Sunday Day7.
        QTest::newRow("Wednesday") << kWednesday << "Day3";
        QTest::newRow("Monday") << QDate(2005, 3, 14) << "Day1";
        QTest::newRow("Sunday") << QDate(2005, 3, 20) << "Day7";
    }
    void weekdayFolderFollowsClock()
    {
        QFETCH(QDate, day);
        QFETCH(QString, folder);
        Clock::set(QDateTime(day, QTime(9, 0)));
        QTemporaryDir dir;
        const QString data = dir.path() + u'/';
        writeFile(data + "Tom.gdb", 100);

        KeepDayCopy("Tom.gdb", data, data);

        QCOMPARE(readFile(data + folder + "/Tom.gdb"), QByteArray(100, 'x'));
        QCOMPARE(QDir(data).entryList({"Day*"}, QDir::Dirs), QStringList{folder});
        QVERIFY2(!QFile::exists(data + folder + "/Tom.gdb.1"), "no week-old copy, no guard copy");
    }

    // A file that shrank below three quarters of last week's copy keeps that copy as ".1".
    void guardCopyAfterShrinking_data()
    {
        QTest::addColumn<qint64>("today");
        QTest::addColumn<bool>("guard");
        QTest::newRow("800,000 to 500,000") << qint64(500000) << true;
        QTest::newRow("800,000 to 700,000") << qint64(700000) << false;
        // 800,000 * 3 / 4 = 600,000, and a file exactly that size is not guarded, so the
        // comparison is strict.
        QTest::newRow("800,000 to 600,000, the limit itself") << qint64(600000) << false;
    }
    void guardCopyAfterShrinking()
    {
        QFETCH(qint64, today);
        QFETCH(bool, guard);
        QTemporaryDir dir;
        const QString data = dir.path() + u'/';
        // Last week's copy is filled with 'o' and today's file with 'n', so the two can be told
        // apart afterwards.
        writeFile(data + "Day3/TomNote1.gdb", 800000, 'o');
        writeFile(data + "TomNote1.gdb", today, 'n');

        KeepDayCopy("TomNote1.gdb", data, data);

        QCOMPARE(readFile(data + "Day3/TomNote1.gdb"), QByteArray(today, 'n'));
        QCOMPARE(QFile::exists(data + "Day3/TomNote1.gdb.1"), guard);
        if (guard) QCOMPARE(readFile(data + "Day3/TomNote1.gdb.1"), QByteArray(800000, 'o'));
    }

    void guardArithmeticIsUnsigned32_data()
    {
        QTest::addColumn<quint32>("current");
        QTest::addColumn<quint32>("previous");
        QTest::addColumn<bool>("guard");
        // The rows fit current < previous * 3 / 4 computed in 32-bit unsigned arithmetic. With
        // 0xFFFFFFFF as previous, times 3 wraps to 4,294,967,293 and a quarter is 1,073,741,823:
        // 1,000,000 is below it and guarded, 1,073,741,823 equals it and is not.
        QTest::newRow("no week-old copy: every ordinary size") << 1000000u << 0xFFFFFFFFu << true;
        QTest::newRow("no week-old copy: 1 GiB and above") << 1073741823u << 0xFFFFFFFFu << false;
        // 0 is not below 0 * 3 / 4 = 0.
        QTest::newRow("empty file, empty copy") << 0u << 0u << false;
        // 2,000,000,000 * 3 wraps to 1,705,032,704; a quarter of that is 426,258,176.
        QTest::newRow("wrapped product: 500,000,000 stays unguarded") << 500000000u << 2000000000u << false;
        QTest::newRow("wrapped product: 400,000,000 is guarded") << 400000000u << 2000000000u << true;
    }
    void guardArithmeticIsUnsigned32()
    {
        QFETCH(quint32, current);
        QFETCH(quint32, previous);
        QFETCH(bool, guard);
        QCOMPARE(dayCopyNeedsGuard(current, previous), guard);
    }

    void newDataFolderTakesDefaultFile()
    {
        QTemporaryDir dir;
        const QString defaults = dir.path() + "/dat/";
        const QString data = dir.path() + "/elsewhere/";
        QDir().mkpath(data);
        writeFile(defaults + "TomPhoto.gdb", 10, 'd');

        KeepDayCopy("TomPhoto.gdb", data, defaults);

        // The file reaches the data folder first and its day copy after, both with the default
        // folder's bytes.
        QCOMPARE(readFile(data + "TomPhoto.gdb"), QByteArray(10, 'd'));
        QCOMPARE(readFile(data + "Day3/TomPhoto.gdb"), QByteArray(10, 'd'));
        QVERIFY2(QFile::exists(defaults + "TomPhoto.gdb"), "the default folder keeps its file");
    }

    void missingFileMakesOnlyTheFolder()
    {
        QTemporaryDir dir;
        const QString data = dir.path() + u'/';
        // A file that exists nowhere still leaves the weekday folder behind, empty.
        KeepDayCopy("Nobody.gdb", data, data);
        QVERIFY(QDir(data + "Day3").exists());
        QVERIFY(QDir(data + "Day3").isEmpty());
    }

    // The configuration archive's copies of older installations sat in "day3": the folder
    // takes the one spelling, with the copies it holds, and no second folder appears.
    void oldSpellingOfWeekdayFolderIsTakenOver()
    {
        QTemporaryDir dir;
        const QString data = dir.path() + u'/';
        writeFile(data + "day3/Tessarin.gdb", 40, 'o');
        writeFile(data + "Tom.gdb", 30);

        // Only the lower-case folder exists on disk, yet the answer uses the capitalised spelling.
        QCOMPARE(DayCopyFolder(data, 3), data + "Day3/");
        KeepDayCopy("Tom.gdb", data, data);

        // The filter leaves out the first letter so either spelling would be listed.
        QCOMPARE(QDir(data).entryList({"*ay3"}, QDir::Dirs), QStringList{"Day3"});
        QCOMPARE(readFile(data + "Day3/Tessarin.gdb"), QByteArray(40, 'o'));
        QCOMPARE(readFile(data + "Day3/Tom.gdb"), QByteArray(30, 'x'));
    }

    void copyMissingEzmStopsAtFirstPresent()
    {
        QTemporaryDir dir;
        const QString source = dir.path() + "/msg/";
        const QString destination = dir.path() + "/user/msg/";
        for (const char *name : {"200501.ezm", "200502.ezm", "200503.ezm"})
            writeFile(source + name, 5, 's');
        writeFile(source + "notes.txt", 5, 's');
        writeFile(destination + "200502.ezm", 3, 'd');

        CopyMissingEzm(destination, source);

        // The earlier month arrives, the later one does not, notes.txt is no .ezm file, and the
        // existing 200502.ezm keeps its own three bytes.
        QCOMPARE(QDir(destination).entryList(QDir::Files), (QStringList{"200501.ezm", "200502.ezm"}));
        QCOMPARE(readFile(destination + "200502.ezm"), QByteArray(3, 'd'));
    }

    void copyMissingEzmSkipsSameFolder()
    {
        QTemporaryDir dir;
        const QString lower = dir.path() + "/msg/";
        const QString upper = dir.path() + "/MSG/";
        writeFile(lower + "200501.ezm", 5);
        QDir().mkpath(upper);
        // The paths differ only in letter case; the expected result is that nothing is copied into
        // the upper-case one.
        CopyMissingEzm(upper, lower);
        QVERIFY(QDir(upper).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestComFuncs)
#include "test_comfuncs.moc"
