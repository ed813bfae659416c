/*
 * A notebook window with note groups on the left, a grid of notes above a title, date and
 * rich-text editor in the middle, and a calendar with period controls on the right. All of them
 * work on the shared NoteBook table from dm(). Choosing a group and a period filters the table,
 * and the table's current record drives the grid and showCurrentNote, which loads that note into
 * the editor and records it in m_shown. Edits set m_titleChanged, m_dateChanged or the document's
 * modified flag, and Saving writes them back before every move to another note, group or period.
 * m_filling is set while the code itself moves the table or fills controls, so the change handlers
 * ignore what that causes.
 */
#include "notebook/windows/NoteFrm.h"

#include "calendar/CNYear.h"
#include "notebook/MemberStore.h"
#include "notebook/NoteFiles.h"
#include "notebook/NoteLog.h"
#include "notebook/NoteTextIndex.h"
#include "notebook/RichText.h"
#include "notebook/windows/NoteFormatBar.h"
#include "notebook/windows/NoteGrp.h"
#include "notebook/windows/NoteSeek.h"
#include "notebook/windows/Placement.h"
#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/TableModel.h"
#include "storage/datamod.h"
#include "ui/CnCalendar.h"
#include "ui/FormToolBar.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessarin
{

namespace
{

// A dragged note carries its Id as decimal text under this type. Drags without it are left to the
// list widget's own handling.
const QString kNoteMime = QStringLiteral("application/x-tessarin-note-id");
const QString kLayoutSection = QStringLiteral("001");
// The Manhattan distance, in pixels, that a left-button drag on the grid must travel before a note
// drag starts.
constexpr int kDragDistance = 5;
// At or below this width of the calendar panel, the calendar switches to its simple form.
constexpr int kCompactCalendarWidth = 269;

QAction *toolAction(QWidget *form, const char *name, const QString &text, const QString &hint = {})
{
    auto *action = new QAction(text, form);
    action->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) action->setToolTip(hint);
    return action;
}

QToolButton *calendarButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setAutoRaise(true);
    return button;
}

// At least 75 pixels, and wide enough for the longest short date in the grid's font.
int dateColumnWidth(const QTableView *grid)
{
    return std::max(75, grid->fontMetrics().horizontalAdvance(QStringLiteral("2000-12-30")) + 12);
}

// True only when the trimmed text is empty and no fragment is a picture. btnDelClick deletes such
// untitled notes without asking.
bool hasNoContent(const QTextDocument &document)
{
    if (!document.toPlainText().trimmed().isEmpty()) return false;
    // A body of pictures only has no text, and is still something to keep.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) return false;
    return true;
}

QString langText(const char *key)
{
    return GetLangStr(QLatin1String(key));
}

} // namespace

// Order matters here. buildToolBar must run before the format bar takes btnPic and btnFullScr,
// connectControls needs every widget to exist, and FormCreate, which opens the tables, comes last.
TNoteFrm::TNoteFrm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NoteFrm"));
    setWindowTitle(QStringLiteral("记事本"));
    buildToolBar();

    NoteGroup = new QListWidget(this);
    NoteGroup->setObjectName(QStringLiteral("NoteGroup"));
    NoteGroup->setIconSize(QSize(24, 24));
    NoteGroup->setSelectionMode(QAbstractItemView::SingleSelection);
    // Drops on the group list are handled in eventFilter through dropOnGroup.
    NoteGroup->viewport()->setAcceptDrops(true);
    NoteGroup->viewport()->installEventFilter(this);

    NoteGrid = new QTableView(this);
    NoteGrid->setObjectName(QStringLiteral("NoteGrid"));
    // Column 0 is the date and column 1 the title. followDataSet falls back to column 1.
    m_model = new TableModel(&dm().NoteBook, NoteGrid);
    m_model->setColumns({QStringLiteral("workdate"), QStringLiteral("Title")});
    m_model->setTitle(QStringLiteral("workdate"), QStringLiteral("日期"));
    m_model->setTitle(QStringLiteral("Title"), QStringLiteral("标题"));
    NoteGrid->setModel(m_model);
    NoteGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    NoteGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    NoteGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    NoteGrid->verticalHeader()->hide();
    NoteGrid->verticalHeader()->setDefaultSectionSize(NoteGrid->fontMetrics().height() + 3);
    NoteGrid->horizontalHeader()->setStretchLastSection(true);
    NoteGrid->setColumnWidth(0, dateColumnWidth(NoteGrid));
    // The filter watches presses and moves here in order to start note drags.
    NoteGrid->viewport()->installEventFilter(this);
    NoteGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    GridPopup = new QMenu(this);
    GridPopup->setObjectName(QStringLiteral("GridPopup"));
    pmSendTo = toolAction(this, "pmSendTo", QStringLiteral("发送到"));
    GridPopup->addAction(pmSendTo);

    m_titlePanel = new QWidget(this);
    m_titlePanel->setObjectName(QStringLiteral("Panel4"));
    auto *titleLayout = new QHBoxLayout(m_titlePanel);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    NoteTitle = new QLineEdit(m_titlePanel);
    NoteTitle->setObjectName(QStringLiteral("NoteTitle"));
    auto *titleLabel = new QLabel(QStringLiteral("标题"), m_titlePanel);
    titleLabel->setBuddy(NoteTitle);
    NoteDate = new QDateEdit(m_titlePanel);
    NoteDate->setObjectName(QStringLiteral("NoteDate"));
    NoteDate->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    NoteDate->setCalendarPopup(true);
    auto *dateLabel = new QLabel(QStringLiteral("日期"), m_titlePanel);
    dateLabel->setBuddy(NoteDate);
    titleLayout->addWidget(titleLabel);
    titleLayout->addWidget(NoteTitle, 1);
    titleLayout->addWidget(dateLabel);
    titleLayout->addWidget(NoteDate);

    NoteEdit = new QTextEdit(this);
    NoteEdit->setObjectName(QStringLiteral("NoteEdit"));
    NoteEdit->setAcceptRichText(true);
    NoteEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    NoteEdit->installEventFilter(this);
    NoteEdit->viewport()->installEventFilter(this);
    // btnPic and btnFullScr are the same actions as on NoteBar, so enabling or checking one shows
    // on both bars.
    FormatToolbar = new NoteFormatBar(NoteEdit, this);
    FormatToolbar->addSeparator();
    FormatToolbar->addAction(btnPic);
    FormatToolbar->addAction(btnFullScr);

    auto *editPanel = new QWidget(this);
    auto *editLayout = new QVBoxLayout(editPanel);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->addWidget(m_titlePanel);
    editLayout->addWidget(FormatToolbar);
    editLayout->addWidget(NoteEdit, 1);

    m_middle = new QSplitter(Qt::Vertical, this);
    m_middle->setObjectName(QStringLiteral("Panel2"));
    m_middle->addWidget(NoteGrid);
    m_middle->addWidget(editPanel);
    m_middle->setStretchFactor(1, 1);
    m_middle->setChildrenCollapsible(false);

    buildCalendarPanel();

    m_split = new QSplitter(this);
    m_split->setObjectName(QStringLiteral("Splitter1"));
    m_split->addWidget(NoteGroup);
    m_split->addWidget(m_middle);
    m_split->addWidget(Panel3);
    m_split->setStretchFactor(1, 1);
    m_split->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NoteBar);
    layout->addWidget(m_split, 1);

    connectControls();
    FormCreate();
}

