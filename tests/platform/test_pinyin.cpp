/*
 * Checks the pinyin initial keys. PinyinInitials turns each GBK character into an uppercase
 * letter, using fixed level-1 ranges and per-letter level-2 lists; it upper-cases ASCII, drops
 * blanks and gives '?' for anything else. PinyinSearchInitials works the same way but fills in
 * codes those tables leave as '?'. Two hand-written references, the published level-1 ranges and a
 * plain byte search of the lists, are compared with PinyinInitialOf over all 65536 codes. QString
 * and GBK byte input must give the same key. The command-line tool is run on standard input and
 * must print one key per line.
 */
#include "platform/Gbk.h"
#include "platform/Pinyin.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QSet>
#include <QTest>

using namespace tessarin;

namespace
{

// Splits a code into lead and trail byte, high byte first: 45217 is 0xB0A1, so the call receives
// 0xB0 and 0xA1.
char initialOfCode(int code)
{
    return PinyinInitialOf(uchar(code >> 8), uchar(code & 0xFF));
}

struct Range {
    char letter;
    int from;
    int to;
};

// The level-1 ranges as published, in decimal, independent of the code's own table.
const Range level1[] = {
    {'A', 45217, 45252}, {'B', 45253, 45760}, {'C', 45761, 46317}, {'D', 46318, 46825}, {'E', 46826, 47009},
    {'F', 47010, 47296}, {'G', 47297, 47613}, {'H', 47614, 48118}, {'J', 48119, 49061}, {'K', 49062, 49323},
    {'L', 49324, 49895}, {'M', 49896, 50370}, {'N', 50371, 50613}, {'O', 50614, 50621}, {'P', 50622, 50905},
    {'Q', 50906, 51386}, {'R', 51387, 51445}, {'S', 51446, 52217}, {'T', 52218, 52697}, {'W', 52698, 52979},
    {'X', 52980, 53688}, {'Y', 53689, 54480}, {'Z', 54481, 55289},
};

// The initial as the rule states it: the level-1 ranges, then a plain byte search of each
// list for the first occurrence, accepted only at a character boundary.
char initialBySearch(int code, const QList<QPair<char, QByteArray>> &lists)
{
    // Level-1 ranges decide first, so a code inside a range never reaches the lists, whether or
    // not it is a real character.
    for (const Range &r : level1) {
        if (code >= r.from && code <= r.to) return r.letter;
    }
    const char pair[2] = {char(code >> 8), char(code & 0xFF)};
    for (const auto &[letter, bytes] : lists) {
        // indexOf finds only the first occurrence. If that lands at an odd offset, the pair spans
        // the end of one character and the start of the next, and this list is given up even if
        // the pair occurs later at an even offset. The search then moves on to the next list, and
        // then to '?'.
        const qsizetype pos = bytes.indexOf(QByteArrayView(pair, 2));
        if (pos >= 0 && pos % 2 == 0) return letter;
    }
    return '?';
}

} // namespace

