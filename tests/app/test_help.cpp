// Help: the book of a help folder (contents order, keyword index, full-text search), the
// shipped books of the three languages, and the help window the Help menu and the help
// buttons open.
#include "app/HelpWindow.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

using namespace tessarin;

namespace
{

// Creates the parent folders first, so a page under HTML/ can be written into a folder that does
// not exist yet.
void writeFile(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// Writes folder/HTML/name with the keywords in a keywords meta tag and the title in both the title
// element and the heading; an empty title leaves both empty.
void writePage(const QString &folder, const QString &name, const QString &title, const QString &keywords,
               const QString &body)
{
    writeFile(folder + "HTML/" + name,
              QStringLiteral("<html><head><meta charset=\"utf-8\">\n<meta name=\"keywords\" content=\"%1\">\n"
                             "<title>%2</title></head><body><h1>%2</h1><p>%3</p></body></html>")
                  .arg(keywords, title, body));
}

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bookReadsContentsIndexAndText()
    {
        // The contents file names Gone.htm, which does not exist, and pads the Cards line with
        // blanks; Zebra.htm is left out of it.
        QTemporaryDir dir;
        const QString folder = dir.path() + "/help/";
        writePage(folder, "Welcome.htm", "Welcome", "welcome", "Start here.");
        writePage(folder, "Alarm.htm", "Reminders", "Reminder, hourly chime",
                  "The icon flashes when an item is due.");
        // A full-width semicolon separates keywords just as a comma does, giving contact, card and
        // reminder.
        writePage(folder, "Cards.htm", "Address book", "contact；card, reminder",
                  "Pinyin initials find a CARD.");
        writePage(folder, "Zebra.htm", "", "字体, 安装", "A page without a title, not in the contents.");
        writeFile(folder + "contents.txt",
                  "HTML/Welcome.htm\nHTML/Gone.htm\n  HTML/Cards.htm  \nHTML/Alarm.htm\n");

        const HelpBook book(folder);
        QStringList order;
        for (const HelpBook::Page &page : book.pages())
            order << page.path;
        // Pages follow the contents file: the missing page is dropped, the padded line still
        // counts, and the unlisted Zebra.htm comes last.
        QCOMPARE(order,
                 (QStringList{"HTML/Welcome.htm", "HTML/Cards.htm", "HTML/Alarm.htm", "HTML/Zebra.htm"}));
        QCOMPARE(book.title("HTML/Alarm.htm"), QStringLiteral("Reminders"));
        // A page with an empty title is titled by its path.
        QCOMPARE(book.title("HTML/Zebra.htm"), QStringLiteral("HTML/Zebra.htm"));

        // Chinese keywords in pinyin order (an, zi), not in the order of their code points.
        QCOMPARE(book.keywords(),
                 (QStringList{"安装", "字体", "card", "contact", "hourly chime", "reminder", "welcome"}));
        QCOMPARE(book.pageOf("reminder"), QStringLiteral("HTML/Cards.htm")); // the first in contents order
        // Blanks around and inside a keyword are folded and its case ignored before it is looked
        // up.
        QCOMPARE(book.pageOf("  Hourly   chime "), QStringLiteral("HTML/Alarm.htm"));
        // An unknown keyword leads to the welcome page, not to an empty path.
        QCOMPARE(book.pageOf("no such word"), HelpBook::welcomePage());

        // Every search word has to occur in the same page, in any case: card and pinyin both occur
        // in the Cards body, while card and flashes are on two different pages and find nothing.
        QCOMPARE(book.search("card pinyin"), QStringList{"HTML/Cards.htm"});
        QCOMPARE(book.search("ICON due"), QStringList{"HTML/Alarm.htm"});
        QCOMPARE(book.search("Reminders"), QStringList{"HTML/Alarm.htm"}); // the title counts
        QCOMPARE(book.search("card flashes"), QStringList());
        // A query of blanks only finds no page.
        QCOMPARE(book.search("  "), QStringList());

        // A folder that does not exist gives an empty book.
        QVERIFY(HelpBook(dir.path() + "/missing").isEmpty());
    }

    // Each language name serves both as the session language and as the base name of its language
    // file.
    void shippedBooks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("simplified Chinese") << "中文(中国)";
        QTest::newRow("traditional Chinese") << "中文(繁體)";
    }
    void shippedBooks()
    {
        QFETCH(QString, language);
        // Each row gets its own staged folder, so language and help files do not carry over
        // between rows.
        test::StagedFolder stage;
        session().LangName = language;
        OpenLangFile(language + ".ini");
        const HelpBook book(HelpFolder());
        QVERIFY2(!book.isEmpty(), qPrintable(HelpFolder()));
        // The first page of each shipped book is the welcome page.
        QCOMPARE(book.pages().first().path, HelpBook::welcomePage());

        // Captures relative links only: a target holding # or : never matches, so anchors,
        // fragments and links with a scheme are not checked.
        static const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)\""));
        for (const HelpBook::Page &page : book.pages()) {
            QVERIFY2(!page.title.isEmpty() && !page.keywords.isEmpty(), qPrintable(page.path));
            QFile file(book.absolutePath(page.path));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(file.readAll());
            // A line break between two Chinese characters would show as a stray space.
            static const QRegularExpression brokenLine(
                QStringLiteral("[^\\x{0}-\\x{7f}]\\n\\s*[^\\x{0}-\\x{7f}]"));
            // The pattern is a non-ASCII character, a line break, optional blanks, then another
            // non-ASCII character.
            QVERIFY2(!brokenLine.match(html).hasMatch(), qPrintable(page.path));
            for (const QRegularExpressionMatch &m : link.globalMatch(html)) {
                // A link is resolved against the folder of the page that holds it.
                const QString target = QFileInfo(book.absolutePath(page.path)).dir().filePath(m.captured(1));
                QVERIFY2(QFileInfo::exists(target), qPrintable(page.path + " -> " + m.captured(1)));
            }
        }
        // The keywords the help buttons of the windows ask for.
        for (const char *key : {"CalendarDetail", "CalendarPrompt", "SelectContacts", "SearchCalendarItem"}) {
            // The keyword comes from the language file, so each language's book must index that
            // window's word in its own language.
            const QString keyword = GetLangStr(QString::fromLatin1(key));
            QVERIFY2(book.pageOf(keyword) != HelpBook::welcomePage(), key);
        }
    }

    void helpWindowServesTheHelpCommands()
    {
        test::StagedFolder stage;
        session().LangName = QStringLiteral("English");
        OpenLangFile("English.ini");

        // The reminder keyword of the English language file leads to Reminders.htm, whose text
        // holds Hourly chime.
        ShowHelpWindow(GetLangStr("CalendarPrompt"));
        THelpWindow *window = HelpWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->currentPage(), QStringLiteral("HTML/Reminders.htm"));
        QVERIFY(window->HelpView->toPlainText().contains("Hourly chime"));
        ShowHelpWindow("no such keyword");
        // A second request reuses the open help window and only changes its page.
        QCOMPARE(HelpWindow(), window);
        QCOMPARE(window->currentPage(), HelpBook::welcomePage());

        ShowHelpSearch();
        // The search tab is index 2, the index tab 1 and the contents tab 0.
        QCOMPARE(window->HelpTabs->currentIndex(), 2);
        QTest::keyClicks(window->SearchText, "search box");
        window->btnSearch->click();
        // The search finds one page and shows it at once.
        QCOMPARE(window->SearchResults->count(), 1);
        QCOMPARE(window->currentPage(), QStringLiteral("HTML/AddressBook.htm"));

        ShowHelpIndex();
        QCOMPARE(window->HelpTabs->currentIndex(), 1);
        QVERIFY(window->IndexKey->text().isEmpty());
        QVERIFY(window->IndexList->count() > 20);

        const QPointer<THelpWindow> before = window;
        ShowHelpContents();
        QVERIFY(!before); // the contents open in a new window
        window = HelpWindow();
        QCOMPARE(window->HelpTabs->currentIndex(), 0);
        // The English book lists ten pages in its contents and opens on the welcome page.
        QCOMPARE(window->ContentsList->count(), 10);
        QCOMPARE(window->currentPage(), HelpBook::welcomePage());
        QCOMPARE(window->windowTitle(), QStringLiteral("Tessarin Help"));

        // On screen, whole; Esc closes it.
        QVERIFY(window->screen()->availableGeometry().contains(window->geometry()));
        QPointer<THelpWindow> open = window;
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Escape);
        // The window is either deleted or hidden after Esc.
        QVERIFY(!open || !open->isVisible());

        // Without the English help folder the window still opens and shows the language file's
        // NoHelpFile text.
        QVERIFY(QDir(stage.path() + "help/English").removeRecursively());
        ShowHelpContents();
        QVERIFY(HelpWindow()->HelpView->toPlainText().startsWith(GetLangStr("TessaHelp", "NoHelpFile")));
        // Deletes the window the last call left open.
        delete HelpWindow();
    }
};

QTEST_MAIN(TestHelp)
#include "test_help.moc"