void TNoteFrm::buildToolBar()
{
    NoteBar = new QToolBar(this);
    NoteBar->setObjectName(QStringLiteral("NoteBar"));
    NoteBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnBack = toolAction(this, "btnBack", QStringLiteral("返回"), QStringLiteral("关闭记事本"));
    btnSave = toolAction(this, "btnSave", QStringLiteral("存盘"), QStringLiteral("保存当前文章"));
    btnNew = toolAction(this, "btnNew", QStringLiteral("新建"), QStringLiteral("在选中的分组中新建文章"));
    btnDel = toolAction(this, "btnDel", QStringLiteral("删除"), QStringLiteral("删除选中的文章"));
    btnSeek = toolAction(this, "btnSeek", QStringLiteral("搜索"), QStringLiteral("按标题和日期查找文章"));
    btnShowInTime =
        toolAction(this, "btnShowInTime", QStringLiteral("同步"), QStringLiteral("移动光标时即显示文章"));
    btnShowInTime->setCheckable(true);
    btnShowInTime->setChecked(true);
    btnPic = toolAction(this, "btnPic", QStringLiteral("图片"), QStringLiteral("插入图片"));
    btnFullScr = toolAction(this, "btnFullScr", QStringLiteral("满屏"), QStringLiteral("只显示文章"));
    btnFullScr->setCheckable(true);
    btnImp = toolAction(this, "btnImp", QStringLiteral("导入"), QStringLiteral("把一个文件导入当前文章"));
    btnExp = toolAction(this, "btnExp", QStringLiteral("导出"), QStringLiteral("把当前文章导出为文件"));
    btnImpAll =
        toolAction(this, "btnImpAll", QStringLiteral("批入"), QStringLiteral("把多个文件导入为新文章"));
    btnExpAll =
        toolAction(this, "btnExpAll", QStringLiteral("批出"), QStringLiteral("把列出的文章都导出到文件夹"));
    btnPreview = toolAction(this, "btnPreview", QStringLiteral("预览"), QStringLiteral("预览当前文章"));
    btnPrint = toolAction(this, "btnPrint", QStringLiteral("打印"), QStringLiteral("打印当前文章"));
    btnSetGrp = toolAction(this, "btnSetGrp", QStringLiteral("分组"), QStringLiteral("编辑文章分组"));
    mnPreviewCur = toolAction(this, "mnPreviewCur", QStringLiteral("当前文章"));
    mnPreviewAll = toolAction(this, "mnPreviewAll", QStringLiteral("全部文章"));
    mnPrintCur = toolAction(this, "mnPrintCur", QStringLiteral("当前文章"));
    mnPrintAll = toolAction(this, "mnPrintAll", QStringLiteral("全部文章"));
    auto *previewMenu = new QMenu(this);
    previewMenu->setObjectName(QStringLiteral("PreviewMenu"));
    previewMenu->addActions({mnPreviewCur, mnPreviewAll});
    btnPreview->setMenu(previewMenu);
    auto *printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("PrintMenu"));
    printMenu->addActions({mnPrintCur, mnPrintAll});
    btnPrint->setMenu(printMenu);

    NoteBar->addActions({btnBack, btnSave, btnNew, btnDel, btnSeek});
    NoteBar->addSeparator();
    NoteBar->addActions({btnShowInTime, btnPic, btnFullScr});
    NoteBar->addSeparator();
    NoteBar->addActions({btnImp, btnExp, btnImpAll, btnExpAll});
    NoteBar->addSeparator();
    NoteBar->addActions({btnPreview, btnPrint, btnSetGrp});
    // Clicking the button itself runs its action for the current note. The arrow opens the menu
    // with the current-note and all-notes choices.
    for (QAction *withMenu : {btnPreview, btnPrint})
        if (auto *button = qobject_cast<QToolButton *>(NoteBar->widgetForAction(withMenu)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
    SetFormToolBar(this, NoteBar);
}

void TNoteFrm::buildCalendarPanel()
{
    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    cbYear = new QComboBox(Panel3);
    cbYear->setObjectName(QStringLiteral("cbYear"));
    cbYear->setEditable(true);
    cbYear->setMinimumContentsLength(4);
    cbYear->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Only 2001 to 2012 are listed. Other years can be typed, and yearMonthChosen accepts 1 to
    // 9999.
    for (int year = 2001; year <= 2012; ++year)
        cbYear->addItem(QString::number(year));
    cbMonth = new QComboBox(Panel3);
    cbMonth->setObjectName(QStringLiteral("cbMonth"));
    for (int month = 1; month <= 12; ++month)
        cbMonth->addItem(QString::number(month));
    btnPriorYear = calendarButton(Panel3, "btnPriorYear", QStringLiteral("<<"));
    btnPriorMonth = calendarButton(Panel3, "btnPriorMonth", QStringLiteral("<"));
    btnToday = calendarButton(Panel3, "btnToday", QStringLiteral("今天"));
    btnNextMonth = calendarButton(Panel3, "btnNextMonth", QStringLiteral(">"));
    btnNextYear = calendarButton(Panel3, "btnNextYear", QStringLiteral(">>"));
    auto *yearLabel = new QLabel(QStringLiteral("年"), Panel3);
    yearLabel->setObjectName(QStringLiteral("lbYear"));
    auto *monthLabel = new QLabel(QStringLiteral("月"), Panel3);
    monthLabel->setObjectName(QStringLiteral("lbMonth"));
    auto *top = new QHBoxLayout;
    top->addWidget(btnPriorYear);
    top->addWidget(btnPriorMonth);
    top->addStretch(1);
    top->addWidget(cbYear);
    top->addWidget(yearLabel);
    top->addWidget(cbMonth);
    top->addWidget(monthLabel);
    top->addStretch(1);
    top->addWidget(btnNextMonth);
    top->addWidget(btnNextYear);

    CnCalendar1 = new TCnCalendar(Panel3);
    CnCalendar1->setObjectName(QStringLiteral("CnCalendar1"));
    CnCalendar1->setNavigationBarVisible(false);
    CnCalendar1->setMinimumHeight(220);

    IOUnit = new QComboBox(Panel3);
    IOUnit->setObjectName(QStringLiteral("IOUnit"));
    IOUnit->addItems({QStringLiteral("天"), QStringLiteral("周"), QStringLiteral("月"), QStringLiteral("年"),
                      QStringLiteral("全")});
    // The item order must follow NotePeriodUnit, because the index is cast to that enum wherever
    // the unit is read.
    IOUnit->setCurrentIndex(int(NotePeriodUnit::Year));
    IOUnit->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    btnLast = calendarButton(Panel3, "btnLast", QStringLiteral("上一期"));
    btnThisUnit = calendarButton(Panel3, "btnThisUnit", QStringLiteral("本期"));
    btnNext = calendarButton(Panel3, "btnNext", QStringLiteral("下一期"));
    auto *unitLabel = new QLabel(QStringLiteral("周期"), Panel3);
    unitLabel->setBuddy(IOUnit);
    auto *period = new QHBoxLayout;
    period->addWidget(unitLabel);
    period->addWidget(IOUnit);
    period->addWidget(btnLast);
    period->addWidget(btnThisUnit);
    period->addWidget(btnNext);
    period->addStretch(1);

    lbFestival = new QLabel(Panel3);
    lbFestival->setObjectName(QStringLiteral("outFestival"));
    lbFestival->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(Panel3);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(btnToday, 0, Qt::AlignHCenter);
    layout->addWidget(CnCalendar1);
    layout->addWidget(lbFestival);
    layout->addLayout(period);
    layout->addStretch(1);
}

void TNoteFrm::connectControls()
{
    connect(btnBack, &QAction::triggered, this, &TNoteFrm::btnBackClick);
    connect(btnSave, &QAction::triggered, this, &TNoteFrm::btnSaveClick);
    connect(btnNew, &QAction::triggered, this, &TNoteFrm::btnNewClick);
    connect(btnDel, &QAction::triggered, this, &TNoteFrm::btnDelClick);
    connect(btnSeek, &QAction::triggered, this, &TNoteFrm::btnSeekClick);
    connect(btnPic, &QAction::triggered, this, &TNoteFrm::btnPicClick);
    connect(btnFullScr, &QAction::triggered, this, &TNoteFrm::btnFullScrClick);
    connect(btnImp, &QAction::triggered, this, &TNoteFrm::btnImpClick);
    connect(btnExp, &QAction::triggered, this, &TNoteFrm::btnExpClick);
    connect(btnImpAll, &QAction::triggered, this, &TNoteFrm::btnImpAllClick);
    connect(btnExpAll, &QAction::triggered, this, &TNoteFrm::btnExpAllClick);
    connect(btnSetGrp, &QAction::triggered, this, &TNoteFrm::btnSetGrpClick);
    // Each slot captures its mode and whether all listed notes or only the current one are used.
    const auto report = [this](report::ReportMode mode, bool all) {
        return [this, mode, all] { runReport(mode, all); };
    };
    connect(btnPreview, &QAction::triggered, this, report(report::ReportMode::Preview, false));
    connect(mnPreviewCur, &QAction::triggered, this, report(report::ReportMode::Preview, false));
    connect(mnPreviewAll, &QAction::triggered, this, report(report::ReportMode::Preview, true));
    connect(btnPrint, &QAction::triggered, this, report(report::ReportMode::Print, false));
    connect(mnPrintCur, &QAction::triggered, this, report(report::ReportMode::Print, false));
    connect(mnPrintAll, &QAction::triggered, this, report(report::ReportMode::Print, true));

    connect(NoteGroup, &QListWidget::itemSelectionChanged, this, &TNoteFrm::NoteGroupClick);
    // Double-clicking a group opens the group editor.
    connect(NoteGroup, &QListWidget::itemDoubleClicked, this, &TNoteFrm::btnSetGrpClick);
    connect(NoteGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { gridRowChanged(current.row()); });
    // Pressing a row shows its note even when the row does not change or show-in-time is off.
    connect(NoteGrid, &QTableView::pressed, this, [this] { showCurrentNote(); });
    connect(NoteGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        pmSendTo->setEnabled(MainOptionChecked(QStringLiteral("mnUseInnerMail")));
        GridPopup->popup(NoteGrid->viewport()->mapToGlobal(at));
    });
    // Queued: the table also moves while it loads or a statement runs, when no note may be
    // read or saved; the window's own moves follow at once by calling followDataSet.
    connect(&dm().NoteBook, &TDataSet::scrolled, this, &TNoteFrm::followDataSet, Qt::QueuedConnection);
    connect(&dm().NoteBook, &TDataSet::dataChanged, this, &TNoteFrm::followDataSet, Qt::QueuedConnection);

    // Save is enabled only while the grid is usable and a note is loaded (id >= 0).
    const auto changed = [this] {
        if (NoteGrid->isEnabled() && m_shown.id >= 0) btnSave->setEnabled(true);
    };
    // textEdited fires only for the user's typing, not for setText, so loading a title never
    // counts as an edit.
    connect(NoteTitle, &QLineEdit::textEdited, this, [this, changed] {
        m_titleChanged = true;
        changed();
    });
    connect(NoteTitle, &QLineEdit::editingFinished, this, [this] {
        if (m_titleChanged) Saving(false);
    });
    connect(NoteDate, &QDateEdit::dateChanged, this, [this, changed] {
        // dateChanged also fires on setDate while a note is loading, hence the m_filling check.
        if (m_filling) return;
        m_dateChanged = true;
        changed();
    });
    connect(NoteDate, &QDateEdit::editingFinished, this, [this] {
        if (m_dateChanged) Saving(false);
    });
    connect(NoteEdit, &QTextEdit::textChanged, this, [this, changed] {
        if (!m_filling) changed();
    });
    connect(NoteEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("EditPopup"));
        menu.addAction(langText("NoteFullScreen"), this, [this] { btnFullScr->trigger(); });
        menu.addSeparator();
        menu.addAction(langText("NoteCopy"), NoteEdit, &QTextEdit::copy);
        menu.addAction(langText("NoteCut"), NoteEdit, &QTextEdit::cut);
        menu.addAction(langText("NotePaste"), NoteEdit, &QTextEdit::paste);
        menu.addAction(langText("NoteUndo"), NoteEdit, &QTextEdit::undo);
        menu.addSeparator();
        menu.addAction(langText("NoteInsertPicture"), this, &TNoteFrm::btnPicClick);
        menu.addAction(langText("NoteFindText"), this, [this] {
            bool ok = false;
            const QString text = QInputDialog::getText(this, langText("FindTitle"), langText("FindWhat"),
                                                       QLineEdit::Normal, {}, &ok);
            // When nothing is found after the cursor, the search runs once more from the start, so
            // it wraps around.
            if (ok && !text.isEmpty() && !NoteEdit->find(text)) {
                NoteEdit->moveCursor(QTextCursor::Start);
                NoteEdit->find(text);
            }
        });
        menu.exec(NoteEdit->viewport()->mapToGlobal(at));
    });

    connect(IOUnit, &QComboBox::currentIndexChanged, this, &TNoteFrm::IOUnitChange);
    connect(btnLast, &QToolButton::clicked, this, &TNoteFrm::btnLastClick);
    connect(btnNext, &QToolButton::clicked, this, &TNoteFrm::btnNextClick);
    connect(btnThisUnit, &QToolButton::clicked, this, &TNoteFrm::btnThisUnitClick);
    connect(CnCalendar1, &QCalendarWidget::clicked, this, &TNoteFrm::CnCalendar1Click);
    connect(CnCalendar1, &QCalendarWidget::selectionChanged, this, &TNoteFrm::calendarDateChanged);
    // Paging the calendar recomputes day marks only for a month not yet marked, then updates the
    // year and month boxes.
    connect(CnCalendar1, &QCalendarWidget::currentPageChanged, this, [this] {
        ResetNoteCalc(false);
        showYearMonth();
    });
    const auto move = [this](int months) {
        return
            [this, months] { CnCalendar1->setSelectedDate(CnCalendar1->selectedDate().addMonths(months)); };
    };
    connect(btnPriorYear, &QToolButton::clicked, this, move(-12));
    connect(btnPriorMonth, &QToolButton::clicked, this, move(-1));
    connect(btnNextMonth, &QToolButton::clicked, this, move(1));
    connect(btnNextYear, &QToolButton::clicked, this, move(12));
    connect(btnToday, &QToolButton::clicked, this, [this] { CnCalendar1->setSelectedDate(Clock::today()); });
    connect(cbYear, &QComboBox::activated, this, &TNoteFrm::yearMonthChosen);
    connect(cbYear->lineEdit(), &QLineEdit::returnPressed, this, &TNoteFrm::yearMonthChosen);
    connect(cbMonth, &QComboBox::activated, this, &TNoteFrm::yearMonthChosen);

    const auto key = [this](QKeyCombination combination, QAction *action) {
        // The shortcut works anywhere inside this window and triggers only an enabled action.
        auto *shortcut = new QShortcut(QKeySequence(combination), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, action, [action] {
            if (action->isEnabled()) action->trigger();
        });
    };
    key(Qt::CTRL | Qt::Key_S, btnSave);
    key(Qt::CTRL | Qt::Key_B, FormatToolbar->tbBold);
    key(Qt::CTRL | Qt::Key_U, FormatToolbar->tbUnderline);
    key(Qt::CTRL | Qt::Key_N, btnNew);
    key(Qt::CTRL | Qt::Key_D, btnDel);
}

