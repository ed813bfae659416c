/*
 * Runs the address book's main window over the data module's AddrBook table. A keyword box and a
 * tree of relations and groups on the left choose which cards the table shows; a list and a card
 * editor on the right show and edit the current card; a tool bar drives saving, import, export,
 * reports and batch edits. The table is the shared state: the list model, the editor and the tree
 * counts all read it, and cardMoved resyncs the list selection, the editor and the photo whenever
 * the table scrolls or changes. Most actions first need CardPage->post() to succeed and stop when
 * it refuses.
 */
#include "addressbook/windows/AddrBook.h"

#include "addressbook/AddrCard.h"
#include "addressbook/AddrExport.h"
#include "addressbook/AddrSearch.h"
#include "addressbook/AddrVCard.h"
#include "addressbook/windows/AddrBatMod.h"
#include "addressbook/windows/AddrCardEditor.h"
#include "addressbook/windows/AddrImp.h"
#include "notebook/MemberStore.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "platform/ToneSink.h"
#include "report/LayoutFolder.h"
#include "report/windows/RunReport.h"
#include "storage/Settings.h"
#include "storage/TableModel.h"
#include "storage/datamod.h"
#include "ui/FormToolBar.h"
#include "ui/Messages.h"
#include "ui/TransferProgress.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDrag>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace tessarin
{

namespace
{

// Set by the constructor and cleared by the destructor only while it still points at that window,
// so AddrBookFrm() returns the last window built, or null once it is gone.
TAddrBookFrm *g_addrBookFrm = nullptr;

// The drag format for a card dragged from the list; the payload is the card's name, but a drop
// acts on the table's current card.
const QString kCardMime = QStringLiteral("application/x-tessarin-addrcard");
const QString kSection = QStringLiteral("AddrBookFrm/");
// Tree items keep their bare name under this role, while their text adds the count, as in
// "Friends(12)".
constexpr int kNameRole = Qt::UserRole;

QSettings placement()
{
    // Column widths, the editor's page and the panel width are kept in Tessarin.ini in the
    // program's folder, under the AddrBookFrm group.
    return QSettings(appPath() + QStringLiteral("Tessarin.ini"), QSettings::IniFormat);
}

QString photoArchiveBase()
{
    // Photos live in an archive per user, named after the session's user: user abc gives abcPhoto.
    return session().CurUserName + QStringLiteral("Photo");
}

QAction *newAction(QObject *parent, const char *name, const char *caption, const char *hint = nullptr)
{
    auto *action = new QAction(QString::fromUtf8(caption), parent);
    action->setObjectName(QLatin1String(name));
    if (hint) action->setToolTip(QString::fromUtf8(hint));
    return action;
}

QPushButton *newButton(QWidget *parent, const char *name, const char *caption)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Empty when the table has no such field, so callers can read optional columns without checking.
QString text(TDataSet &book, const char *field)
{
    const TField f = book.FieldByName(QLatin1String(field));
    return f.isValid() ? f.AsString() : QString();
}

} // namespace

TAddrBookFrm *AddrBookFrm()
{
    return g_addrBookFrm;
}

TAddrBookFrm::TAddrBookFrm(QWidget *parent) : QWidget(parent), m_book(dm().AddrBook)
{
    g_addrBookFrm = this;
    setObjectName(QStringLiteral("AddrBookFrm"));
    setWindowTitle(QStringLiteral("通讯录"));
    FormCreate();
}

TAddrBookFrm::~TAddrBookFrm()
{
    if (g_addrBookFrm == this) g_addrBookFrm = nullptr;
}

void TAddrBookFrm::buildToolBar()
{
    SubToolBar = new QToolBar(this);
    SubToolBar->setObjectName(QStringLiteral("SubToolBar"));
    SubToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnBack = newAction(this, "btnBack", "返回", "关闭通讯录窗口");
    btnSave = newAction(this, "btnSave", "存盘", "保存通讯录");
    btnNew = newAction(this, "btnNew", "新建", "创建新的名片");
    btnDel = newAction(this, "btnDel", "删除", "删除当前选中的名片");
    btnPos = newAction(this, "btnPos", "位置", "细节版面的位置切换");
    btnAddrDetail = newAction(this, "btnAddrDetail", "细节", "切换是否显示名片细节页面");
    btnAddrDetail->setCheckable(true);
    btnImp = newAction(this, "btnImp", "导入", "从外部文件导入通讯录");
    btnExp = newAction(this, "btnExp", "导出", "把当前通讯录保存为外部文件");
    btnVCardImp = newAction(this, "btnVCardImp", "导入vCard", "从vCard文件(手机通讯录)导入名片");
    btnVCardExp = newAction(this, "btnVCardExp", "导出vCard", "把当前列出的名片导出为vCard文件");
    mnPreview = newAction(this, "mnPreview", "预览", "预览名片或名片清单的打印效果");
    mnPrint = newAction(this, "mnPrint", "打印", "打印名片或名片清单");
    btnDesign = newAction(this, "btnDesign", "设计", "修改名片或名片清单的打印格式");
    TBItem1 = newAction(this, "TBItem1", "批改", "成批修改字段内容");
    for (QAction *a : {btnBack, btnSave, btnNew, btnDel, btnPos, btnAddrDetail, btnImp, btnExp, btnVCardImp,
                       btnVCardExp, mnPreview, mnPrint, btnDesign, TBItem1})
        SubToolBar->addAction(a);
    // The drop-downs of preview and print list the saved layouts; either opens the preview.
    for (QAction *a : {mnPreview, mnPrint}) {
        auto *menu = new QMenu(this);
        menu->setObjectName(a->objectName() + QStringLiteral("Menu"));
        // The menu is rebuilt each time it opens, so layouts saved since the last opening are
        // listed.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            menu->clear();
            report::fillLayoutMenu(menu, QStringLiteral("AddrBook"), [this](const QString &path) {
                // A chosen layout always runs a preview of the table, whichever of the two menus
                // it came from.
                report::ReportRequest request{report::addrBookReportName(), path, &m_book, {}, {}, {}};
                (void)report::RunReport(request, report::ReportMode::Preview, this); // shown to the user
            });
        });
        a->setMenu(menu);
        // MenuButtonPopup keeps a plain click bound to the action while the arrow opens the layout
        // menu.
        if (auto *button = qobject_cast<QToolButton *>(SubToolBar->widgetForAction(a)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    SetFormToolBar(this, SubToolBar);

    connect(btnBack, &QAction::triggered, this, &TAddrBookFrm::btnBackClick);
    connect(btnSave, &QAction::triggered, this, &TAddrBookFrm::btnSaveClick);
    connect(btnNew, &QAction::triggered, this, &TAddrBookFrm::btnNewClick);
    connect(btnDel, &QAction::triggered, this, &TAddrBookFrm::btnDelClick);
    connect(btnPos, &QAction::triggered, this, &TAddrBookFrm::btnPosClick);
    connect(btnAddrDetail, &QAction::triggered, this, &TAddrBookFrm::btnAddrDetailClick);
    connect(btnImp, &QAction::triggered, this, &TAddrBookFrm::btnImpClick);
    connect(btnExp, &QAction::triggered, this, &TAddrBookFrm::btnExpClick);
    connect(btnVCardImp, &QAction::triggered, this, &TAddrBookFrm::btnVCardImpClick);
    connect(btnVCardExp, &QAction::triggered, this, &TAddrBookFrm::btnVCardExpClick);
    connect(mnPreview, &QAction::triggered, this, &TAddrBookFrm::mnPreviewClick);
    connect(mnPrint, &QAction::triggered, this, &TAddrBookFrm::mnPrintClick);
    connect(btnDesign, &QAction::triggered, this, &TAddrBookFrm::btnDesignClick);
    connect(TBItem1, &QAction::triggered, this, &TAddrBookFrm::TBItem1Click);
}

void TAddrBookFrm::FormCreate()
{
    // Failures while opening are shown, but the window is still built.
    if (Status s = report::ensureLayoutFolder(); !s) ShowFailure(QStringLiteral("SaveFailed"), s);
    if (!m_book.Active())
        if (Status s = m_book.OpenTable(); !s) ShowFailure(QStringLiteral("ArchiveUnreadable"), s);
    // Starts with every card shown; closeEvent shows all cards again before the window goes.
    ShowAllCards(m_book);
    // The columns are read before buildList and the editor, which both lay themselves out from
    // m_columns.
    if (Status s = ReadUserAddrColumns(dm(), &m_columns); !s)
        ShowFailure(QStringLiteral("ArchiveUnreadable"), s);

    buildToolBar();
    m_split = new QSplitter(Qt::Horizontal, this);
    AddrGrpPnl = new QWidget(m_split);
    AddrGrpPnl->setObjectName(QStringLiteral("AddrGrpPnl"));
    KeyWord = new QComboBox(AddrGrpPnl);
    KeyWord->setObjectName(QStringLiteral("KeyWord"));
    KeyWord->setEditable(true);
    KeyWord->setInsertPolicy(QComboBox::NoInsert);
    // A language-file hint replaces the built-in placeholder when there is one.
    const QString hint = GetLangStr(QStringLiteral("AddrBookFrm"), QStringLiteral("KeyWord.T"));
    KeyWord->lineEdit()->setPlaceholderText(hint.isEmpty() ? QStringLiteral("<输入关键词或首拼音查找>")
                                                           : hint);
    AddrGrp = new QTreeWidget(AddrGrpPnl);
    AddrGrp->setObjectName(QStringLiteral("AddrGrp"));
    AddrGrp->setHeaderHidden(true);
    AddrGrp->setAcceptDrops(true);
    // The tree's viewport is filtered so eventFilter can accept card drags and handle drops.
    AddrGrp->viewport()->installEventFilter(this);
    auto *leftLayout = new QVBoxLayout(AddrGrpPnl);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(KeyWord);
    leftLayout->addWidget(AddrGrp);

    m_right = new QSplitter(Qt::Vertical, m_split);
    AddrList = new QTableView(m_right);
    AddrList->setObjectName(QStringLiteral("AddrList"));
    detail = new QWidget(m_right);
    detail->setObjectName(QStringLiteral("detail"));
    // The editor works on m_book with m_columns, so it is created only after the columns are read.
    CardPage = new AddrCardEditor(&m_book, m_columns, &m_tree, detail);
    btnAddCard = newButton(detail, "btnAddCard", "新增");
    btnCopyAdd = newButton(detail, "btnCopyAdd", "复制新增");
    btnDelCard = newButton(detail, "btnDelCard", "删除");
    btnLastCard = newButton(detail, "btnLastCard", "上一张");
    btnNextCard = newButton(detail, "btnNextCard", "下一张");
    // Filtered so releasing Tab on the last button turns the editor back to its first page.
    btnNextCard->installEventFilter(this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btnAddCard, btnCopyAdd, btnDelCard, btnLastCard, btnNextCard})
        buttons->addWidget(b);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(CardPage);
    detailLayout->addLayout(buttons);
    m_split->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_split);

    AddrMenu = new QMenu(this);
    AddrMenu->setObjectName(QStringLiteral("AddrMenu"));
    mnSendMail = newAction(this, "mnSendMail", "发送邮件");
    N2 = newAction(this, "N2", "发送贺卡");
    N1 = newAction(this, "N1", "给列表中所有人发邮件");
    mnDialToUnit = newAction(this, "mnDialToUnit", "拨打办公电话");
    mnDialToHome = newAction(this, "mnDialToHome", "拨打住宅电话");
    mnSMS = newAction(this, "mnSMS", "发送短信");
    mnMails = newAction(this, "mnMails", "群发邮件");
    mnSMS->setEnabled(false);
    mnMails->setEnabled(false);
    AddrMenu->addActions({mnSendMail, N2, N1});
    AddrMenu->addSeparator();
    AddrMenu->addActions({mnDialToUnit, mnDialToHome});
    AddrMenu->addSeparator();
    AddrMenu->addActions({mnSMS, mnMails});

    // The list is built before restoreLayout, which sizes its columns through m_model.
    buildList();
    buildTree();
    // Any saved position other than altop puts the detail below the list.
    placeDetail(GetUserStr(QStringLiteral("AddrDetailPos"), QStringLiteral("altop")) ==
                QLatin1String("altop"));
    showDetail(true);
    restoreLayout();

    connect(btnAddCard, &QPushButton::clicked, this, &TAddrBookFrm::btnAddCardClick);
    connect(btnCopyAdd, &QPushButton::clicked, this, &TAddrBookFrm::btnCopyAddClick);
    connect(btnDelCard, &QPushButton::clicked, this, &TAddrBookFrm::btnDelClick);
    connect(btnLastCard, &QPushButton::clicked, this, &TAddrBookFrm::btnLastCardClick);
    connect(btnNextCard, &QPushButton::clicked, this, &TAddrBookFrm::btnNextCardClick);
    connect(N1, &QAction::triggered, this, &TAddrBookFrm::N1Click);
    connect(mnDialToUnit, &QAction::triggered, this, &TAddrBookFrm::mnDialToUnitClick);
    connect(mnDialToHome, &QAction::triggered, this, &TAddrBookFrm::mnDialToHomeClick);
    connect(KeyWord->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // Only keywords confirmed with Enter join the history: every keystroke would fill it
        // with the beginnings of one word.
        const QString key = KeyWord->currentText().trimmed();
        // The combo's signals are blocked while the keyword is added to the history and the text
        // put back, so only the explicit KeyWordSearch below searches.
        if (!key.isEmpty() && KeyWord->findText(key) < 0) {
            const QSignalBlocker block(KeyWord);
            KeyWord->insertItem(0, key);
            KeyWord->setEditText(key);
        }
        KeyWordSearch();
    });
    // Typing searches as it goes; only Enter adds the keyword to the history.
    connect(KeyWord->lineEdit(), &QLineEdit::textEdited, this, &TAddrBookFrm::keywordEdited);
    connect(KeyWord, &QComboBox::textActivated, this, &TAddrBookFrm::KeyWordSearch);
    // A click also calls AddrGrpChange, so clicking the node that is already current applies its
    // filter again.
    connect(AddrGrp, &QTreeWidget::currentItemChanged, this, &TAddrBookFrm::AddrGrpChange);
    connect(AddrGrp, &QTreeWidget::itemClicked, this, &TAddrBookFrm::AddrGrpChange);
    connect(CardPage, &AddrCardEditor::photoDoubleClicked, this, &TAddrBookFrm::photoDblClick);
    connect(CardPage, &AddrCardEditor::nameLeft, this, &TAddrBookFrm::duplicateWarning);
    connect(CardPage, &AddrCardEditor::nicknameEdited, this, &TAddrBookFrm::duplicateWarning);
    // When the editor changes a card's relation or groups, the old filing loses one count (unless
    // the card was just added), the card's current filing gains one, and the tree is redrawn.
    connect(CardPage, &AddrCardEditor::filingChanged, this,
            [this](const QString &oldRelate, const QString &oldGroups, bool added) {
                if (!added) m_tree.shift(oldRelate, oldGroups, -1);
                m_tree.shift(text(m_book, "relate"), text(m_book, "grpname"), 1);
                fillTree();
            });
    // Any move or data change in the table resyncs the list selection, the editor and the photo.
    connect(&m_book, &TDataSet::scrolled, this, &TAddrBookFrm::cardMoved);
    connect(&m_book, &TDataSet::dataChanged, this, &TAddrBookFrm::cardMoved);
    cardMoved();
}

