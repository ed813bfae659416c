// The help window ("TessaHelp"): the help of the active language, in the folder that the
// language text "CompiledHelpFile" names under the program folder, with its contents,
// keyword index and full-text search beside the page. One window serves the program.
#pragma once

#include "app/HelpBook.h"

#include <QWidget>
#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTextBrowser;

namespace tessarin
{

class THelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit THelpWindow(QWidget *parent = nullptr);
    ~THelpWindow() override;

    // Reads the help folder (with a trailing "/") unless it is the one open.
    void openBook(const QString &folder);
    const HelpBook &book() const { return *m_book; }

    // Shows a page of the book; a page that does not exist is reported in the page view.
    void showPage(const QString &page);
    QString currentPage() const { return m_page; }

    QTabWidget *HelpTabs;
    QListWidget *ContentsList, *IndexList, *SearchResults;
    QLineEdit *IndexKey, *SearchText;
    QPushButton *btnSearch;
    QTextBrowser *HelpView;

public Q_SLOTS:
    void IndexKeyChange();
    void btnSearchClick();

private:
    void fillLists();

    std::unique_ptr<HelpBook> m_book;
    QString m_page;
};

// The help folder of the active language, with a trailing "/".
QString HelpFolder();

// The open help window, or null.
THelpWindow *HelpWindow();

// After a change of language: the open help window shows the book of the new language and
// its texts.
void FollowLanguageInHelp();

// ShowHelp: the page of a keyword, or the welcome page when no page has it.
void ShowHelpWindow(const QString &keyword);
// The table of contents, in a help window opened afresh.
void ShowHelpContents();
// The keyword index with an empty keyword.
void ShowHelpIndex();
// The search page with an empty query.
void ShowHelpSearch();

} // namespace tessarin
