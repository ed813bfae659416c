// Language files: parsing, the fallback to English, the system language name, and the
// shipped files (complete, alike in keys, and fit for the recurrence descriptions that
// are stored built from their words).
#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace tessarin;

namespace
{

// These are the three shipped language files. kShipped[0] must be English.ini, because
// shippedFilesAreComplete uses it as the reference the other two are compared with.
const QStringList kShipped = {QStringLiteral("English.ini"), QStringLiteral("中文(中国).ini"),
                              QStringLiteral("中文(繁體).ini")};

// Writes text as GBK, the encoding the language files are read in. If the open fails, QVERIFY
// records the failure and returns only from this helper.
void writeGbk(const QString &path, const QString &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(toGbk(text));
}

} // namespace

class TestLangFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test. Closing the active file and resetting the session means each test
    // loads its language afresh, so no LangName or loaded file carries over from the test before.
    void init()
    {
        CloseLangFile();
        session() = Session();
    }

    void parseRules()
    {
        // The orphan key comes before any section and is counted in none. The semicolon line is a
        // comment. Blanks around keys and values are trimmed unless the value is quoted, and *|*
        // becomes a newline. Of the two SoftName keys the first wins. The line with no '=' adds
        // nothing, and the blanks inside "[ mainform ]" are trimmed.
        const LangFile f = LangFile::parse(toGbk(QStringLiteral("orphan=before any section\r\n"
                                                                "[Misc]\r\n"
                                                                "; a comment=not a key\r\n"
                                                                "SoftName = 黛岚个人助理 \r\n"
                                                                "TwoLines=第一行*|*第二行\r\n"
                                                                "Quoted=\" keeps blanks \"\r\n"
                                                                "softname=second one loses\r\n"
                                                                "no equals sign\r\n"
                                                                "[ mainform ]\r\n"
                                                                "Label1.C=Caption\r\n")));
        // Section and key names are matched without regard to case, and the trailing blank of the
        // value is gone.
        QCOMPARE(f.text("MISC", "softName"), QStringLiteral("黛岚个人助理"));
        QCOMPARE(f.text("Misc", "TwoLines"), QStringLiteral("第一行\n第二行"));
        QCOMPARE(f.text("Misc", "Quoted"), QStringLiteral(" keeps blanks "));
        QCOMPARE(f.text("MainForm", "label1.c"), QStringLiteral("Caption"));
        QCOMPARE(f.text("Misc", "Missing"), QString());
        QCOMPARE(f.text("Nowhere", "SoftName"), QString());
        QVERIFY(!f.contains("Misc", "; a comment"));
        // Misc holds three keys, SoftName, TwoLines and Quoted; the duplicate, the comment, the
        // line without '=' and the orphan add none.
        QCOMPARE(f.keys("misc").size(), 3);
    }

    void systemLanguageName_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        // Singapore goes with the mainland to the simplified file, and Hong Kong and Macao go with
        // Taiwan to the traditional one. Other locales get an English "Language (Country)" name,
        // and C gets an empty one.
        QTest::newRow("mainland") << "zh_CN"
                                  << "中文(中国)";
        QTest::newRow("Singapore") << "zh_SG"
                                   << "中文(中国)";
        QTest::newRow("Taiwan") << "zh_TW"
                                << "中文(繁體)";
        QTest::newRow("Hong Kong") << "zh_HK"
                                   << "中文(繁體)";
        QTest::newRow("Macao") << "zh_MO"
                               << "中文(繁體)";
        QTest::newRow("US English") << "en_US"
                                    << "English (United States)";
        QTest::newRow("German") << "de_DE"
                                << "German (Germany)";
        QTest::newRow("C locale") << "C"
                                  << "";
    }

    void systemLanguageName()
    {
        QFETCH(QString, locale);
        QFETCH(QString, name);
        QCOMPARE(GetSystemLanguageName(QLocale(locale)), name);
    }

    // Any name without a file reads English.ini; with neither, every key is empty.
    void fallbackToEnglish()
    {
        // The language folder gets just the two files written below, as the ListLanguageFiles
        // check confirms.
        test::StagedFolder folder(false);
        QVERIFY(QDir().mkpath(folder.path() + "language"));
        writeGbk(folder.path() + "language/English.ini", "[Misc]\nSoftName=Tessarin\n");
        writeGbk(folder.path() + "language/中文(中国).ini", "[Misc]\nSoftName=黛岚个人助理\n");

        // There is no "English (United States).ini", so the first lookup falls back to
        // English.ini. The one-argument GetLangStr reads the Misc section.
        session().LangName = GetSystemLanguageName(QLocale("en_US"));
        QCOMPARE(GetLangStr("SoftName"), QStringLiteral("Tessarin"));
        QCOMPARE(ActiveLangFile().fileName(), QStringLiteral("English.ini"));

        // OpenLangFile also makes the file it returns the active one, so GetLangStr now reads the
        // Chinese text although LangName is unchanged.
        QCOMPARE(OpenLangFile("中文(中国).ini").text("Misc", "SoftName"), QStringLiteral("黛岚个人助理"));
        QCOMPARE(GetLangStr("Misc", "SoftName"), QStringLiteral("黛岚个人助理"));
        // The list gives file names with their .ini extension, English first.
        QCOMPARE(ListLanguageFiles(), QStringList({"English.ini", "中文(中国).ini"}));

        // With English.ini gone, a name with no file still counts as loaded, and each lookup gives
        // an empty string rather than failing.
        QVERIFY(QFile::remove(folder.path() + "language/English.ini"));
        OpenLangFile("English (United States).ini");
        QVERIFY(LangFileLoaded());
        QCOMPARE(GetLangStr("SoftName"), QString());
    }

    // Every key the code asks for is in all three shipped files, and the files hold the
    // same sections and keys.
    void shippedFilesAreComplete()
    {
        // Each shipped file is checked on its own first, so a missing one is named in the failure.
        test::StagedFolder folder;
        for (const QString &name : kShipped)
            QVERIFY2(QFile::exists(folder.path() + "language/" + name), qPrintable(name));

        // English is the reference. The other files must hold exactly its sections and, in each
        // section, exactly its keys; the lists are compared sorted, so order inside a file does
        // not matter.
        const LangFile english = OpenLangFile(kShipped[0]);
        for (const QString &name : kShipped.mid(1)) {
            const LangFile other = OpenLangFile(name);
            QCOMPARE(other.fileName(), name);
            // The lambda takes the list by value, so sorting leaves the file's own list untouched.
            auto sorted = [](QStringList l) {
                l.sort();
                return l;
            };
            QCOMPARE(sorted(other.sections()), sorted(english.sections()));
            for (const QString &section : english.sections())
                QCOMPARE(sorted(other.keys(section)), sorted(english.keys(section)));
        }

        // GetLangStr("Key") or GetLangStr("Section", "Key"), literals plain or wrapped.
        const QString quoted = QStringLiteral("(?:QStringLiteral\\(\\s*|u)?\"([^\"]+)\"\\)?");
        // Each argument may be a plain "Key", QStringLiteral("Key") or u"Key". Capture 1 is the
        // first literal and capture 2 the optional second one. A call whose argument is a variable
        // or an expression does not match and goes unchecked.
        const QRegularExpression call(QStringLiteral("GetLangStr\\(\\s*") + quoted +
                                      QStringLiteral("(?:\\s*,\\s*") + quoted + QStringLiteral(")?"));
        QSet<QString> missing;
        int calls = 0;
        QDirIterator it(QStringLiteral(TESSARIN_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile source(it.next());
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QString code = QString::fromUtf8(source.readAll());
            for (const QRegularExpressionMatch &m : call.globalMatch(code)) {
                // With one literal the key belongs to Misc. With two, the first is the section:
                // GetLangStr("Misc", "SoftName") gives section Misc and key SoftName.
                const bool misc = m.captured(2).isEmpty();
                const QString section = misc ? QStringLiteral("Misc") : m.captured(1);
                const QString key = misc ? m.captured(1) : m.captured(2);
                ++calls;
                // Only English is searched; the section and key comparison above carries the
                // result over to the other two files.
                if (!english.contains(section, key))
                    missing << section + u'/' + key + QStringLiteral(" in ") + it.fileName();
            }
        }
        // Fails if the source path or the pattern finds no call at all, which would otherwise
        // leave missing empty and let the test pass.
        QVERIFY(calls > 0);
        // Missing keys are gathered in a set, so each section/key/file is listed once, and all of
        // them are reported together.
        QVERIFY2(missing.isEmpty(), qPrintable(QStringList(missing.values()).join(", ")));
    }

    // The recurrence descriptions are stored built from these words and recognised by
    // byte-wise substring tests against them.
    void recurrenceWords_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &name : kShipped)
            QTest::newRow(qPrintable(name)) << name;
    }

    void recurrenceWords()
    {
        QFETCH(QString, file);
        test::StagedFolder folder;
        const LangFile lang = OpenLangFile(file);
        auto word = [&](const char *key) { return lang.text("Misc", key); };
        // weekstr is seven two-byte GBK letters, one per weekday, so it must be 14 bytes. Letter j
        // sits at bytes 2j-2 and 2j-1; weekday 3, for example, at bytes 4 and 5.
        const QByteArray weekstr = toGbk(word("weekstr"));
        QCOMPARE(weekstr.size(), 14);

        QString allDays;
        for (int k = 1; k <= 7; ++k) {
            const QString abbr = word(qPrintable(QStringLiteral("AbbrDay%1").arg(k)));
            allDays += abbr + u';';
            // A rule for weekday k alone holds k's letter and no other.
            const QByteArray single = toGbk(word("Every") + "100" + word("UnitWeek") + '(' + abbr + ";)");
            for (int j = 1; j <= 7; ++j)
                QVERIFY2(single.contains(weekstr.mid(2 * j - 2, 2)) == (j == k),
                         qPrintable(QStringLiteral("AbbrDay%1 and letter %2").arg(k).arg(j)));
        }
        // All seven days make the longest weekly form built here, and it must fit in 50 GBK bytes.
        const QString fullWeek = word("Every") + "100" + word("UnitWeek") + '(' + allDays + ')';
        QVERIFY2(gbkLength(fullWeek) <= 50, qPrintable(fullWeek));

        // "Week" tells the week-of-month form from the same-day form.
        const QByteArray weekWord = toGbk(word("Week"));
        // An empty Week word is contained in every text, which would make the checks below
        // meaningless.
        QVERIFY(!weekWord.isEmpty());
        // No monthly same-day rule and no yearly date rule, for any month 1 to 12 and day 1 to 31,
        // may contain the Week bytes, or it would be taken for the week-of-month form.
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= 31; ++d) {
                const QString monthly = word("Every") + "1000" + word("UnitMon") + '(' + word("ThatMonThe") +
                                        ' ' + QString::number(d) + ' ' + word("UnitDay") + ')';
                const QString yearly = word("Every") + "10" + word("UnitYear") + '(' + QString::number(m) +
                                       ' ' + word("UnitMon") + ' ' + QString::number(d) + ' ' +
                                       word("UnitDay") + ')';
                QVERIFY2(!toGbk(monthly).contains(weekWord), qPrintable(monthly));
                QVERIFY2(!toGbk(yearly).contains(weekWord), qPrintable(yearly));
                // Every yearly form built here, up to two-digit month and day, must fit in 50 GBK
                // bytes.
                QVERIFY(gbkLength(yearly) <= 50);
            }
        }
        const QString weekForm = word("MonThe") + " 5 " + word("UnitWeek") + ' ';
        // The week-of-month form, by contrast, must contain the Week bytes.
        QVERIFY(toGbk(weekForm).contains(weekWord));

        // Counts are read back by removing the words around them.
        QString daily = word("Every") + "12" + word("UnitDay");
        // Removing Every and then UnitDay from "Every12UnitDay" must leave exactly "12". So
        // neither word may contain digits, or text that would survive the removals.
        QCOMPARE(daily.remove(word("Every")).remove(word("UnitDay")), QStringLiteral("12"));
        QString restart = word("AfterTaskEnd") + "3" + word("UnitMon") + word("Restart");
        // UnitMon and Restart are removed together as one string, so in the stored form they must
        // be adjacent; only "3" may be left.
        QCOMPARE(restart.remove(word("AfterTaskEnd")).remove(word("UnitMon") + word("Restart")),
                 QStringLiteral("3"));
        QVERIFY(!word("Finished").isEmpty());
        // Both keys must give the same, nonempty word.
        QCOMPARE(word("HaveFinished"), word("Finished"));
    }
};

QTEST_MAIN(TestLangFile)
#include "test_langfile.moc"
