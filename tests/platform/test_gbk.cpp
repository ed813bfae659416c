/*
 * Checks conversion between text and GBK bytes, the byte length of text, replacement of characters
 * GBK cannot hold, and cutting to a byte limit without splitting a character.
 */
#include "platform/Gbk.h"

#include <QTest>

using namespace tessarin;

class TestGbk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("ascii") << QStringLiteral("Tom") << 3;
        QTest::newRow("chinese") << QStringLiteral("张三") << 4;
        // Chinese characters take two bytes and ASCII one: three Chinese characters, a space and a
        // letter make 8.
        QTest::newRow("mixed") << QStringLiteral("王 小明a") << 8;
        QTest::newRow("empty") << QString() << 0;
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        const QByteArray gbk = toGbk(text);
        QCOMPARE(gbk.size(), bytes);
        QCOMPARE(gbkLength(text), bytes);
        QCOMPARE(fromGbk(gbk), text);
    }
    void knownBytes()
    {
        QCOMPARE(toGbk(QStringLiteral("张")), QByteArray("\xD5\xC5"));
        QCOMPARE(fromGbk(QByteArray("\xB0\xA1")), QStringLiteral("啊"));
    }
    void unmappableBecomesQuestionMark()
    {
        // The emoji is one character outside GBK and becomes a single question mark, not one per
        // UTF-16 unit.
        QCOMPARE(toGbk(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));
    }
    void cut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits") << QStringLiteral("张三") << 4 << QStringLiteral("张三");
        // A limit of 3 holds the first two-byte character; the second would need bytes 3 and 4, so
        // it is dropped.
        QTest::newRow("never splits a character") << QStringLiteral("张三") << 3 << QStringLiteral("张");
        QTest::newRow("ends at the limit, more follows")
            << QStringLiteral("张三李") << 4 << QStringLiteral("张三");
        QTest::newRow("ascii then chinese") << QStringLiteral("ab张") << 3 << QStringLiteral("ab");
        QTest::newRow("zero") << QStringLiteral("ab") << 0 << QString();
    }
    void cut()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(cutToGbkBytes(text, max), expected);
        // Cutting the encoded bytes must land on the same character boundary as cutting the text.
        QCOMPARE(fromGbk(cutGbkBytes(toGbk(text), max)), expected);
    }
};

QTEST_GUILESS_MAIN(TestGbk)
#include "test_gbk.moc"