void TAddrBookFrm::buildList()
{
    m_model = new TableModel(&m_book, AddrList);
    QStringList names;
    QList<const AddrColumn *> listed;
    // Only listed columns that exist in the table become list columns; listed keeps the same
    // order, so the widths below match section numbers.
    for (const AddrColumn &c : std::as_const(m_columns))
        if (c.listed && m_book.FieldIndex(c.name) >= 0) {
            names << c.name;
            listed << &c;
            m_model->setTitle(c.name, c.title);
            m_model->setAlignment(c.name, (c.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        }
    m_model->setColumns(names);
    AddrList->setModel(m_model);
    AddrList->setSelectionBehavior(QAbstractItemView::SelectRows);
    AddrList->setSelectionMode(QAbstractItemView::SingleSelection);
    AddrList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AddrList->verticalHeader()->setDefaultSectionSize(AddrList->fontMetrics().height() + 6);
    AddrList->verticalHeader()->hide();
    AddrList->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    AddrList->horizontalHeader()->setSectionsClickable(true);
    // At least as wide as its caption: a width in pixels per byte of the field would cut a
    // two-character caption such as 性别.
    for (int i = 0; i < listed.size(); ++i)
        AddrList->setColumnWidth(
            i, std::max(listed.at(i)->listWidth(), AddrList->horizontalHeader()->sectionSizeHint(i)));
    AddrList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list and its viewport are filtered for starting drags, taking focus on hover and the
    // Ctrl key in eventFilter.
    AddrList->installEventFilter(this);
    AddrList->viewport()->installEventFilter(this);
    AddrList->viewport()->setMouseTracking(true);
    connect(AddrList->horizontalHeader(), &QHeaderView::sectionClicked, this, &TAddrBookFrm::sortByColumn);
    connect(AddrList, &QTableView::customContextMenuRequested, this, &TAddrBookFrm::AddrMenuPopup);
    connect(AddrList, &QTableView::doubleClicked, this, &TAddrBookFrm::btnAddrDetailClick);
    connect(AddrList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Ignores the row change cardMoved itself makes, and leaves the table where it is
                // when the current card cannot be posted.
                if (!current.isValid() || current.row() == m_book.RecNo()) return;
                if (!CardPage->post()) return;
                m_book.MoveTo(current.row());
            });
}

void TAddrBookFrm::buildTree()
{
    // m_tree counts cards per relation and group from the table; a failure is shown, and the tree
    // is filled from whatever counts it holds.
    if (Status s = m_tree.build(m_book); !s) ShowFailure(QStringLiteral("ArchiveUnreadable"), s);
    fillTree();
    AddrGrp->expandAll();
}

QString TAddrBookFrm::nodeName(const QTreeWidgetItem *node) const
{
    return node ? node->data(0, kNameRole).toString() : QString();
}

void TAddrBookFrm::fillTree()
{
    QStringList path;
    // The current node is remembered as its path of bare names from the root, such as All,
    // Friends, School, and looked up again after the redraw so the selection survives.
    for (const QTreeWidgetItem *n = AddrGrp->currentItem(); n; n = n->parent())
        path.prepend(nodeName(n));
    const auto node = [](QTreeWidgetItem *parent, const QString &name, int count) {
        auto *item = new QTreeWidgetItem(parent, {QStringLiteral("%1(%2)").arg(name).arg(count)});
        item->setData(0, kNameRole, name);
        return item;
    };
    // m_changingNode makes AddrGrpChange ignore the current-item changes that clearing and
    // reselecting cause.
    m_changingNode = true;
    AddrGrp->clear();
    auto *root = new QTreeWidgetItem(
        AddrGrp, {QStringLiteral("%1(%2)").arg(GetLangStr(QStringLiteral("All"))).arg(m_tree.total())});
    root->setData(0, kNameRole, GetLangStr(QStringLiteral("All")));
    for (const AddrRelationNode &r : m_tree.relations()) {
        QTreeWidgetItem *relation = node(root, r.name, r.count);
        for (const AddrGroupNode &g : r.groups)
            node(relation, g.name, g.count);
        // showsUngrouped decides whether a relation gets the ungrouped node, counted by
        // r.ungrouped.
        if (r.showsUngrouped()) node(relation, ungroupedNodeName(), r.ungrouped);
    }
    AddrGrp->expandAll();
    QTreeWidgetItem *current = root;
    // Level 0 is the root, which is always recreated; the walk stops at the deepest name still
    // present, so a group that is gone falls back to its relation.
    for (int level = 1; level < path.size(); ++level) {
        QTreeWidgetItem *found = nullptr;
        for (int i = 0; i < current->childCount() && !found; ++i)
            if (nodeName(current->child(i)) == path.at(level)) found = current->child(i);
        if (!found) break;
        current = found;
    }
    if (!path.isEmpty()) AddrGrp->setCurrentItem(current);
    m_changingNode = false;
}

void TAddrBookFrm::AddrGrpChange()
{
    QTreeWidgetItem *node = AddrGrp->currentItem();
    // Ignored while fillTree rebuilds the tree or when the table is closed.
    if (m_changingNode || !node || !m_book.Active()) return;
    if (!CardPage->post()) return;
    m_changingNode = true;
    // The node's depth picks the view: the root shows every card, a relation shows all its groups
    // ("*"), the ungrouped node shows the relation's cards with no group, and any other node shows
    // that group.
    if (!node->parent()) {
        ShowAllCards(m_book);
        // At the root, when a listed column is titled with the language's Relation text,
        // PromoteSortKey rewrites the sort fields with that column's name.
        if (const AddrColumn *c = ColumnTitled(m_columns, GetLangStr(QStringLiteral("Relation")));
            c && c->listed)
            m_book.setIndexFieldNames(PromoteSortKey(m_book.IndexFieldNames(), c->name));
    } else if (!node->parent()->parent()) {
        ShowRelationGroup(m_book, nodeName(node), QStringLiteral("*"));
    } else if (nodeName(node) == ungroupedNodeName()) {
        ShowRelationGroup(m_book, nodeName(node->parent()), QString());
    } else {
        ShowRelationGroup(m_book, nodeName(node->parent()), nodeName(node));
    }
    // Each new view starts at its first card, and cardMoved resyncs after the flag is cleared.
    m_book.First();
    m_changingNode = false;
    cardMoved();
}

void TAddrBookFrm::keywordEdited(const QString &keyword)
{
    // Typing leaves a relation or group view for all cards, so the keyword searches the whole
    // book; emptying the box keeps that wider view without searching.
    if (CurrentAddrView(m_book).view == AddrView::RelationGroup) ShowAllCards(m_book);
    if (keyword.trimmed().isEmpty()) return;
    KeyWordSearch();
}

void TAddrBookFrm::KeyWordSearch()
{
    const QString key = KeyWord->currentText().trimmed();
    if (key.isEmpty() || !m_book.Active()) return;
    if (!CardPage->post()) return;
    const AddrViewState before = CurrentAddrView(m_book);
    const QStringList names = FindCardNames(m_book, key);
    if (names.isEmpty()) {
        // No match beeps and restores the view that was in place before, so a failed keyword
        // leaves the list as it was.
        ToneSink::beep(85, 180);
        SetAddrView(m_book, before);
    } else {
        ShowNamedCards(m_book, names);
        m_book.First();
    }
    // The detail is shown either way so the found card can be seen.
    showDetail(true);
    cardMoved();
}

void TAddrBookFrm::sortByColumn(int section)
{
    // Maps the clicked list column to its table field; a column with no field is ignored.
    const int field = m_model->fieldIndexOfColumn(section);
    if (field < 0) return;
    if (!CardPage->post()) return;
    // PromoteSortKey rewrites the current sort fields with the clicked column's field name.
    m_book.setIndexFieldNames(PromoteSortKey(m_book.IndexFieldNames(), m_book.Fields().at(field).name));
}

void TAddrBookFrm::cardMoved()
{
    if (!m_book.Active()) return;
    btnDel->setEnabled(!m_book.IsEmpty());
    const int row = m_book.RecNo();
    // The selection is set only for a row the model has, and signals are blocked so the list's row
    // handler does not move the table again.
    if (row >= 0 && row < m_model->rowCount()) {
        const QSignalBlocker block(AddrList->selectionModel());
        AddrList->selectionModel()->setCurrentIndex(
            m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The editor is always reloaded; the photo is read only while the detail is visible.
    CardPage->load();
    if (detail->isVisible()) showPhoto();
}

void TAddrBookFrm::placeDetail(bool onTop)
{
    // Index 0 of the vertical splitter is the top, and inserting a widget it already holds moves
    // it; the stretch always goes to the list, the other child.
    m_right->insertWidget(onTop ? 0 : 1, detail);
    m_right->setStretchFactor(onTop ? 1 : 0, 1);
}

void TAddrBookFrm::showDetail(bool visible)
{
    detail->setVisible(visible);
    btnPos->setEnabled(visible);
    btnAddrDetail->setChecked(visible);
}

void TAddrBookFrm::btnBackClick()
{
    // The window closes only after the card posts and the table saves.
    if (saveCards()) close();
}

bool TAddrBookFrm::saveCards()
{
    // A refused post has already shown its reason, so nothing more is shown here.
    if (!CardPage->post()) return false;
    if (Status s = m_book.SaveTable(); !s) {
        ShowFailure(QStringLiteral("SaveFailed"), s);
        return false;
    }
    return true;
}

void TAddrBookFrm::btnSaveClick()
{
    (void)saveCards(); // a failure was shown
}

void TAddrBookFrm::newCard(bool showEditor)
{
    // The book is saved first, so a save failure stops the new card.
    if (!saveCards()) return;
    if (showEditor) showDetail(true);
    CardPage->setCurrentIndex(0);
    // Order and filter are cleared so the appended card joins all cards in table order.
    m_book.setIndexFieldNames(QString());
    ShowAllCards(m_book);
    if (Status s = m_book.Append(); !s) {
        ShowFailure(QStringLiteral("SaveFailed"), s);
        return;
    }
    // The editor loads the empty new row and the name field gets focus.
    CardPage->load();
    if (QWidget *name = CardPage->editor(QStringLiteral("name"))) name->setFocus();
}

void TAddrBookFrm::btnNewClick()
{
    newCard(true);
}

void TAddrBookFrm::btnAddCardClick()
{
    newCard(false);
}

void TAddrBookFrm::btnCopyAddClick()
{
    if (!CardPage->post()) return;
    // Clearing the filter and order moves to the first card: come back to the copied one.
    const TField id = m_book.FieldByName(QStringLiteral("userid"));
    const QVariant copied = id.isValid() ? id.Value() : QVariant();
    m_book.setIndexFieldNames(QString());
    ShowAllCards(m_book);
    // Locate on userid finds the copied card again after ShowAllCards has moved to the first card.
    if (copied.isValid()) m_book.Locate(QStringLiteral("userid"), copied);
    // A failed copy cancels the half-made row before the error is shown.
    if (Status s = CopyCard(m_book); !s) {
        m_book.Cancel();
        ShowFailure(QStringLiteral("SaveFailed"), s);
        return;
    }
    // The copy is saved at once, then shown from the editor's first page.
    if (!saveCards()) return;
    CardPage->setCurrentIndex(0);
    CardPage->load();
    if (QWidget *name = CardPage->editor(QStringLiteral("name"))) name->setFocus();
}

void TAddrBookFrm::btnDelClick()
{
    if (!m_book.Active() || m_book.IsEmpty()) return;
    // A card still being inserted is just discarded, with no question and no change to the tree.
    if (m_book.State() == DataSetState::Insert) {
        m_book.Cancel();
        cardMoved();
        return;
    }
    const QString name = text(m_book, "name");
    // Only a card with a name asks for confirmation; a nameless card is deleted at once.
    if (!name.isEmpty() && !AskOkCancel(GetLangStr(QStringLiteral("RealDelete")) + name +
                                        GetLangStr(QStringLiteral("RecordOf"))))
        return;
    // Cancel drops pending edits, so the relation and groups read next are the stored ones that
    // the tree counted.
    m_book.Cancel();
    const QString relate = text(m_book, "relate"), groups = text(m_book, "grpname");
    if (Status s = m_book.Delete(); !s) {
        ShowFailure(QStringLiteral("SaveFailed"), s);
        return;
    }
    // The deleted card's filing loses one count, and the tree is redrawn from the adjusted counts
    // rather than rebuilt.
    m_tree.shift(relate, groups, -1);
    fillTree();
    cardMoved();
}

void TAddrBookFrm::btnPosClick()
{
    // A detail not at index 0 is below, so it moves on top, and the reverse; the choice is kept as
    // altop or albottom for the next window.
    const bool onTop = m_right->indexOf(detail) != 0;
    placeDetail(onTop);
    SetUserStr(QStringLiteral("AddrDetailPos"), onTop ? QStringLiteral("altop") : QStringLiteral("albottom"));
}

void TAddrBookFrm::btnAddrDetailClick()
{
    showDetail(!detail->isVisible());
    // Showing the detail again calls cardMoved, since the photo is not loaded while it is hidden.
    if (detail->isVisible()) cardMoved();
}

void TAddrBookFrm::btnLastCardClick()
{
    // Stays on the first card, and stays put when the card cannot be posted.
    if (CardPage->post() && m_book.RecNo() > 0) m_book.Prior();
}

void TAddrBookFrm::btnNextCardClick()
{
    // Stays on the last card, and stays put when the card cannot be posted.
    if (CardPage->post() && m_book.RecNo() < m_book.RecordCount() - 1) m_book.Next();
}

void TAddrBookFrm::btnImpClick()
{
    if (!saveCards()) return;
    TAddrImpFrm dialog(this);
    dialog.exec();
    // An import can add any number of cards, so the tree counts are rebuilt from the table rather
    // than shifted.
    buildTree();
    cardMoved();
}

void TAddrBookFrm::TBItem1Click()
{
    if (!CardPage->post()) return;
    // The book shows all cards before the batch dialog opens; the tree is rebuilt afterwards since
    // any number of cards may have changed.
    ShowAllCards(m_book);
    TAddrBatModFrm dialog(m_columns, this);
    dialog.exec();
    buildTree();
    cardMoved();
}

void TAddrBookFrm::btnExpClick()
{
    if (!CardPage->post()) return;
    QString path =
        AskOpenFile(GetLangStr(QStringLiteral("MyAddr")), GetLangStr(QStringLiteral("SpecifyExpFileName")),
                    GetLangStr(QStringLiteral("TextFile")), QStringLiteral("csv"));
    if (path.isEmpty()) return;
    // A name typed without a suffix gets .csv; a suffix the user typed is kept.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    if (Status s = ExportAddrBook(m_book, m_columns, path); !s) ShowFailure(QStringLiteral("SaveFailed"), s);
}

void TAddrBookFrm::btnVCardImpClick()
{
    if (!saveCards()) return;
    const QString path = AskOpenFile(QString(), GetLangStr(QStringLiteral("SpecifyImpFileName")),
                                     GetLangStr(QStringLiteral("VCardFile")), QStringLiteral("vcf"));
    if (path.isEmpty()) return;
    VCardImportResult result;
    Status s;
    {
        // The progress window exists only inside this block, so it is gone before any message is
        // shown.
        TransferProgress progress(this);
        s = ImportVCardFile(m_book, path, &result, progress.callback());
    }
    // A successful import is saved at once; the tree and editor are refreshed whether or not it
    // failed.
    if (s) s = m_book.SaveTable();
    buildTree();
    cardMoved();
    if (!s) {
        ShowFailure(QStringLiteral("ImportFailed"), s);
        return;
    }
    ShowImportSummary(result.added, result.merged, result.skipped, result.simplified);
}

void TAddrBookFrm::btnVCardExpClick()
{
    if (!CardPage->post()) return;
    QString path =
        AskOpenFile(GetLangStr(QStringLiteral("MyAddr")), GetLangStr(QStringLiteral("SpecifyExpFileName")),
                    GetLangStr(QStringLiteral("VCardFile")), QStringLiteral("vcf"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".vcf");
    int count = 0;
    if (Status s = ExportVCardFile(m_book, path, &count); !s) {
        ShowFailure(QStringLiteral("SaveFailed"), s);
        return;
    }
    // ExportDone is a language text whose %1 takes the number of cards written.
    ShowMsg(GetLangStr(QStringLiteral("ExportDone")).arg(count));
}

void TAddrBookFrm::mnPreviewClick()
{
    runReport(report::ReportMode::Preview);
}

void TAddrBookFrm::mnPrintClick()
{
    runReport(report::ReportMode::Print);
}

void TAddrBookFrm::runReport(report::ReportMode mode)
{
    if (!CardPage->post()) return;
    // Unlike the layout menus, no layout path is given here.
    const report::ReportRequest request{report::addrBookReportName(), {}, &m_book, {}, {}, {}};
    (void)report::RunReport(request, mode, this); // failures are shown by the report window
}

void TAddrBookFrm::btnDesignClick()
{
    if (!CardPage->post()) return;
    const report::ReportRequest request{report::addrBookReportName(), {}, &m_book, {}, {}, {}};
    (void)report::DesignReport(request, this); // the saved layout is listed from its folder
}

void TAddrBookFrm::N1Click()
{
    // An empty list gives the NoBoxCantSend message instead of opening a mail with no recipients.
    const QString list = MailToAllList(m_book);
    if (list.isEmpty()) {
        ShowMsg(GetLangStr(QStringLiteral("NoBoxCantSend")));
        return;
    }
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + list));
}

void TAddrBookFrm::dial(const char *field)
{
    const QString number = text(m_book, field).trimmed();
    // Opens a tel: URL with the trimmed number through the desktop's handler; an empty field does
    // nothing.
    if (!number.isEmpty()) QDesktopServices::openUrl(QUrl(QStringLiteral("tel:") + number));
}

void TAddrBookFrm::mnDialToUnitClick()
{
    dial("Otel");
}

void TAddrBookFrm::mnDialToHomeClick()
{
    dial("HomeTel");
}

void TAddrBookFrm::AddrMenuPopup(const QPoint &at)
{
    // Each time the menu opens, its entries are enabled from the current card's fields.
    mnDialToHome->setEnabled(!text(m_book, "HomeTel").isEmpty());
    mnDialToUnit->setEnabled(!text(m_book, "Otel").isEmpty());
    mnSendMail->setEnabled(!text(m_book, "email").isEmpty());
    AddrMenu->popup(AddrList->viewport()->mapToGlobal(at));
}

// Warns when another card has the same name and nickname: the card is posted, all cards are shown,
// the card is found again by userid, and a count above one triggers the message.
void TAddrBookFrm::duplicateWarning()
{
    const QString name = text(m_book, "name");
    if (name.isEmpty()) return;
    if (!CardPage->post()) return;
    const TField id = m_book.FieldByName(QStringLiteral("userid"));
    const QVariant current = id.isValid() ? id.Value() : QVariant();
    // The view is widened to all cards so duplicates outside the current group or search are
    // counted; it stays widened afterwards.
    ShowAllCards(m_book);
    if (current.isValid()) m_book.Locate(QStringLiteral("userid"), current);
    const QString nickname = text(m_book, "nickname");
    if (CountSameCards(m_book, name, nickname) > 1)
        ShowMsg(GetLangStr(QStringLiteral("AddrHas")) + QStringLiteral(" (姓名+昵称) ") +
                GetLangStr(QStringLiteral("whichis")) + name + u',' + nickname +
                GetLangStr(QStringLiteral("OfRecord")));
}

void TAddrBookFrm::photoDblClick()
{
    if (!m_book.Active() || m_book.IsEmpty()) return;
    // The dialog opens in the program's face folder, showing common image types.
    QFileDialog dialog(this, CardPage->photo->toolTip(), appPath() + QStringLiteral("face"),
                       QStringLiteral("*.jpg *.jpeg *.png *.bmp *.gif"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QString file = RunFileDialog(dialog);
    if (file.isEmpty()) return;
    const QString base = photoArchiveBase();
    // The old photo is removed from the archive first; a failure stops before anything is added.
    if (const QString old = text(m_book, "photo"); !old.isEmpty())
        if (Status s = MemberStore::DelFromZip(base, old); !s) {
            ShowFailure(QStringLiteral("SaveFailed"), s);
            return;
        }
    QString member;
    // AddToZipFile reports the member name it stored, which the card keeps in its photo field.
    if (Status s = MemberStore::AddToZipFile(base, file, text(m_book, "name"), &member); !s) {
        ShowFailure(QStringLiteral("SaveFailed"), s);
        return;
    }
    // Edit is called only from browse state; a card being inserted or edited already accepts the
    // assignment.
    if (m_book.State() == DataSetState::Browse) {
        if (Status s = m_book.Edit(); !s) {
            ShowFailure(QStringLiteral("SaveFailed"), s);
            return;
        }
    }
    (void)m_book.FieldByName(QStringLiteral("photo")).Assign(member); // cut to the column as any text
    (void)CardPage->post();                                           // shows its own failure
    showPhoto();
}

void TAddrBookFrm::showPhoto()
{
    // Without the archive file nothing changes; with it, a card with no photo or an unreadable
    // member shows an empty picture.
    const QString archive = photoArchiveBase() + QStringLiteral(".gdb");
    if (!QFileInfo::exists(MemberStore::archivePath(archive))) return;
    QPixmap picture;
    const QString member = text(m_book, "photo");
    QByteArray bytes;
    if (!member.isEmpty() && MemberStore::LoadFromZip(archive, member, &bytes)) picture.loadFromData(bytes);
    CardPage->showPicture(picture);
}

void TAddrBookFrm::dropCardOn(QTreeWidgetItem *node)
{
    // A drop on the root, off every node, or with no current card does nothing.
    if (!node || !node->parent() || !m_book.Active() || m_book.IsEmpty()) return;
    if (!CardPage->post()) return;
    const QString oldRelate = text(m_book, "relate"), oldGroups = text(m_book, "grpname");
    // A relation node files the card there with no group; a group node takes the relation from its
    // parent and the group from itself; the ungrouped node clears the group.
    QString relate = nodeName(node), groups;
    if (node->parent()->parent()) {
        relate = nodeName(node->parent());
        if (nodeName(node) != ungroupedNodeName()) groups = nodeName(node);
    }
    if (Status s = m_book.Edit(); !s) {
        ShowFailure(QStringLiteral("SaveFailed"), s);
        return;
    }
    (void)m_book.FieldByName(QStringLiteral("relate")).Assign(relate);  // text, cut to the column
    (void)m_book.FieldByName(QStringLiteral("grpname")).Assign(groups); // text, cut to the column
    // A refused post cancels the edit, so the card and the tree counts stay as they were.
    if (Status s = m_book.Post(); !s) {
        m_book.Cancel();
        ShowFailure(QStringLiteral("SaveFailed"), s);
        return;
    }
    m_tree.shift(oldRelate, oldGroups, -1);
    m_tree.shift(relate, groups, 1);
    fillTree();
    CardPage->load();
}

bool TAddrBookFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (!AddrList) return QWidget::eventFilter(watched, event); // still being built
    if (watched == AddrList->viewport()) {
        // The press point is kept so a drag starts only after the mouse moves startDragDistance
        // away from it.
        if (event->type() == QEvent::MouseButtonPress) m_pressAt = static_cast<QMouseEvent *>(event)->pos();
        if (event->type() == QEvent::MouseMove) {
            const auto *move = static_cast<QMouseEvent *>(event);
            // With the left button held and the move far enough, the current card's name is
            // dragged; exec blocks until the drop ends and the move is consumed.
            if ((move->buttons() & Qt::LeftButton) && move->pos().y() >= 20 &&
                (move->pos() - m_pressAt).manhattanLength() >= QApplication::startDragDistance() &&
                !m_book.IsEmpty()) {
                auto *drag = new QDrag(AddrList);
                auto *mime = new QMimeData;
                mime->setData(kCardMime, text(m_book, "name").toUtf8());
                drag->setMimeData(mime);
                drag->exec(Qt::MoveAction);
                return true;
            }
        }
        // Hovering the list gives it focus, except while the keyword box has focus or the current
        // card has no name.
        if (event->type() == QEvent::Enter && !KeyWord->hasFocus() && !text(m_book, "name").isEmpty())
            AddrList->setFocus();
    }
    if (watched == AddrList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Control)
        AddrList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (watched == btnNextCard && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab)
        CardPage->setCurrentIndex(0);
    if (watched == AddrGrp->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *drag = static_cast<QDropEvent *>(event);
            // Only card drags are accepted, so the tree refuses other drops.
            if (drag->mimeData()->hasFormat(kCardMime)) {
                drag->acceptProposedAction();
                return true;
            }
        }
        if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            // Other data returns false, leaving the drop to the tree's own handling.
            if (!drop->mimeData()->hasFormat(kCardMime)) return false;
            // itemAt gives null off every node, which dropCardOn ignores.
            dropCardOn(AddrGrp->itemAt(drop->position().toPoint()));
            drop->acceptProposedAction();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TAddrBookFrm::changeEvent(QEvent *event)
{
    // On activation the keyword box takes the tree's width, following any splitter change.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        KeyWord->setFixedWidth(AddrGrp->width());
    QWidget::changeEvent(event);
}

void TAddrBookFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    cardMoved(); // the language's choice lists, set after the window was built, show the card's values
}

void TAddrBookFrm::saveLayout()
{
    QSettings ini = placement();
    QVariantList widths;
    // Widths are saved by column index; restoreLayout applies only positive widths, and only to
    // columns that still exist.
    for (int i = 0; i < m_model->columnCount(); ++i)
        widths << AddrList->columnWidth(i);
    ini.setValue(kSection + QStringLiteral("AddrList.ColWidths"), widths);
    ini.setValue(kSection + QStringLiteral("CardPage.ActivePage"), CardPage->currentIndex());
    ini.setValue(kSection + QStringLiteral("AddrGrpPnl.Width"), AddrGrpPnl->width());
}

void TAddrBookFrm::restoreLayout()
{
    QSettings ini = placement();
    const QVariantList widths = ini.value(kSection + QStringLiteral("AddrList.ColWidths")).toList();
    for (int i = 0; i < widths.size() && i < m_model->columnCount(); ++i)
        if (widths.at(i).toInt() > 0) AddrList->setColumnWidth(i, widths.at(i).toInt());
    CardPage->setCurrentIndex(ini.value(kSection + QStringLiteral("CardPage.ActivePage"), 0).toInt());
    const int width = ini.value(kSection + QStringLiteral("AddrGrpPnl.Width"), 180).toInt();
    // The right side gets at least 600 pixels whatever the window's width; the panel defaults to
    // 180.
    m_split->setSizes({width, std::max(600, this->width() - width)});
}

void TAddrBookFrm::closeEvent(QCloseEvent *event)
{
    AddrList->setFocus();   // an edit in progress is taken over
    (void)CardPage->post(); // a refused post was shown; the card stays in memory
    saveLayout();
    // Closing leaves the table showing all cards, since the table belongs to the data module and
    // outlives this window.
    ShowAllCards(m_book);
    event->accept();
}

} // namespace tessarin