class TestPinyin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("two level-1 characters") << QStringLiteral("张三") << QStringLiteral("ZS");
        QTest::newRow("blank dropped") << QStringLiteral("王 小明") << QStringLiteral("WXM");
        QTest::newRow("ascii upper-cased, blank dropped")
            << QStringLiteral("abc 张") << QStringLiteral("ABCZ");
        QTest::newRow("digits stay") << QStringLiteral("李ab12") << QStringLiteral("LAB12");
        QTest::newRow("the whole ascii alphabet's ends")
            << QStringLiteral("xyz aZ") << QStringLiteral("XYZAZ");
        QTest::newRow("punctuation stays") << QStringLiteral("a-b.c") << QStringLiteral("A-B.C");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only blanks") << QStringLiteral("   ") << QString();
        QTest::newRow("first level-1 code") << QStringLiteral("啊") << QStringLiteral("A");
        QTest::newRow("last level-1 code") << QStringLiteral("座") << QStringLiteral("Z");
        QTest::newRow("first level-2 code") << QStringLiteral("亍") << QStringLiteral("C");
        QTest::newRow("level-2 from the A list") << QStringLiteral("嗳") << QStringLiteral("A");
        QTest::newRow("lü filed under M") << QStringLiteral("膂") << QStringLiteral("M");
        QTest::newRow("level-2 in no list") << QStringLiteral("攸") << QStringLiteral("?");
        QTest::newRow("member hidden by a straddle") << QStringLiteral("鬓") << QStringLiteral("?");
        QTest::newRow("full-width z") << QStringLiteral("ｚ") << QStringLiteral("?");
        // The full-width blank is not an ASCII blank, so it is not dropped; it falls in no range
        // or list and becomes '?'.
        QTest::newRow("full-width blank kept") << QStringLiteral("张　三") << QStringLiteral("Z?S");
        QTest::newRow("full-width punctuation") << QStringLiteral("，。") << QStringLiteral("??");
        // The emoji is one character outside GBK and yields a single '?', although it is two
        // QChars in the QString.
        QTest::newRow("not in GBK") << QStringLiteral("a\U0001F600") << QStringLiteral("A?");
    }
    void textKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(PinyinInitials(text), key);
        // The GBK byte form must give the same key, as Latin-1 bytes, as the QString form.
        QCOMPARE(PinyinInitials(toGbk(text)), key.toLatin1());
    }

    void byteKeys_data()
    {
        QTest::addColumn<QByteArray>("gbk");
        QTest::addColumn<QByteArray>("key");
        // A lead byte with no trail byte is paired with 0: 0xB100 = 45312 lies in B's range, 45253
        // to 45760.
        QTest::newRow("lone trailing lead byte pairs with 0") << QByteArray("\xB1") << QByteArray("B");
        QTest::newRow("lone lead byte after ascii") << QByteArray("ab\xB1") << QByteArray("ABB");
        // 0x80 counts as a lead byte and swallows the 'a'. 0x8061 = 32865 is below every level-1
        // range and every list code, so the result is a single '?'.
        QTest::newRow("0x80 starts a pair") << QByteArray("\x80"
                                                          "a")
                                            << QByteArray("?");
        // Bytes below 0x80 stand alone; 0x7F is not a letter and passes through unchanged.
        QTest::newRow("0x7F is ascii") << QByteArray("\x7F"
                                                     "a")
                                       << QByteArray("\x7F"
                                                     "A");
        // Blanks go before pairing, so the bytes join as 0xD5C5 = 54725, which is inside Z's range
        // of 54481 to 55289.
        QTest::newRow("blank inside a pair removed first") << QByteArray("\xD5 \xC5") << QByteArray("Z");
        QTest::newRow("lead byte then only blanks pairs with 0") << QByteArray("\xB1  ") << QByteArray("B");
        // 0xB140 = 45376 lies in B's range. The range test alone decides, even for an extension
        // code.
        QTest::newRow("extension code inside a range") << QByteArray("\xB1\x40") << QByteArray("B");
        // 0x81 takes the '@' (0x40) as its trail byte, so '@' never appears in the key. 0x8140 is
        // in no range or list and gives '?', and the 'x' that follows becomes X.
        QTest::newRow("ascii second byte consumed") << QByteArray("\x81\x40x") << QByteArray("?X");
    }
    void byteKeys()
    {
        QFETCH(QByteArray, gbk);
        QFETCH(QByteArray, key);
        QCOMPARE(PinyinInitials(gbk), key);
    }

    void level1Ranges_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        for (const Range &r : level1)
            QTest::newRow(QByteArray(1, r.letter).constData()) << r.letter << r.from << r.to;
    }
    void level1Ranges()
    {
        QFETCH(char, letter);
        QFETCH(int, from);
        QFETCH(int, to);
        // Both ends of every range are checked, so an off-by-one at either bound fails.
        QCOMPARE(initialOfCode(from), letter);
        QCOMPARE(initialOfCode(to), letter);
    }

    void outsideLevel1Ranges()
    {
        // 0xB0A0 = 45216 is one below A's first code, and 0xD7FA = 55290 is one above Z's last
        // code.
        QCOMPARE(initialOfCode(0xB0A0), '?');
        QCOMPARE(initialOfCode(0xD7FA), '?');
        QCOMPARE(initialOfCode(0x0000), '?');
        QCOMPARE(initialOfCode(0xFFFF), '?');
    }

    void yieldQuestionMark_data()
    {
        QTest::addColumn<QString>("characters");
        // Members whose two bytes occur earlier in their own list across two other characters.
        QTest::newRow("members hidden by a straddle")
            << QStringLiteral("鬓胴沌卩馘徨镬觊珏麇邝貊糗怃幺羿滢蓣痣踵缵");
        QTest::newRow("level-2 characters in no list") << QStringLiteral("禺厝攸侑俑偻鲈栌泸榈");
    }
    void yieldQuestionMark()
    {
        QFETCH(QString, characters);
        for (const QChar c : characters)
            QVERIFY2(PinyinInitials(QString(c)) == QStringLiteral("?"), qPrintable(QString(c)));
    }

    // The 21 straddle cases are the only members of the lists that the rule loses.
    void everyOtherMemberGetsItsListLetter()
    {
        // The hidden characters must be the same set as the first yieldQuestionMark row. Every
        // other member of every list must get its own list's letter.
        const QString hidden = QStringLiteral("鬓胴沌卩馘徨镬觊珏麇邝貊糗怃幺羿滢蓣痣踵缵");
        for (const PinyinList &list : pinyinLevel2Lists()) {
            for (const QChar c : QString::fromUtf8(list.characters)) {
                const QByteArray expected(1, hidden.contains(c) ? '?' : list.letter);
                QVERIFY2(PinyinInitials(toGbk(QString(c))) == expected, qPrintable(QString(c)));
            }
        }
    }

    void listsAsStored()
    {
        const QByteArray letters = "ABCDEFGHJKLMNOPQRSTWXYZ";
        // Sizes are in the order of letters; they sum to 2830, which is checked as total below.
        const int sizes[] = {34, 130, 170, 141, 29, 81,  141, 143, 192, 98,  170, 154,
                             77, 5,   103, 164, 40, 170, 116, 83,  170, 234, 185};
        const auto lists = pinyinLevel2Lists();
        QCOMPARE(qsizetype(lists.size()), letters.size());
        QSet<int> codes;
        int total = 0;
        for (size_t i = 0; i < lists.size(); ++i) {
            QCOMPARE(lists[i].letter, letters[qsizetype(i)]);
            QCOMPARE(lists[i].size, sizes[i]);
            const QByteArray bytes = toGbk(QString::fromUtf8(lists[i].characters));
            // Each list character must encode to exactly two GBK bytes, so the byte count is twice
            // the stored size.
            QCOMPARE(bytes.size(), 2 * sizes[i]);
            for (qsizetype pos = 0; pos < bytes.size(); pos += 2) {
                // The code is lead*256+trail. It must lie between 0xD8A1 and 0xF7FE, and the set
                // rejects a code that appears twice, even across two lists.
                const int code = uchar(bytes[pos]) << 8 | uchar(bytes[pos + 1]);
                QVERIFY2(code >= 0xD8A1 && code <= 0xF7FE, qPrintable(QString::number(code, 16)));
                QVERIFY2(!codes.contains(code), qPrintable(QString::number(code, 16)));
                codes.insert(code);
            }
            total += sizes[i];
        }
        QCOMPARE(total, 2830);
    }

    // Every code, including straddling and non-GBK pairs, agrees with a plain byte search.
    void everyCodeAgreesWithByteSearch()
    {
        QList<QPair<char, QByteArray>> lists;
        for (const PinyinList &list : pinyinLevel2Lists())
            lists.append({list.letter, toGbk(QString::fromUtf8(list.characters))});
        // Runs over all 65536 pairs, including ones that are not GBK, and stops at the first
        // disagreement with the code in four-digit hex.
        for (int code = 0; code <= 0xFFFF; ++code) {
            if (initialOfCode(code) != initialBySearch(code, lists))
                QFAIL(qPrintable(QStringLiteral("code %1").arg(code, 4, 16, QLatin1Char('0'))));
        }
    }

    // The search key reads Han characters the fixed tables miss from Unihan; the key of
    // user names (passwords, settings keys) stays as stored.
    void searchKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("searchKey");
        QTest::addColumn<QString>("storedKey");
        QTest::newRow("given name outside the lists")
            << QStringLiteral("张喆") << QStringLiteral("ZZ") << QStringLiteral("Z?");
        QTest::newRow("rare given names")
            << QStringLiteral("堃玥昇珺琇") << QStringLiteral("KYSJX") << QStringLiteral("?????");
        QTest::newRow("level-2 character in no list")
            << QStringLiteral("攸") << QStringLiteral("Y") << QStringLiteral("?");
        // Where a list already decides a letter, the search key keeps it rather than taking
        // another reading.
        QTest::newRow("list letter kept where Unihan reads otherwise")
            << QStringLiteral("膂") << QStringLiteral("M") << QStringLiteral("M");
        QTest::newRow("ascii and level 1 unchanged")
            << QStringLiteral("ab 张三") << QStringLiteral("ABZS") << QStringLiteral("ABZS");
        QTest::newRow("not Han stays unknown")
            << QStringLiteral("，ｚ\U0001F600") << QStringLiteral("???") << QStringLiteral("???");
    }
    void searchKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, searchKey);
        QFETCH(QString, storedKey);
        QCOMPARE(PinyinSearchInitials(text), searchKey);
        QCOMPARE(PinyinSearchInitials(toGbk(text)), searchKey.toLatin1());
        QCOMPARE(PinyinInitials(text), storedKey);
    }

    // Every code the fixed tables decide keeps its letter in the search key.
    void searchKeyKeepsEveryDecidedCode()
    {
        int filled = 0;
        // Covers every pair from 0x8140 to 0xFEFE. A letter the fixed tables decide must carry
        // over unchanged. filled counts pairs the tables leave as '?' but the search key fills.
        for (int code = 0x8140; code <= 0xFEFE; ++code) {
            const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
            const QByteArray pair(bytes, 2);
            const char fixed = initialOfCode(code);
            const char search = PinyinSearchInitials(pair).at(0);
            if (fixed != '?' && search != fixed)
                QFAIL(qPrintable(QStringLiteral("code %1").arg(code, 4, 16, QLatin1Char('0'))));
            filled += fixed == '?' && search != '?';
        }
        // Over ten thousand of GBK's Han characters are outside the level-1 ranges and the lists.
        QVERIFY2(filled > 10000, qPrintable(QString::number(filled)));
    }

    void toolPrintsOneKeyPerLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("search key") << QStringList{QStringLiteral("pinyin")}
                                    << QByteArray("ZS\nWXM\nY\n\nABCZ\n");
        QTest::newRow("stored key") << QStringList{QStringLiteral("pinyin"), QStringLiteral("--key")}
                                    << QByteArray("ZS\nWXM\n?\n\nABCZ\n");
    }
    void toolPrintsOneKeyPerLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, output);
        QProcess tool;
        // The input ends with a \r\n line, which prints without the \r. An empty line prints as an
        // empty line. Only the 攸 line differs between the two keys: Y for the search key, ? for
        // the stored key.
        tool.start(test::toolPath(), arguments);
        QVERIFY(tool.waitForStarted());
        tool.write(QStringLiteral("张三\n王 小明\n攸\n\nabc 张\r\n").toUtf8());
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished());
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(tool.readAllStandardOutput(), output);
    }
};

QTEST_GUILESS_MAIN(TestPinyin)
#include "test_pinyin.moc"