void TNoteFrm::FormCreate()
{
    // The note controls stay disabled until a group is chosen.
    enableNoteControls(false);
    CnCalendar1->setShowCnDate(session().isChinese());
    CnCalendar1->setFirstDayOfWeek(Qt::Monday);
    CnCalendar1->setSelectedDate(Clock::today());
    showYearMonth();

    TGnTbl &notes = dm().NoteBook;
    if (!notes.Active()) {
        // The table is opened unfiltered. A group's filter is set when a group is chosen.
        notes.setFiltered(false);
        if (Status s = notes.OpenTable(); !s) ShowFailure(QStringLiteral("ArchiveUnreadable"), s);
        // Notes of older data without a save time get today's.
        const QString statement = QStringLiteral("update NoteBook set NewDate = %1 where NewDate is null")
                                      .arg(dayNumberText(toDateValue(Clock::today())));
        if (notes.Active())
            logIfFailed(logNotebook, dm().TmpQry.ExecSql(statement), QStringLiteral("NewDate"));
    }
    m_shown = {};
    // These callbacks read the chosen group and the calendar date at the moment a record is
    // created, not now.
    m_newNote.selectedGroup = [this] { return chosenGroup(); };
    m_newNote.selectedDate = [this] { return CnCalendar1->selectedDate(); };
    installNoteBookEvents(notes, m_newNote);

    TGnTbl &groups = dm().NoteGrp;
    if (Status s = groups.OpenTable(); !s) ShowFailure(QStringLiteral("ArchiveUnreadable"), s);
    // Default groups are added only when the group table is empty.
    if (groups.Active() && groups.IsEmpty()) {
        Status s = addDefaultNoteGroups(
            groups, {langText("BusinessNote"), langText("PrivateNote"), langText("MemoNote")});
        if (s) s = groups.SaveTable();
        if (!s) ShowFailure(QStringLiteral("SaveFailed"), s);
    }
    RefreshGrp();
    restoreLayout();
}

