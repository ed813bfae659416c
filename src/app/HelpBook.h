// The help of one language: the HTML pages of a folder (appPath() + "help/<language>/"),
// with a table of contents, a keyword index and a full-text search over them.
//
// Folder layout:
//   contents.txt  the pages of the table of contents in order, one path a line (UTF-8)
//   HTML/*.htm    the pages (UTF-8); each names its title in <title> and its index
//                 keywords in <meta name="keywords" content="word, word">
// Pages not named in contents.txt follow the listed ones in path order. Paths are
// relative to the folder and use "/".
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tessarin
{

class HelpBook
{
public:
    // The page shown when a keyword is not in the index.
    static QString welcomePage() { return QStringLiteral("HTML/Welcome.htm"); }

    struct Page {
        QString path;
        QString title;
        QStringList keywords;
        QString text; // the page as plain text, for the search
    };

    // Reads every page of `folder`; a missing folder gives a book without pages.
    explicit HelpBook(const QString &folder);

    QString folder() const { return m_folder; } // with a trailing "/"
    bool isEmpty() const { return m_pages.isEmpty(); }
    // The pages in the order of the table of contents.
    const QList<Page> &pages() const { return m_pages; }
    QString absolutePath(const QString &page) const { return m_folder + page; }

    // Every keyword of the index, sorted without regard to case.
    QStringList keywords() const;
    // The first page whose keywords hold `keyword` (letter case ignored); the welcome page
    // when none does.
    QString pageOf(const QString &keyword) const;
    // The pages whose text holds every blank-separated word of `query`, letter case
    // ignored, in contents order; none for an empty query.
    QStringList search(const QString &query) const;
    // The title of a page, or its path when it has none.
    QString title(const QString &page) const;

private:
    QString m_folder;
    QList<Page> m_pages;
};

} // namespace tessarin
