/*
 * Runs one help window for the whole program, held in a guarded pointer that empties when the
 * closed window deletes itself. Each Show function goes through openWindow, which creates and
 * centres a window when none exists, loads the active language's book, translates the window and
 * brings it to the front; the function then picks a tab and a page. The lists keep page paths in
 * their items, and every route to a page ends in showPage, which records it in m_page. Links
 * followed inside the viewer update m_page through sourceChanged.
 */
#include "app/HelpWindow.h"

#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "ui/NamedControl.h"
#include "ui/Translate.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tessarin
{

namespace
{

// Becomes null by itself once the window, closed with WA_DeleteOnClose, is deleted, so the next
// request builds a new one.
QPointer<THelpWindow> g_window;

// Lists hold page paths behind their titles.
QListWidgetItem *pageItem(const HelpBook &book, const QString &page, QListWidget *list)
{
    // The title is what the user sees, while the path under Qt::UserRole is what showPage needs,
    // so no item is looked up by its title.
    auto *item = new QListWidgetItem(book.title(page), list);
    item->setData(Qt::UserRole, page);
    return item;
}

// A new window fits the screen's free area and sits in its middle.
void placeOnScreen(QWidget &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    // Room for the frame the window manager draws around it.
    const QSize room = free.size() - QSize(40, 80);
    window.resize(window.size().boundedTo(room));
    QRect frame(QPoint(), window.size());
    frame.moveCenter(free.center());
    window.move(frame.topLeft());
}

THelpWindow &openWindow()
{
    if (!g_window) {
        g_window = new THelpWindow;
        g_window->setAttribute(Qt::WA_DeleteOnClose);
        placeOnScreen(*g_window);
    }
    // Called on every request, also for a window that already exists: openBook rereads only when
    // the folder differs or the open book has no pages.
    g_window->openBook(HelpFolder());
    ApplyLanguage(g_window);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return *g_window;
}

} // namespace

// The book starts with an empty folder and no pages, so the first openBook always reads.
THelpWindow::THelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), m_book(std::make_unique<HelpBook>(QString()))
{
    setObjectName(QStringLiteral("TessaHelp"));
    resize(860, 600);

    HelpTabs = namedControl<QTabWidget>(this, "HelpTabs");
    auto *contents = namedControl<QWidget>(HelpTabs, "tsContents");
    ContentsList = namedControl<QListWidget>(contents, "ContentsList");
    (new QVBoxLayout(contents))->addWidget(ContentsList);
    HelpTabs->addTab(contents, QStringLiteral("Contents"));

    auto *index = namedControl<QWidget>(HelpTabs, "tsIndex");
    IndexKey = namedControl<QLineEdit>(index, "IndexKey");
    IndexList = namedControl<QListWidget>(index, "IndexList");
    auto *indexColumn = new QVBoxLayout(index);
    indexColumn->addWidget(IndexKey);
    indexColumn->addWidget(IndexList);
    HelpTabs->addTab(index, QStringLiteral("Index"));

    auto *search = namedControl<QWidget>(HelpTabs, "tsSearch");
    SearchText = namedControl<QLineEdit>(search, "SearchText");
    btnSearch = namedControl<QPushButton>(search, "btnSearch");
    btnSearch->setText(QStringLiteral("Search"));
    SearchResults = namedControl<QListWidget>(search, "SearchResults");
    auto *searchColumn = new QVBoxLayout(search);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(SearchText);
    searchRow->addWidget(btnSearch);
    searchColumn->addLayout(searchRow);
    searchColumn->addWidget(SearchResults);
    HelpTabs->addTab(search, QStringLiteral("Search"));

    HelpView = namedControl<QTextBrowser>(this, "HelpView");
    HelpView->setOpenExternalLinks(true);
    auto *split = new QSplitter(this);
    split->addWidget(HelpTabs);
    split->addWidget(HelpView);
    split->setStretchFactor(1, 3);
    (new QHBoxLayout(this))->addWidget(split);

    // Contents and search items carry their paths. Index items carry only the keyword, which
    // pageOf turns into a page, or into the welcome page when no page has it.
    const auto openItem = [this](QListWidgetItem *item) { showPage(item->data(Qt::UserRole).toString()); };
    connect(ContentsList, &QListWidget::itemActivated, this, openItem);
    connect(ContentsList, &QListWidget::itemClicked, this, openItem);
    connect(SearchResults, &QListWidget::itemActivated, this, openItem);
    connect(SearchResults, &QListWidget::itemClicked, this, openItem);
    // Only activation opens an index entry, so a click merely selects it; Return in IndexKey opens
    // the selected entry.
    connect(IndexList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { showPage(m_book->pageOf(item->text())); });
    connect(IndexKey, &QLineEdit::textEdited, this, &THelpWindow::IndexKeyChange);
    connect(IndexKey, &QLineEdit::returnPressed, this, [this] {
        if (QListWidgetItem *item = IndexList->currentItem()) showPage(m_book->pageOf(item->text()));
    });
    connect(SearchText, &QLineEdit::returnPressed, this, &THelpWindow::btnSearchClick);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    connect(btnSearch, &QPushButton::clicked, this, &THelpWindow::btnSearchClick);
    // The absolute file path minus the folder's length is the book-relative path:
    // "/x/help/English/HTML/A.htm" with the folder "/x/help/English/" gives "HTML/A.htm".
    connect(HelpView, &QTextBrowser::sourceChanged, this, [this](const QUrl &url) {
        if (url.isLocalFile())
            m_page = QFileInfo(url.toLocalFile()).absoluteFilePath().remove(0, m_book->folder().size());
    });
}