TNoteFrm::~TNoteFrm()
{
    // Closes without dialogs. When closeEvent has already closed the notebook, this does nothing.
    closeNotebook(false);
}

// ---- groups ----

void TNoteFrm::RefreshGrp()
{
    // Signals are blocked so that clearing and refilling the list does not run NoteGroupClick. The
    // chosen row is restored by index afterwards.
    const QSignalBlocker quiet(NoteGroup);
    const int chosen = chosenGroup();
    NoteGroup->clear();
    m_groups = readNoteGroups(dm().NoteGrp);
    if (Status s = countNotesByGroup(dm().TmpQry, int(m_groups.size()), &m_counts); !s)
        ShowFailure(QStringLiteral("ArchiveUnreadable"), s);
    for (int i = 0; i < m_groups.size(); ++i) {
        auto *item = new QListWidgetItem(noteGroupCaption(m_groups.at(i).name, m_counts.value(i)), NoteGroup);
        // Icons alternate by whether grpNo is odd or even.
        item->setIcon(
            style()->standardIcon(m_groups.at(i).grpNo % 2 ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
    }
    if (chosen >= 0 && chosen < NoteGroup->count()) NoteGroup->setCurrentRow(chosen);
    btnSave->setEnabled(false);
    btnDel->setEnabled(false);
}

// The list row is also the group number stored in notes, as the "Group = row" filters show.
// Returns -1 when nothing is chosen.
int TNoteFrm::chosenGroup() const
{
    const QList<QListWidgetItem *> items = NoteGroup->selectedItems();
    return items.isEmpty() ? -1 : NoteGroup->row(items.first());
}

QString TNoteFrm::chosenCaption() const
{
    const int group = chosenGroup();
    return group < 0 ? QString() : NoteGroup->item(group)->text();
}

void TNoteFrm::changeGroupCount(int group, int delta)
{
    // Groups out of range are ignored. The count in the caption is adjusted by delta.
    if (group < 0 || group >= m_counts.size()) return;
    m_counts[group] += delta;
    NoteGroup->item(group)->setText(adjustNoteGroupCaption(NoteGroup->item(group)->text(), delta));
}

void TNoteFrm::NoteGroupClick()
{
    const int group = chosenGroup();
    if (group < 0) return;
    // The note being edited is saved before the filter changes the current record.
    Saving(false);
    btnNew->setEnabled(true);
    TGnTbl &notes = dm().NoteBook;
    if (Status s = notes.OpenTable(); !s) ShowFailure(QStringLiteral("ArchiveUnreadable"), s);
    clearEditor();
    // -2 marks a listing with no note loaded yet. showCurrentNote keeps -2 while the list stays
    // empty.
    m_shown.id = -2;
    m_listing = true;
    {
        // The table is moved with m_filling set, so these moves are not taken for the user's.
        const QScopedValueRollback filling(m_filling, true);
        notes.setIndexFieldNames(QStringLiteral("workdate;id"));
        // This first selects the whole group, ordered by date and Id with the latest last.
        // showList then narrows it to the period.
        notes.setFilter(QStringLiteral("Group = %1").arg(group));
        notes.setFiltered(true);
        notes.Last();
    }
    btnSave->setEnabled(false);
    enableNoteControls(true);
    CnCalendar1->setEnabled(true);
    ResetNoteCalc(true);
    showList();
}

void TNoteFrm::dropNoteOnGroup(qint64 id, int row)
{
    if (row < 0 || row >= NoteGroup->count()) return;
    TGnTbl &notes = dm().NoteBook;
    int from = -1;
    Saving(false);
    // editNoteRow runs the lambda on the row with this Id. If the lambda does not run, from stays
    // -1 and nothing is counted.
    const Status s = editNoteRow(notes, id, [&] {
        const TField group = notes.FieldByName(QStringLiteral("Group"));
        from = group.AsInteger();
        // Dropping a note on its own group assigns nothing.
        return from == row ? Status() : group.Assign(row);
    });
    if (!s) {
        ShowFailure(QStringLiteral("SaveFailed"), s);
        return;
    }
    if (from == row || from < 0) return;
    changeGroupCount(from, -1);
    changeGroupCount(row, 1);
    ResetNoteCalc(true);
    // The move is saved at once rather than waiting for the next note save.
    if (Status saved = notes.SaveTable(); !saved) ShowFailure(QStringLiteral("SaveFailed"), saved);
}

// ---- period and calendar ----

void TNoteFrm::computePeriod()
{
    const auto unit = NotePeriodUnit(IOUnit->currentIndex());
    m_period = computeNotePeriod(unit, CnCalendar1->selectedDate());
    m_periodSet = true;
    // The All period has no neighbouring period to step to.
    btnLast->setEnabled(unit != NotePeriodUnit::All);
    btnNext->setEnabled(unit != NotePeriodUnit::All);
}

void TNoteFrm::IOUnitChange()
{
    computePeriod();
    if (chosenGroup() >= 0) showList();
}

void TNoteFrm::showList()
{
    const int group = chosenGroup();
    if (group < 0) return;
    // The period is computed here only on first use. After that, the calendar and unit handlers
    // recompute it.
    if (!m_periodSet) computePeriod();
    Saving(false);
    // Updates are suspended while the filter changes, so the grid does not repaint row by row.
    setUpdatesEnabled(false);
    ResetNoteCalc(false);
    TGnTbl &notes = dm().NoteBook;
    {
        const QScopedValueRollback filling(m_filling, true);
        notes.setFilter(notePeriodFilter(group, m_period));
        notes.setFiltered(true);
        // The latest note in the period becomes the current one.
        notes.Last();
    }
    // Called directly because the table's signals arrive queued, and the moves above were made
    // with m_filling set.
    followDataSet();
    // An empty period leaves the editor disabled.
    NoteEdit->setEnabled(!notes.IsEmpty());
    showYearMonth();
    setUpdatesEnabled(true);
}

void TNoteFrm::stepPeriod(int direction)
{
    QDate day = CnCalendar1->selectedDate();
    m_period = stepNotePeriod(NotePeriodUnit(IOUnit->currentIndex()), m_period, direction, &day);
    {
        // The blocker stops calendarDateChanged from recomputing the period from the day, which
        // would undo the step.
        const QSignalBlocker quiet(CnCalendar1);
        CnCalendar1->setSelectedDate(day);
    }
    showList();
}

void TNoteFrm::btnLastClick()
{
    stepPeriod(-1);
}

void TNoteFrm::btnNextClick()
{
    stepPeriod(1);
}

void TNoteFrm::btnThisUnitClick()
{
    CnCalendar1->setSelectedDate(Clock::today());
    // Called directly so the list is refreshed even when today was already selected.
    calendarDateChanged();
}

void TNoteFrm::calendarDateChanged()
{
    const QDate day = CnCalendar1->selectedDate();
    const QString festival = DayFestivalText(day);
    // The festival text is shown only when it is at least 5 bytes long in GBK.
    lbFestival->setText(gbkLength(festival) >= 5 ? festival : QString());
    computePeriod();
    showList();
}

void TNoteFrm::CnCalendar1Click()
{
    if (chosenGroup() < 0) {
        ShowMsg(langText("ChooseNoteGroup"));
        // Without a group, the calendar stays disabled until NoteGroupClick enables it again.
        CnCalendar1->setEnabled(false);
        return;
    }
    // Changing the unit runs IOUnitChange through the signal. When the unit is already Day no
    // signal comes, so it is called here instead.
    if (IOUnit->currentIndex() != int(NotePeriodUnit::Day))
        IOUnit->setCurrentIndex(int(NotePeriodUnit::Day));
    else
        IOUnitChange();
}

void TNoteFrm::ResetNoteCalc(bool force)
{
    const QDate page(CnCalendar1->yearShown(), CnCalendar1->monthShown(), 1);
    const int group = chosenGroup();
    if (group < 0) return;
    // Marks already made for the shown month are kept unless forced, as after a note is added,
    // moved or deleted.
    if (!force && CnCalendar1->marksYear() == page.year() && CnCalendar1->marksMonth() == page.month())
        return;
    std::array<bool, 31> marks{};
    // Only the chosen group's days: a bold day then always lists notes when clicked.
    TQuery &query = dm().TmpQry;
    const NotePeriod month = computeNotePeriod(NotePeriodUnit::Month, page);
    const QString statement =
        QStringLiteral("select distinct WorkDate from NoteBook where %1 order by workdate")
            .arg(notePeriodFilter(group, month));
    if (Status s = query.OpenSql(statement); s) {
        const TField day = query.FieldByName(QStringLiteral("WorkDate"));
        for (query.First(); !query.Eof(); query.Next())
            if (const QDate d = day.AsDate(); d.isValid()) marks[d.day() - 1] = true;
        query.Close();
    } else {
        logIfFailed(logNotebook, s, QStringLiteral("calendar marks"));
    }
    CnCalendar1->setDayMarks(page.year(), page.month(), marks);
}

void TNoteFrm::showYearMonth()
{
    // Signals are blocked so that setting the boxes does not run yearMonthChosen.
    const QSignalBlocker quietYear(cbYear);
    const QSignalBlocker quietMonth(cbMonth);
    cbYear->setCurrentText(QString::number(CnCalendar1->yearShown()));
    cbMonth->setCurrentIndex(CnCalendar1->monthShown() - 1);
}

void TNoteFrm::yearMonthChosen()
{
    bool ok = false;
    const int year = cbYear->currentText().trimmed().toInt(&ok);
    // An unreadable or out-of-range year puts the boxes back to the calendar's page.
    if (!ok || year < 1 || year > 9999) {
        showYearMonth();
        return;
    }
    const QDate day = CnCalendar1->selectedDate();
    const QDate first(year, cbMonth->currentIndex() + 1, 1);
    // The day is kept as far as the month allows, so the 31st moved to April becomes the 30th.
    CnCalendar1->setSelectedDate(first.addDays(std::min(day.day(), first.daysInMonth()) - 1));
}

// ---- grid and editor ----

void TNoteFrm::gridRowChanged(int row)
{
    // Moves made by the code itself arrive while m_filling is set and are ignored, as is a row
    // that is already current.
    if (m_filling || row < 0) return;
    TGnTbl &notes = dm().NoteBook;
    if (row == notes.RecNo()) return;
    // The shown note is saved before the table leaves its row.
    Saving(false);
    {
        const QScopedValueRollback filling(m_filling, true);
        notes.MoveTo(row);
    }
    if (btnShowInTime->isChecked()) showCurrentNote();
}

void TNoteFrm::followDataSet()
{
    TGnTbl &notes = dm().NoteBook;
    // -1 for a closed table clears the grid's current index.
    const int row = notes.Active() ? notes.RecNo() : -1;
    {
        // m_filling keeps setCurrentIndex from running gridRowChanged and moving the table back.
        const QScopedValueRollback filling(m_filling, true);
        if (row >= 0 && row < m_model->rowCount())
            NoteGrid->setCurrentIndex(m_model->index(
                row, NoteGrid->currentIndex().isValid() ? NoteGrid->currentIndex().column() : 1));
        else
            NoteGrid->setCurrentIndex({});
    }
    // Delete needs a current record in a chosen group.
    btnDel->setEnabled(notes.Active() && !notes.IsEmpty() && chosenGroup() >= 0);
    if (btnShowInTime->isChecked() && NoteGrid->isEnabled()) showCurrentNote();
}

void TNoteFrm::showCurrentNote()
{
    // Nothing is loaded before a group has been listed (m_listing) or while the grid is disabled.
    if (!NoteGrid->isEnabled() || !m_listing) return;
    TGnTbl &notes = dm().NoteBook;
    const TField id = notes.FieldByName(QStringLiteral("Id"));
    if (!notes.Active() || notes.IsEmpty() || id.IsNull()) {
        // The shown note, if any, is saved before clearing. -2 is kept so the listing state
        // survives an empty list.
        if (m_shown.id >= 0) Saving(false);
        clearEditor();
        m_shown.id = m_shown.id == -2 ? -2 : -1;
        return;
    }
    // The same note is not reloaded, so its unsaved edits and cursor position stay.
    if (id.AsLargeInt() == m_shown.id) return;
    Saving(false);
    // Loading with m_filling set keeps the load from counting as an edit.
    const QScopedValueRollback filling(m_filling, true);
    NoteEdit->textCursor().clearSelection();
    ShownNote shown;
    const Status s = showNoteBody(notes, NoteEdit->document(), &shown);
    m_shown = shown;
    NoteTitle->setText(notes.FieldByName(QStringLiteral("Title")).AsString());
    NoteDate->setDate(notes.FieldByName(QStringLiteral("workdate")).AsDate());
    m_titleChanged = m_dateChanged = false;
    NoteEdit->setEnabled(true);
    FormatToolbar->setEnabled(true);
    btnDel->setEnabled(true);
    btnSave->setEnabled(false);
    if (!s) ShowFailure(QStringLiteral("SaveFailed"), s);
}

void TNoteFrm::clearEditor()
{
    const QScopedValueRollback filling(m_filling, true);
    NoteEdit->clear();
    NoteEdit->document()->setModified(false);
    NoteTitle->clear();
    m_titleChanged = m_dateChanged = false;
}

void TNoteFrm::Saving(bool force)
{
    // Save is disabled up front and enabled again only on failure.
    btnSave->setEnabled(false);
    // A negative id means no note is loaded, so there is nothing to save.
    if (m_shown.id < 0) return;
    TGnTbl &notes = dm().NoteBook;
    if (!notes.Active()) return;
    // force saves the body even when the document is not marked modified.
    const bool bodyChanged = force || NoteEdit->document()->isModified();
    if (!bodyChanged && !m_titleChanged && !m_dateChanged) return;
    const ShownNote note = m_shown;
    // The flags are cleared before writing. If the write fails, the Save button is enabled again.
    const bool titleChanged = std::exchange(m_titleChanged, false);
    const bool dateChanged = std::exchange(m_dateChanged, false);
    Status s;
    // Title and date are written to the note's row first. A failure there skips the body.
    if (titleChanged || dateChanged) {
        const QScopedValueRollback filling(m_filling, true);
        s = editNoteRow(notes, note.id, [&] {
            Status assigned;
            if (titleChanged) assigned = notes.FieldByName(QStringLiteral("Title")).Assign(NoteTitle->text());
            if (assigned && dateChanged)
                assigned = notes.FieldByName(QStringLiteral("workdate")).Assign(NoteDate->date());
            return assigned;
        });
    }
    // A new date can put the note on another calendar day, so the marks are redone.
    if (s && dateChanged) ResetNoteCalc(true);
    if (s && bodyChanged) {
        const QScopedValueRollback filling(m_filling, true);
        s = saveNoteBody(notes, note, *NoteEdit->document());
        if (s) NoteEdit->document()->setModified(false);
    } else if (s) {
        // When only the title or date changed, the table is saved here.
        s = notes.SaveTable();
    }
    if (!s) {
        ShowFailure(QStringLiteral("SaveFailed"), s);
        btnSave->setEnabled(true);
    }
}

void TNoteFrm::enableNoteControls(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(NoteGrid), static_cast<QWidget *>(NoteTitle),
                       static_cast<QWidget *>(NoteDate), static_cast<QWidget *>(NoteEdit)})
        w->setEnabled(on);
    FormatToolbar->setEnabled(on);
    for (QAction *a : {btnNew, btnPic, btnImp, btnExp, btnImpAll, btnExpAll, btnPreview, btnPrint,
                       mnPreviewCur, mnPreviewAll, mnPrintCur, mnPrintAll})
        a->setEnabled(on);
    if (!on) {
        btnSave->setEnabled(false);
        btnDel->setEnabled(false);
    }
}

