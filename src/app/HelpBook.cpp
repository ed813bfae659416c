/*
 * Indexes a folder of HTML help pages once, at construction, into Page records of path, title,
 * keywords and plain text held in memory. Pages under HTML/ are ordered first as contents.txt
 * lists them, then the rest in sorted path order. keywords, pageOf, search and title all read only
 * those records and never read the files again.
 */
#include "app/HelpBook.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace tessarin
{

namespace
{

QString readText(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty string, which yields a page with no title,
    // keywords or text.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

HelpBook::Page readPage(const QString &folder, const QString &path)
{
    // The match is non-greedy and spans lines, so the first title is taken even when it wraps; the
    // HTML fragment conversion then decodes any entities in it.
    static const QRegularExpression titleTag(QStringLiteral("<title>(.*?)</title>"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression keywordsTag(
        QStringLiteral("<meta\\s+name=\"keywords\"\\s+content=\"([^\"]*)\""),
        QRegularExpression::CaseInsensitiveOption);
    // Both ASCII and full-width commas and semicolons separate keywords.
    static const QRegularExpression separators(QStringLiteral("[,;，；]"));

    const QString html = readText(folder + path);
    HelpBook::Page page;
    page.path = path;
    page.title = QTextDocumentFragment::fromHtml(titleTag.match(html).captured(1)).toPlainText().simplified();
    for (const QString &word : keywordsTag.match(html).captured(1).split(separators, Qt::SkipEmptyParts))
        if (const QString keyword = word.simplified(); !keyword.isEmpty()) page.keywords.append(keyword);
    page.text = QTextDocumentFragment::fromHtml(html).toPlainText();
    return page;
}

} // namespace

// A trailing slash is ensured, so the folder and the relative paths can be joined by plain
// concatenation.
HelpBook::HelpBook(const QString &folder) : m_folder(folder.endsWith(u'/') ? folder : folder + u'/')
{
    QStringList all;
    QDirIterator pages(m_folder + QStringLiteral("HTML"), {QStringLiteral("*.htm"), QStringLiteral("*.html")},
                       QDir::Files);
    while (pages.hasNext())
        all.append(QDir(m_folder).relativeFilePath(pages.next()));
    all.sort();

    QStringList ordered;
    for (const QString &line : readText(m_folder + QStringLiteral("contents.txt")).split(u'\n')) {
        const QString path = line.trimmed();
        // Lines naming files that do not exist, blank lines and repeated entries are skipped.
        if (all.contains(path) && !ordered.contains(path)) ordered.append(path);
    }
    for (const QString &path : std::as_const(all))
        if (!ordered.contains(path)) ordered.append(path);
    for (const QString &path : std::as_const(ordered))
        m_pages.append(readPage(m_folder, path));
}

QStringList HelpBook::keywords() const
{
    QStringList words;
    for (const Page &page : m_pages)
        for (const QString &keyword : page.keywords)
            if (!words.contains(keyword, Qt::CaseInsensitive)) words.append(keyword);
    // Chinese keywords in pinyin order, as a Chinese index is read; Latin ones alphabetically.
    QCollator order(QLocale(QLocale::Chinese, QLocale::China));
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(words.begin(), words.end(), order);
    return words;
}

QString HelpBook::pageOf(const QString &keyword) const
{
    const QString wanted = keyword.simplified();
    // The first page in page order that lists the keyword wins; an unknown keyword leads to the
    // welcome page.
    for (const Page &page : m_pages)
        if (page.keywords.contains(wanted, Qt::CaseInsensitive)) return page.path;
    return welcomePage();
}

QStringList HelpBook::search(const QString &query) const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Every word must appear, in any letter case, in the text or the title. An empty or blank
    // query finds nothing rather than every page.
    const QStringList words = query.split(blanks, Qt::SkipEmptyParts);
    QStringList found;
    if (words.isEmpty()) return found;
    for (const Page &page : m_pages) {
        const bool all = std::all_of(words.begin(), words.end(), [&page](const QString &word) {
            return page.text.contains(word, Qt::CaseInsensitive) ||
                   page.title.contains(word, Qt::CaseInsensitive);
        });
        if (all) found.append(page.path);
    }
    return found;
}

QString HelpBook::title(const QString &page) const
{
    for (const Page &p : m_pages)
        if (p.path == page) return p.title.isEmpty() ? p.path : p.title;
    return page;
}

} // namespace tessarin
