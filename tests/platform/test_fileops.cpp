/*
 * Checks copyFileReplacing and fileSize32: a failed copy leaves the target as it was, a good one
 * replaces it whole, and a missing file's size reads as all bits set.
 */
#include "platform/FileOps.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessarin;

namespace
{

// A failed open is recorded as a test failure but returns only from this helper.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestFileOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedCopyKeepsTarget()
    {
        QTemporaryDir dir;
        const QString target = dir.path() + "/kept.gdb";
        writeFile(target, QByteArray(7, 'k'));
        QVERIFY(!copyFileReplacing(dir.path() + "/absent.gdb", target));
        QVERIFY(!copyFileReplacing(target, dir.path() + "/no/such/folder/x.gdb"));
        // Both failures, a missing source and a missing target folder, left the original seven
        // bytes in place.
        QCOMPARE(readFile(target), QByteArray(7, 'k'));
    }

    void copyReplacesAndSizeReads()
    {
        QTemporaryDir dir;
        const QString from = dir.path() + "/a.gdb";
        const QString to = dir.path() + "/b.gdb";
        writeFile(from, QByteArray(5, 'a'));
        writeFile(to, QByteArray(9, 'b'));
        QVERIFY(copyFileReplacing(from, to));
        QCOMPARE(readFile(to), QByteArray(5, 'a'));
        QCOMPARE(fileSize32(to), 5u);
        QCOMPARE(fileSize32(dir.path() + "/absent.gdb"), 0xFFFFFFFFu);
    }
};

QTEST_GUILESS_MAIN(TestFileOps)
#include "test_fileops.moc"