void TNoteFrm::ShowBtns()
{
    // Lists the table as it stands after a search: controls are enabled, no note is loaded, and
    // the current record is shown through followDataSet.
    enableNoteControls(true);
    m_shown.id = -2;
    m_listing = true;
    clearEditor();
    followDataSet();
}

// ---- commands ----

void TNoteFrm::btnBackClick()
{
    // Inside an MDI frame the frame itself is closed, so it goes together with the window.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}

void TNoteFrm::btnSaveClick()
{
    Saving(true);
}

void TNoteFrm::btnNewClick()
{
    const int group = chosenGroup();
    if (group < 0) return;
    Saving(false);
    TGnTbl &notes = dm().NoteBook;
    // The new-record rule gives the group and day and posts the row, so that it has its Id.
    Status s = notes.Append();
    if (s) s = notes.FieldByName(QStringLiteral("Group")).Assign(group);
    if (s) s = notes.FieldByName(QStringLiteral("workdate")).Assign(CnCalendar1->selectedDate());
    if (s) s = notes.Post();
    if (!s) {
        // A failed step cancels the append, so no half-made row is left.
        notes.Cancel();
        ShowFailure(QStringLiteral("SaveFailed"), s);
        return;
    }
    changeGroupCount(group, 1);
    ResetNoteCalc(true);
    NoteEdit->setEnabled(true);
    clearEditor();
    // -1 makes showCurrentNote load the new row, whose Id differs from any shown before.
    m_shown.id = -1;
    followDataSet();
    showCurrentNote();
    NoteTitle->setFocus();
}

void TNoteFrm::btnDelClick()
{
    TGnTbl &notes = dm().NoteBook;
    if (!notes.Active() || notes.IsEmpty()) return;
    const int group = chosenGroup();
    const QString title = notes.FieldByName(QStringLiteral("Title")).AsString();
    const TField id = notes.FieldByName(QStringLiteral("Id"));
    bool ask = true;
    // A row with neither title nor Id is deleted without asking.
    if (title.isEmpty() && id.IsNull()) {
        ask = false;
    } else if (title.isEmpty() &&
               MemberStore::isArchivedBody(notes.FieldByName(QStringLiteral("body")).AsString())) {
        QTextDocument body;
        loadNoteBody(notes.FieldByName(QStringLiteral("body")).AsString(), id.AsLargeInt(), &body);
        ask = !hasNoContent(body);
    }
    if (ask && !AskOkCancel(langText("RealDelete") + title + langText("recordof"))) return;
    const qint64 deleted = id.AsLargeInt();
    if (Status s = notes.Delete(); !s) {
        ShowFailure(QStringLiteral("SaveFailed"), s);
        return;
    }
    // A failure to update the text index is logged, not shown.
    logIfFailed(logNotebook, NoteTextIndex::noteDeleted(deleted),
                QStringLiteral("dropping note %1 from the text index").arg(deleted));
    // The editor is cleared only if it held the deleted note.
    if (m_shown.id == deleted) {
        m_shown = {};
        clearEditor();
    }
    changeGroupCount(group, -1);
    if (Status s = notes.SaveTable(); !s) ShowFailure(QStringLiteral("SaveFailed"), s);
    ResetNoteCalc(true);
    followDataSet();
    NoteEdit->setEnabled(!notes.IsEmpty());
}

void TNoteFrm::btnSeekClick()
{
    Saving(false);
    QStringList captions;
    for (int i = 0; i < NoteGroup->count(); ++i)
        captions << NoteGroup->item(i)->text();
    TNoteSeekFrm seek(captions, this);
    const auto listFound = [this] {
        // The group list's signals are blocked while ShowBtns runs, so no group change during it
        // runs NoteGroupClick.
        const QSignalBlocker quiet(NoteGroup);
        ShowBtns();
    };
    connect(&seek, &TNoteSeekFrm::found, this, listFound);
    connect(&seek, &TNoteSeekFrm::noteChosen, this, listFound);
    seek.exec();
}

void TNoteFrm::btnSetGrpClick()
{
    Saving(false);
    {
        // The dialog is destroyed before the list is refreshed.
        TNoteGrpFrm groups(this);
        groups.exec();
    }
    RefreshGrp();
    // Re-listing the chosen group picks up any changes made in the group editor.
    if (chosenGroup() >= 0) NoteGroupClick();
}

void TNoteFrm::btnPicClick()
{
    QFileDialog dialog(this, langText("NoteInsertPicture"));
    dialog.setNameFilter(langText("PictureFiles") + QStringLiteral(" (*.png *.jpg *.jpeg *.bmp *.gif)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QString path = RunFileDialog(dialog);
    if (path.isEmpty()) return;
    // Ensures the editor holds the current note before the picture is inserted.
    showCurrentNote();
    if (!FormatToolbar->insertPicture(path)) ShowMsg(langText("NotAPicture"));
}

void TNoteFrm::btnFullScrClick()
{
    const bool full = btnFullScr->isChecked();
    // Only the editor and its format bar stay visible. saveLayout skips saving while the group
    // list is hidden.
    NoteGroup->setVisible(!full);
    NoteGrid->setVisible(!full);
    m_titlePanel->setVisible(!full);
    Panel3->setVisible(!full);
    NoteBar->setVisible(!full);
}

void TNoteFrm::btnImpClick()
{
    // Import needs a loaded note, so loading the current one is tried first.
    if (m_shown.id < 0) showCurrentNote();
    if (m_shown.id < 0) return;
    const QString path =
        AskOpenFile({}, langText("SpecifyImpFileName"), langText("RtfFiles"), QStringLiteral("rtf"));
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMsg(langText("FileUnreadable") + QDir::toNativeSeparators(path));
        return;
    }
    const QByteArray bytes = file.readAll();
    if (Status s = LoadRichLines(NoteEdit->document(), bytes); !s) ShowMsg(s.message());
    // The document is marked modified and saved even after a failed load, whose message is shown
    // first.
    NoteEdit->document()->setModified(true);
    Saving(true);
}

void TNoteFrm::btnExpClick()
{
    TGnTbl &notes = dm().NoteBook;
    if (notes.IsEmpty()) return;
    showCurrentNote();
    const QString proposed =
        noteExportFileName(chosenCaption(), notes.FieldByName(QStringLiteral("workdate")).AsDate(),
                           notes.FieldByName(QStringLiteral("Title")).AsString());
    const QString path =
        AskOpenFile(proposed, langText("SpecifyExpFileName"), langText("RtfFiles"), QStringLiteral("rtf"));
    if (path.isEmpty()) return;
    // QSaveFile replaces the file only on commit, so a failed write leaves any existing file as it
    // was.
    QSaveFile file(path);
    const QByteArray rtf = SaveRichLines(*NoteEdit->document());
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size() || !file.commit())
        ShowMsg(langText("FileUnwritable") + QDir::toNativeSeparators(path));
}

void TNoteFrm::btnImpAllClick()
{
    const int group = chosenGroup();
    if (group < 0) return;
    Saving(false);
    QFileDialog dialog(this, langText("SpecifyImpFileName"));
    dialog.setNameFilter(langText("RtfFiles") + QStringLiteral(" (*.rtf);;") + langText("TextFile") +
                         QStringLiteral(" (*.txt);;* (*)"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (RunFileDialog(dialog).isEmpty()) return;
    const QStringList files = dialog.selectedFiles();
    int imported = 0;
    const Status s = importNoteFiles(dm().NoteBook, files, group, &imported);
    // The count goes up by the number actually imported, even when the import stopped partway.
    changeGroupCount(group, imported);
    if (!s) ShowMsg(langText("FileUnreadable") + s.message());
    ResetNoteCalc(true);
    showList();
}

void TNoteFrm::btnExpAllClick()
{
    Saving(false);
    // After saving, -1 makes the final showCurrentNote load whichever record is current after the
    // export.
    m_shown.id = -1;
    QFileDialog dialog(this, langText("SpecifyExpDir"));
    dialog.setLabelText(QFileDialog::LookIn, langText("SelectDocFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    const QString folder = RunFileDialog(dialog);
    if (folder.isEmpty()) return;
    int written = 0;
    if (Status s = exportNotesToFolder(dm().NoteBook, folder, chosenCaption(), &written); !s)
        ShowMsg(langText("FileUnwritable") + s.message());
    showCurrentNote();
}

void TNoteFrm::runReport(report::ReportMode mode, bool all)
{
    TGnTbl &notes = dm().NoteBook;
    if (!notes.Active() || notes.IsEmpty()) return;
    Saving(false);
    report::ReportRequest request;
    request.name = QStringLiteral("NoteBook");
    request.data = &notes;
    request.rows = all ? report::ReportData::Rows::All : report::ReportData::Rows::Current;
    request.functions.addRich(QStringLiteral("NoteBody"),
                              [](const QStringList &args, QTextDocument &document) {
                                  // The report calls this with the body text and the Id to render
                                  // each note's body.
                                  loadNoteBody(args.value(0), args.value(1).toLongLong(), &document);
                              });
    // memo4 shows the chosen group's name.
    request.objectTexts.insert(QStringLiteral("memo4"), noteGroupName(chosenCaption()));
    if (!session().isChinese()) {
        request.objectTexts.insert(QStringLiteral("grpname"), QStringLiteral("Group:"));
        request.objectTexts.insert(QStringLiteral("workdate"), QStringLiteral("Date:"));
        request.objectTexts.insert(QStringLiteral("title"), QStringLiteral("Title:"));
        request.objectTexts.insert(QStringLiteral("memo2"),
                                   langText("SoftName") + QStringLiteral(" --- ") + langText("bzname"));
    }
    (void)report::RunReport(request, mode, this); // RunReport shows its failures itself
}

// ---- dragging notes to groups ----

void TNoteFrm::startNoteDrag()
{
    TGnTbl &notes = dm().NoteBook;
    const TField id = notes.FieldByName(QStringLiteral("Id"));
    if (!notes.Active() || notes.IsEmpty() || id.IsNull()) return;
    auto *mime = new QMimeData;
    mime->setData(kNoteMime, QByteArray::number(id.AsLargeInt()));
    auto *drag = new QDrag(NoteGrid);
    drag->setMimeData(mime);
    // exec runs the drag to its end before it returns.
    drag->exec(Qt::MoveAction);
}

bool TNoteFrm::dropOnGroup(QEvent *event)
{
    auto *drop = static_cast<QDropEvent *>(event);
    if (!drop->mimeData()->hasFormat(kNoteMime)) return false;
    QListWidgetItem *item = NoteGroup->itemAt(drop->position().toPoint());
    // Enter is accepted anywhere so the drag keeps sending moves. A move is accepted only over a
    // group item.
    if (event->type() != QEvent::Drop) {
        drop->setDropAction(Qt::MoveAction);
        if (item || event->type() == QEvent::DragEnter)
            drop->accept();
        else
            drop->ignore();
        return true;
    }
    // A drop between items is consumed and does nothing.
    if (!item) return true;
    drop->acceptProposedAction();
    dropNoteOnGroup(drop->mimeData()->data(kNoteMime).toLongLong(), NoteGroup->row(item));
    return true;
}

bool TNoteFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == NoteGrid->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *press = static_cast<QMouseEvent *>(event);
            // Only a left press arms a drag, which is measured from where the press happened.
            m_dragArmed = press->button() == Qt::LeftButton;
            m_dragStart = press->position().toPoint();
        } else if (event->type() == QEvent::MouseMove && m_dragArmed) {
            const auto *move = static_cast<QMouseEvent *>(event);
            if ((move->buttons() & Qt::LeftButton) &&
                (move->position().toPoint() - m_dragStart).manhattanLength() >= kDragDistance) {
                m_dragArmed = false;
                startNoteDrag();
                // The move that starts the drag is not passed on to the grid.
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_dragArmed = false;
        }
    } else if (watched == NoteGroup->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
            event->type() == QEvent::Drop)
            return dropOnGroup(event);
    } else if (watched == NoteEdit || watched == NoteEdit->viewport()) {
        // Focus moving into the editor loads the current note, and focus leaving it saves the
        // note.
        if (event->type() == QEvent::FocusIn && watched == NoteEdit) showCurrentNote();
        if (event->type() == QEvent::FocusOut && watched == NoteEdit) Saving(false);
        if (event->type() == QEvent::MouseButtonDblClick) {
            // toggle changes the check mark but does not emit triggered, so btnFullScrClick is
            // called here.
            btnFullScr->toggle();
            btnFullScrClick();
            return true;
        }
        // The mouse entering the editor gives it focus, unless the user is working in the title or
        // the date.
        if (event->type() == QEvent::Enter && NoteEdit->isEnabled()) {
            QWidget *focus = QApplication::focusWidget();
            if (focus != NoteEdit && focus != NoteTitle && !NoteDate->isAncestorOf(focus) &&
                focus != NoteDate)
                NoteEdit->setFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- layout and closing ----

void TNoteFrm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    CnCalendar1->setSimple(Panel3->width() <= kCompactCalendarWidth);
    NoteGrid->setColumnWidth(0, dateColumnWidth(NoteGrid));
}

void TNoteFrm::restoreLayout()
{
    // Missing keys give widths of 170 and 300 for the group list and calendar, and a height of 220
    // for the grid.
    QSettings file = placementFile();
    file.beginGroup(kLayoutSection);
    const int groups = file.value(QStringLiteral("NoteGroup.Width"), 170).toInt();
    const int calendar = file.value(QStringLiteral("Panel3.Width"), 300).toInt();
    const int grid = file.value(QStringLiteral("NoteGrid.Height"), 220).toInt();
    // The splitters share out what is left in proportion: the middle takes the rest.
    m_split->setSizes({std::max(groups, 60), 1000, std::max(calendar, 200)});
    m_middle->setSizes({std::max(grid, 60), 600});
}

void TNoteFrm::saveLayout()
{
    if (!NoteGroup->isVisible()) return; // full screen: the panels' sizes mean nothing
    QSettings file = placementFile();
    file.beginGroup(kLayoutSection);
    file.setValue(QStringLiteral("NoteGroup.Width"), m_split->sizes().value(0));
    file.setValue(QStringLiteral("Panel3.Width"), m_split->sizes().value(2));
    file.setValue(QStringLiteral("NoteGrid.Height"), m_middle->sizes().value(0));
}

void TNoteFrm::closeEvent(QCloseEvent *event)
{
    closeNotebook(true);
    event->accept();
}

void TNoteFrm::closeNotebook(bool tellUser)
{
    if (!m_newNote.isOpen()) return; // closed already
    Saving(false);
    saveLayout();
    TGnTbl &notes = dm().NoteBook;
    // The new-record rule and every table signal to this window are removed, so no queued scroll
    // reaches the window after closing.
    notes.OnNewRecord = nullptr;
    m_newNote = {};
    disconnect(&notes, nullptr, this, nullptr);
    // The table is saved only when it is open and has unsaved changes.
    if (!notes.Active() || !notes.needsSave()) return;
    const Status s = notes.SaveTable();
    // Failures are shown only when the user closes the window. Otherwise, as when called from the
    // destructor, they are logged.
    if (tellUser && !s)
        ShowFailure(QStringLiteral("SaveFailed"), s);
    else
        logIfFailed(logNotebook, s, QStringLiteral("notebook not saved"));
}

} // namespace tessarin