THelpWindow::~THelpWindow() = default;

void THelpWindow::openBook(const QString &folder)
{
    // A book without pages is read again, so a folder that was missing before is tried again on
    // the next request.
    if (m_book->folder() == folder && !m_book->isEmpty()) return;
    m_book = std::make_unique<HelpBook>(folder);
    fillLists();
}

void THelpWindow::fillLists()
{
    ContentsList->clear();
    for (const HelpBook::Page &page : m_book->pages())
        pageItem(*m_book, page.path, ContentsList);
    IndexList->clear();
    IndexList->addItems(m_book->keywords());
    // Old results name pages of the previous book, so they are cleared as well.
    SearchResults->clear();
}

void THelpWindow::showPage(const QString &page)
{
    const QString file = m_book->absolutePath(page);
    // Recorded even when the file is missing, so a later change of language still tries the same
    // page.
    m_page = page;
    if (!QFileInfo::exists(file)) {
        HelpView->setPlainText(GetLangStr(QStringLiteral("TessaHelp"), QStringLiteral("NoHelpFile")) + u' ' +
                               file);
        return;
    }
    HelpView->setSource(QUrl::fromLocalFile(file));
}

void THelpWindow::IndexKeyChange()
{
    const QString typed = IndexKey->text().trimmed();
    // Selects the first keyword that begins with the typed text, ignoring case. Because keywords()
    // sorts without regard to case, this is the first match in alphabetical order. Empty text
    // matches the first row; when nothing matches, the selection stays as it was.
    for (int i = 0; i < IndexList->count(); ++i) {
        if (IndexList->item(i)->text().startsWith(typed, Qt::CaseInsensitive)) {
            IndexList->setCurrentRow(i);
            IndexList->scrollToItem(IndexList->item(i), QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void THelpWindow::btnSearchClick()
{
    SearchResults->clear();
    for (const QString &page : m_book->search(SearchText->text()))
        pageItem(*m_book, page, SearchResults);
    // The first hit is shown at once; with no hits the view keeps its page.
    if (SearchResults->count() > 0) {
        SearchResults->setCurrentRow(0);
        showPage(SearchResults->item(0)->data(Qt::UserRole).toString());
    }
}

QString HelpFolder()
{
    QString folder = GetLangStr(QStringLiteral("CompiledHelpFile"));
    // Example: when the language has no such text, the result is shippedPath() + "help/English/".
    if (folder.isEmpty()) folder = QStringLiteral("help/English");
    return shippedPath() + folder + u'/';
}

THelpWindow *HelpWindow()
{
    return g_window;
}

void FollowLanguageInHelp()
{
    if (!g_window) return;
    // Read before the new book opens, so the same relative page can be looked up in it; an empty
    // page means nothing has been shown yet.
    const QString page = g_window->currentPage();
    g_window->openBook(HelpFolder());
    ApplyLanguage(g_window);
    // The same page in the other language's book, where it has one.
    g_window->showPage(page.isEmpty() ? HelpBook::welcomePage() : page);
}

void ShowHelpWindow(const QString &keyword)
{
    THelpWindow &window = openWindow();
    window.showPage(window.book().pageOf(keyword));
}

void ShowHelpContents()
{
    // Deleting a null pointer does nothing. Otherwise the old window goes, and the new one gets
    // its starting size, placement and first tab again.
    delete g_window;
    THelpWindow &window = openWindow();
    // Tab indices follow the constructor's addTab order: 0 contents, 1 index, 2 search.
    window.HelpTabs->setCurrentIndex(0);
    const QList<HelpBook::Page> &pages = window.book().pages();
    window.showPage(pages.isEmpty() ? HelpBook::welcomePage() : pages.first().path);
}

void ShowHelpIndex()
{
    THelpWindow &window = openWindow();
    window.HelpTabs->setCurrentIndex(1);
    window.IndexKey->clear();
    window.IndexKey->setFocus();
    // Only an empty view gets the welcome page; a page already shown stays.
    if (window.currentPage().isEmpty()) window.showPage(HelpBook::welcomePage());
}

void ShowHelpSearch()
{
    THelpWindow &window = openWindow();
    window.HelpTabs->setCurrentIndex(2);
    window.SearchText->clear();
    window.SearchResults->clear();
    window.SearchText->setFocus();
    if (window.currentPage().isEmpty()) window.showPage(HelpBook::welcomePage());
}

} // namespace tessarin
