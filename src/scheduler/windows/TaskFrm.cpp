/*
 * Shows the task table as a calendar window with four tabs: a day page of four panels, a week
 * grid, a month calendar and a filterable list. The status and type menus set m_status and m_kind,
 * and filter() turns them into the condition string that every page query uses. The day panels
 * test each candidate row for an occurrence on the chosen day, while the week and month pages
 * expand candidates over a period into per-day entries. The list runs a statement over
 * m_listPeriod on TaskQry, which the grid's model reads. Every edit, import or delete saves Task,
 * sets m_marksMonth to 0 so the day marks are recomputed, and calls refreshPage.
 */
#include "scheduler/windows/TaskFrm.h"
#include "scheduler/windows/FormButton.h"

#include "calendar/CNYear.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "report/LayoutFolder.h"
#include "report/windows/RunReport.h"
#include "scheduler/AnniversaryRows.h"
#include "scheduler/Log.h"
#include "scheduler/TaskCsv.h"
#include "scheduler/TaskICal.h"
#include "scheduler/TaskRecord.h"
#include "scheduler/TaskStatus.h"
#include "scheduler/Tasking.h"
#include "scheduler/windows/TaskItem.h"
#include "scheduler/windows/TaskListModel.h"
#include "scheduler/windows/TaskSeek.h"
#include "scheduler/windows/TaskViews.h"
#include "storage/TableModel.h"
#include "storage/datamod.h"
#include "ui/CnCalendar.h"
#include "ui/FormToolBar.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"
#include "ui/TransferProgress.h"
#include "ui/Translate.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace tessarin
{

namespace
{

// Failures here are only written to the scheduler log under the given label, so a page still draws
// with whatever it could read.
void logged(const Status &status, const char *what)
{
    logIfFailed(logScheduler, status, QLatin1String(what));
}

// An invalid date gives an empty string, so a missing date leaves its place in a label or panel
// head blank.
QString shortDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// The item line of a day panel: the text without line breaks and ideographic spaces, cut
// to 80 GBK bytes.
QString panelText(QString text)
{
    text.remove(u'\r').remove(u'\n').remove(QChar(0x3000));
    // GBK stores a Chinese character in two bytes and ASCII in one, so the cut keeps about 40
    // Chinese characters or 80 Latin ones.
    return cutToGbkBytes(text, 80);
}

// Turns the text into traditional characters only when the session asks for them; otherwise it is
// returned unchanged.
QString lunarText(QString text)
{
    return session().isTraditional() ? LunarTraditional(text) : text;
}

// The object name makes the action findable by name; the caption is the given UTF-16 literal until
// the window is translated.
QAction *newAction(const char *name, const char16_t *text, QObject *parent)
{
    auto *action = new QAction(QString::fromUtf16(text), parent);
    action->setObjectName(QLatin1String(name));
    return action;
}

// The address book's birthdays and memorial days as rows of Task for one computation;
// without a readable address book there are none.
std::unique_ptr<AnniversaryRows> anniversaries()
{
    Tdm &d = dm();
    // An address book that is already open is used as it is; one that cannot be opened yields no
    // rows.
    if (!d.AddrBook.Active() && !d.AddrBook.OpenTable()) return nullptr;
    if (d.AddrBook.Fields().isEmpty() || !loadAddressCopy(d.tmpTbl, d.AddrBook)) return nullptr;
    // The rows are built over TmpQry2, which markMonth reads again while the returned object is
    // still alive.
    return std::make_unique<AnniversaryRows>(d.TmpQry2, AnniversaryWords::fromLanguage());
}

} // namespace

// The toolbar is built before the pages because the page builders connect to its actions and
// pageChanged toggles its navigation groups.
TTaskFrm::TTaskFrm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TaskFrm"));
    setWindowTitle(QStringLiteral("Calendar"));
    buildToolBar();
    TaskPage = new QTabWidget(this);
    TaskPage->setObjectName(QStringLiteral("TaskPage"));
    TodaySheet = buildDayPage();
    WeekSheet = buildWeekPage();
    MonSheet = buildMonthPage();
    AllSheet = buildListPage();
    TaskPage->addTab(TodaySheet, QStringLiteral("Today"));
    TaskPage->addTab(WeekSheet, QStringLiteral("Weekly"));
    TaskPage->addTab(MonSheet, QStringLiteral("Monthly"));
    TaskPage->addTab(AllSheet, QStringLiteral("List"));
    // Right-clicking the day page returns to m_returnPage, so this starts as the week tab until
    // another non-day tab has been visited.
    m_returnPage = WeekSheet;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TaskBar);
    layout->addWidget(TaskPage, 1);
    resize(900, 600);

    if (hasDm()) {
        // Unfiltered before opening, so the editor and exports see the whole table.
        dm().Task.setFiltered(false);
        if (Status s = dm().Task.OpenTable(); !s) ShowFailure(QStringLiteral("ArchiveUnreadable"), s);
    }
    // Going back 32 days always lands in an earlier month, because no month has more than 31 days.
    // The first showMonth therefore never takes its same-month early return; for example, March 5
    // gives a date in February.
    m_monDate = Clock::now().date().addDays(-32);
    connect(TaskPage, &QTabWidget::currentChanged, this, &TTaskFrm::pageChanged);
    showDay(Clock::now().date());
    // The tabs were added before the connection, so currentChanged did not fire for them. This
    // call sets the toolbar groups for the first tab.
    pageChanged(0);
}

TTaskFrm::~TTaskFrm() = default;

// The filter buttons show the chosen menu item, in the language the window was given.
void TTaskFrm::filterCaptions()
{
    // Before any menu choice the pointers are null, so the captions of the "all" items are shown.
    btnTaskStatus->setText(m_statusAction ? m_statusAction->text() : pmAllStatus->text());
    btnTaskType->setText(m_kindAction ? m_kindAction->text() : GrpAll->text());
}

void TTaskFrm::buildToolBar()
{
    TaskBar = new QToolBar(this);
    TaskBar->setObjectName(QStringLiteral("TaskBar"));
    TaskBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnBack = newAction("btnBack", u"返回", this);
    btnNew = newAction("btnNew", u"新建", this);
    btnModify = newAction("btnModify", u"修改", this);
    btnDel = newAction("btnDel", u"删除", this);
    btnSearch = newAction("btnSearch", u"查找", this);
    btnReadIn = newAction("btnReadIn", u"导入", this);
    btnExpCur = newAction("btnExpCur", u"导出", this);
    btnICalImp = newAction("btnICalImp", u"导入iCal", this);
    btnICalExp = newAction("btnICalExp", u"导出iCal", this);
    btnPreview = newAction("btnPreview", u"预览", this);
    btnPrint = newAction("btnPrint", u"打印", this);

    StatusMenu = new QMenu(this);
    StatusMenu->setObjectName(QStringLiteral("StatusMenu"));
    pmAllStatus = newAction("pmAllStatus", u"全部状态", this);
    pmUnfinished = newAction("pmUnfinished", u"未完成", this);
    pmFinished = newAction("pmFinished", u"已完成", this);
    StatusMenu->addActions({pmAllStatus, pmUnfinished, pmFinished});
    TypeMenu = new QMenu(this);
    TypeMenu->setObjectName(QStringLiteral("TypeMenu"));
    GrpAll = newAction("GrpAll", u"全部类型", this);
    GrpDayPlan = newAction("GrpDayPlan", u"日程和计划", this);
    GrpOther = newAction("GrpOther", u"其他", this);
    GrpDay = newAction("GrpDay", u"日程", this);
    GrpPlan = newAction("GrpPlan", u"计划", this);
    TypeMenu->addActions({GrpAll, GrpDayPlan, GrpOther, GrpDay, GrpPlan});

    // MenuButtonPopup splits the button: its arrow opens the menu, while its body emits clicked,
    // which is used below to reset the filter.
    const auto dropDown = [this](const char *name, QMenu *menu) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        return button;
    };
    btnTaskStatus = dropDown("btnTaskStatus", StatusMenu);
    btnTaskType = dropDown("btnTaskType", TypeMenu);
    // QAction::changed fires when an item's text changes, for example on translation, so the
    // button captions follow the new language.
    for (QAction *action : StatusMenu->actions() + TypeMenu->actions())
        connect(action, &QAction::changed, this, &TTaskFrm::filterCaptions);
    filterCaptions();
    const std::pair<QAction *, StatusFilter> statuses[] = {{pmAllStatus, StatusFilter::All},
                                                           {pmUnfinished, StatusFilter::Unfinished},
                                                           {pmFinished, StatusFilter::Finished}};
    // Each item stores its filter value and remembers itself for filterCaptions. Zeroing
    // m_marksMonth makes markMonth redo the day marks under the new filter.
    for (const auto &[action, value] : statuses)
        connect(action, &QAction::triggered, this, [this, action, value] {
            m_status = value;
            m_statusAction = action;
            btnTaskStatus->setText(action->text());
            m_marksMonth = 0;
            refreshPage();
        });
    const std::pair<QAction *, KindFilter> kinds[] = {{GrpAll, KindFilter::All},
                                                      {GrpDayPlan, KindFilter::DayPlan},
                                                      {GrpOther, KindFilter::Other},
                                                      {GrpDay, KindFilter::Day},
                                                      {GrpPlan, KindFilter::Plan}};
    for (const auto &[action, value] : kinds)
        connect(action, &QAction::triggered, this, [this, action, value] {
            m_kind = value;
            m_kindAction = action;
            btnTaskType->setText(action->text());
            m_marksMonth = 0;
            refreshPage();
        });
    // The buttons themselves reset their filter.
    connect(btnTaskStatus, &QToolButton::clicked, this, [this] {
        pmAllStatus->trigger();
        // trigger() first sets the caption to the action's text; this then replaces it with the
        // language's "AllStatus" string.
        btnTaskStatus->setText(GetLangStr(QStringLiteral("AllStatus")));
    });
    connect(btnTaskType, &QToolButton::clicked, this, [this] {
        GrpAll->trigger();
        btnTaskType->setText(GetLangStr(QStringLiteral("AllTypes")));
    });

    TaskBar->addAction(btnBack);
    TaskBar->addSeparator();
    TaskBar->addActions({btnNew, btnModify, btnDel});
    TaskBar->addSeparator();
    TaskBar->addWidget(btnTaskStatus);
    TaskBar->addWidget(btnTaskType);
    TaskBar->addAction(btnSearch);
    TaskBar->addSeparator();
    TaskBar->addActions({btnReadIn, btnExpCur, btnICalImp, btnICalExp, btnPreview, btnPrint});
    TaskBar->addSeparator();

    // Each navigation action is added to the toolbar at once and returned, so it can join the
    // group that pageChanged shows or hides.
    const auto nav = [this](const char *name, const char16_t *text, std::function<void()> step) {
        QAction *action = newAction(name, text, this);
        connect(action, &QAction::triggered, this, std::move(step));
        TaskBar->addAction(action);
        return action;
    };
    // Zero means today; otherwise the move is by months. QDate::addMonths keeps the day where it
    // can and clamps it otherwise, so January 31 plus 1 becomes the last day of February. The
    // calendar's selectionChanged then calls showDay.
    const auto moveDay = [this](int months) {
        TodayCalc->setSelectedDate(months ? TodayCalc->selectedDate().addMonths(months)
                                          : Clock::now().date());
    };
    TBToday = {nav("btnDayPrevYear", u"<上年", [moveDay] { moveDay(-12); }),
               nav("btnDayPrevMon", u"<上月", [moveDay] { moveDay(-1); }),
               nav("btnDayToday", u"今天", [moveDay] { moveDay(0); }),
               nav("btnDayNextMon", u"下月>", [moveDay] { moveDay(1); }),
               nav("btnDayNextYear", u"下年>", [moveDay] { moveDay(12); })};
    // m_week holds the first day of the shown week, so plus or minus 7 lands on the first day of
    // the neighbouring week.
    TBWeek = {nav("btnPrevWeek", u"<上周", [this] { showWeek(m_week.addDays(-7)); }),
              nav("btnThisWeek", u"本周", [this] { showWeek(Clock::now().date()); }),
              nav("btnNextWeek", u"下周>", [this] { showWeek(m_week.addDays(7)); })};
    const auto moveMonth = [this](int months) {
        // showMonth also selects the date in MonCalc, so the next step starts from the month just
        // shown.
        showMonth(months ? MonCalc->selectedDate().addMonths(months) : Clock::now().date());
    };
    TBMonth = {nav("btnMonPrevYear", u"<上年", [moveMonth] { moveMonth(-12); }),
               nav("btnMonPrevMon", u"<上月", [moveMonth] { moveMonth(-1); }),
               nav("btnMonToday", u"今天", [moveMonth] { moveMonth(0); }),
               nav("btnMonNextMon", u"下月>", [moveMonth] { moveMonth(1); }),
               nav("btnMonNextYear", u"下年>", [moveMonth] { moveMonth(12); })};
    SetFormToolBar(this, TaskBar);

    connect(btnBack, &QAction::triggered, this, &TTaskFrm::btnBackClick);
    connect(btnNew, &QAction::triggered, this, &TTaskFrm::btnNewClick);
    connect(btnModify, &QAction::triggered, this, &TTaskFrm::btnModifyClick);
    connect(btnDel, &QAction::triggered, this, &TTaskFrm::btnDelClick);
    connect(btnSearch, &QAction::triggered, this, &TTaskFrm::btnSearchClick);
    connect(btnReadIn, &QAction::triggered, this, &TTaskFrm::btnReadInClick);
    connect(btnExpCur, &QAction::triggered, this, &TTaskFrm::btnExpCurClick);
    connect(btnICalImp, &QAction::triggered, this, &TTaskFrm::btnICalImpClick);
    connect(btnICalExp, &QAction::triggered, this, &TTaskFrm::btnICalExpClick);
    connect(btnPreview, &QAction::triggered, this, &TTaskFrm::btnPreviewClick);
    connect(btnPrint, &QAction::triggered, this, &TTaskFrm::btnPrintClick);

    // The list's menu and the status menu it pops up.
    ListMenu = new QMenu(this);
    ListMenu->setObjectName(QStringLiteral("ListMenu"));
    FlagMenu = new QMenu(this);
    FlagMenu->setObjectName(QStringLiteral("FlagMenu"));
    // Five status items; each passes its own caption to setItemStatus. The stored status is
    // therefore the caption as displayed, in the current language.
    const char *const flagNames[] = {"N2", "N5", "N6", "N7", "N8"};
    const char16_t *const statuses5[] = {u"未开始", u"进行中", u"已完成", u"正在等待其他人", u"已推迟"};
    for (int i = 0; i < 5; ++i) {
        QAction *action = newAction(flagNames[i], statuses5[i], this);
        connect(action, &QAction::triggered, this, [this, action] { setItemStatus(action->text()); });
        FlagMenu->addAction(action);
    }
    QAction *mnFlagTask = newAction("mnFlagTask", u"标记状态", this);
    connect(mnFlagTask, &QAction::triggered, this, [this] { FlagMenu->popup(QCursor::pos()); });
    // The toolbar actions are reused, so enabling Modify and Delete by a list click also enables
    // them here.
    ListMenu->addActions({btnNew, btnModify, btnDel, mnFlagTask});
}

QWidget *TTaskFrm::buildDayPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TodaySheet"));
    TodayCalc = new TCnCalendar(page);
    TodayCalc->setObjectName(QStringLiteral("TodayCalc"));
    TodayCalc->setSimple(true);
    TodayCalc->setShowCnDate(session().isChinese());
    TodayCalc->setFixedSize(380, 260);
    TodayCalc->setFirstDayOfWeek(Qt::Monday);
    curYear = new QComboBox(page);
    curYear->setObjectName(QStringLiteral("curYear"));
    // The year picker only offers 1901 to 2050. For a year outside that range, setCurrentText in
    // showDay finds no item and the picker keeps its last year.
    for (int y = 1901; y <= 2050; ++y)
        curYear->addItem(QString::number(y));
    CurMon = new QComboBox(page);
    CurMon->setObjectName(QStringLiteral("CurMon"));
    for (int m = 1; m <= 12; ++m)
        CurMon->addItem(QStringLiteral("%1").arg(m, 2));
    outLabel1 = new QLabel(page);
    outLabel1->setObjectName(QStringLiteral("outLabel1"));
    QFont big = outLabel1->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    outLabel1->setFont(big);
    outLabel8 = new QLabel(page);
    outLabel8->setObjectName(QStringLiteral("outLabel8"));
    outfest = new QLabel(page);
    outfest->setObjectName(QStringLiteral("outfest"));
    outfest->setStyleSheet(QStringLiteral("color: red"));
    outfest->setWordWrap(true);

    auto *left = new QVBoxLayout;
    auto *pickers = new QHBoxLayout;
    pickers->addWidget(curYear);
    pickers->addWidget(CurMon);
    pickers->addStretch();
    left->addLayout(pickers);
    left->addWidget(TodayCalc);
    left->addWidget(outLabel1);
    left->addWidget(outLabel8);
    left->addWidget(outfest);
    left->addStretch();

    auto *panels = new QGridLayout;
    const char *const names[] = {"DayPanel", "PlanPanel", "TodoPanel", "HolidayPanel"};
    const char16_t *const titles[] = {u"日程", u"计划", u"任务", u"节假日"};
    for (int i = 0; i < 4; ++i) {
        DayPanels[i] = new TaskDayPanel(i < 2, page);
        DayPanels[i]->setObjectName(QLatin1String(names[i]));
        auto *title = new QLabel(QString::fromUtf16(titles[i]), page);
        title->setObjectName(QStringLiteral("lb") + QLatin1String(names[i]));
        title->setStyleSheet(QStringLiteral("font-weight: bold"));
        // Appointments and to-dos on the left, plans and holidays on the right.
        const int column = i == 1 || i == 3 ? 1 : 0;
        const int row = i < 2 ? 0 : 2;
        panels->addWidget(title, row, column);
        panels->addWidget(DayPanels[i], row + 1, column);
        connect(DayPanels[i], &TaskDayPanel::itemClicked, this, &TTaskFrm::ModiTask);
        // Double-clicking an empty area of panel i creates a task of kind i+1; the toolbar's New
        // uses kind 0.
        connect(DayPanels[i], &TaskDayPanel::emptyDoubleClicked, this, [this, i] { NewTask(i + 1); });
    }
    panels->setRowStretch(1, 3);
    panels->setRowStretch(3, 2);
    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left);
    layout->addLayout(panels, 1);

    connect(TodayCalc, &QCalendarWidget::selectionChanged, this,
            [this] { showDay(TodayCalc->selectedDate()); });
    // Keeps the selected day where it fits in the picked month. For example, January 31 with
    // February 2023 picked gives min(31, 28) = 28. y > 0 skips an empty year text.
    const auto pick = [this] {
        const QDate d = TodayCalc->selectedDate();
        const int y = curYear->currentText().toInt();
        const int m = CurMon->currentIndex() + 1;
        if (y > 0 && (y != d.year() || m != d.month()))
            TodayCalc->setSelectedDate(QDate(y, m, qMin(d.day(), QDate(y, m, 1).daysInMonth())));
    };
    // activated fires only on user choices, so setting the pickers in showDay does not loop back
    // here.
    connect(curYear, &QComboBox::activated, this, pick);
    connect(CurMon, &QComboBox::activated, this, pick);
    page->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(page, &QWidget::customContextMenuRequested, this,
            [this] { TaskPage->setCurrentWidget(m_returnPage); });
    return page;
}

QWidget *TTaskFrm::buildWeekPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("WeekSheet"));
    lbWeek = new QLabel(page);
    lbWeek->setObjectName(QStringLiteral("lbWeek"));
    WeekGrid = new TaskWeekGrid(page);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(lbWeek);
    layout->addWidget(WeekGrid, 1);
    connect(WeekGrid, &TaskWeekGrid::dayDoubleClicked, this,
            [this](int k) { jumpToDay(m_week.addDays(k - 1)); });
    return page;
}

QWidget *TTaskFrm::buildMonthPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("MonSheet"));
    lbMonth = new QLabel(page);
    lbMonth->setObjectName(QStringLiteral("lbMonth"));
    MonCalc = new TCnCalendar(page);
    MonCalc->setObjectName(QStringLiteral("MonCalc"));
    MonCalc->setShowCnDate(session().isChinese());
    MonCalc->setFirstDayOfWeek(Qt::Monday);
    // Draws only in cells of the month held in m_monDate. m_monEntries is indexed by day number,
    // so cells of adjacent months shown in the grid are skipped.
    MonCalc->OncnDrawCell = [this](const TCnCalendar *, int, QPainter *canvas, QStyle::State,
                                   const QRect &rect, int, QDate date) {
        if (!date.isValid() || date.month() != m_monDate.month() || date.year() != m_monDate.year()) return;
        const QStringList lines = entryLines(m_monEntries[date.day()].text);
        if (lines.isEmpty()) return;
        canvas->save();
        canvas->setPen(palette().color(QPalette::Text));
        // Under the day number and its lunar line.
        const int top = rect.top() + 2 * (canvas->fontMetrics().height() + 1);
        drawEntries(canvas, rect, lines, top);
        canvas->restore();
    };
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(lbMonth);
    layout->addWidget(MonCalc, 1);
    // A single click only shows the date; activation (double-click or Enter) opens the day tab.
    connect(MonCalc, &QCalendarWidget::clicked, this, [this](QDate d) { lbMonth->setText(shortDate(d)); });
    connect(MonCalc, &QCalendarWidget::activated, this, &TTaskFrm::jumpToDay);
    connect(MonCalc, &QCalendarWidget::currentPageChanged, this,
            [this](int y, int m) { showMonth(QDate(y, m, 1)); });
    return page;
}

QWidget *TTaskFrm::buildListPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("AllSheet"));
    ListUnitBox = new QComboBox(page);
    ListUnitBox->setObjectName(QStringLiteral("ListUnit"));
    ListUnitBox->addItems({QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month"),
                           QStringLiteral("Year"), QStringLiteral("All")});
    btnLast = newButton("btnLast", u"< Last", page);
    btnNext = newButton("btnNext", u"Last >", page);
    btnShowList = newButton("btnShowList", u"Show List", page);
    TaskGrid = new QTableView(page);
    TaskGrid->setObjectName(QStringLiteral("TaskGrid"));
    // Without the data module the grid has no model and the list stays empty.
    if (hasDm()) {
        m_listModel = new TableModel(&dm().TaskQry, this);
        auto *proxy = new TaskListModel(this);
        m_iconDelegate = new CentredIconDelegate(this);
        proxy->setSourceModel(m_listModel);
        TaskGrid->setModel(proxy);
        // The columns are set on a reset only once the query has a TaskDesc field and the model
        // does not already have 9 columns. Their titles are then translated by ApplyLanguage, and
        // columns 0 (TaskType) and 6 (priority) draw centred icons.
        connect(m_listModel, &QAbstractItemModel::modelReset, this, [this] {
            const QStringList columns = {"TaskType", "TaskDate", "RngEndDate", "Status",  "BegTime",
                                         "EndTime",  "priority", "CycNeed",    "TaskDesc"};
            if (dm().TaskQry.FieldIndex(QStringLiteral("TaskDesc")) >= 0 && m_listModel->columnCount() != 9) {
                m_listModel->setColumns(columns);
                const char16_t *const titles[] = {u"类型", u"日期",   u"截止", u"状态", u"开始",
                                                  u"结束", u"优先级", u"循环", u"内容"};
                for (int c = 0; c < 9; ++c)
                    m_listModel->setTitle(columns[c], QString::fromUtf16(titles[c]));
                ApplyLanguage(this);
                // The icon columns need only the room of their titles, in any language.
                for (int c : {0, 6}) {
                    TaskGrid->setItemDelegateForColumn(c, m_iconDelegate);
                    TaskGrid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
                }
            }
        });
    }
    TaskGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TaskGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TaskGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TaskGrid->horizontalHeader()->setStretchLastSection(true);
    TaskGrid->verticalHeader()->hide();
    TaskGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TaskGrid, &QWidget::customContextMenuRequested, this,
            [this] { ListMenu->popup(QCursor::pos()); });
    // Double-click edits the current row through currentListId.
    connect(TaskGrid, &QAbstractItemView::doubleClicked, this, &TTaskFrm::btnModifyClick);
    // pageChanged disables Modify and Delete; a row click is what enables them again.
    connect(TaskGrid, &QAbstractItemView::clicked, this, [this] {
        btnModify->setEnabled(true);
        btnDel->setEnabled(true);
    });

    auto *bar = new QHBoxLayout;
    bar->addWidget(ListUnitBox);
    bar->addWidget(btnLast);
    bar->addWidget(btnNext);
    bar->addWidget(btnShowList);
    bar->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(TaskGrid, 1);
    // The combo items are in ListUnit order, so the index converts directly. Choosing a unit
    // restarts the period around the current time and lists it at once.
    connect(ListUnitBox, &QComboBox::activated, this, [this](int i) {
        setListUnit(ListUnit(i));
        btnShowListClick();
    });
    connect(btnLast, &QPushButton::clicked, this, &TTaskFrm::btnLastClick);
    connect(btnNext, &QPushButton::clicked, this, &TTaskFrm::btnNextClick);
    connect(btnShowList, &QPushButton::clicked, this, &TTaskFrm::btnShowListClick);
    return page;
}

QString TTaskFrm::filter() const
{
    // Qt action texts may carry '&' mnemonic markers; they are removed so the plain caption of
    // "finished" reaches the filter builder.
    return GetFilterStr(m_status, m_kind, pmFinished->text().remove(u'&'));
}

void TTaskFrm::pageChanged(int)
{
    QWidget *page = TaskPage->currentWidget();
    for (QAction *a : TBToday)
        a->setVisible(page == TodaySheet);
    for (QAction *a : TBWeek)
        a->setVisible(page == WeekSheet);
    for (QAction *a : TBMonth)
        a->setVisible(page == MonSheet);
    // No list row is current after a tab change, so Modify and Delete wait for a new click.
    btnModify->setEnabled(false);
    btnDel->setEnabled(false);
    if (page != TodaySheet) m_returnPage = page;
    if (page == TodaySheet) showDay(TodayCalc->selectedDate());
    // The first visit, before any week was shown, starts at the current week.
    if (page == WeekSheet) showWeek(m_week.isValid() ? m_week : Clock::now().date());
    if (page == MonSheet) showMonth(MonCalc->selectedDate());
    // The first visit lists the current week; later visits keep whatever the list last showed,
    // including search results.
    if (page == AllSheet && !m_listShownOnce) {
        m_listShownOnce = true;
        setListUnit(ListUnit::Week);
        btnShowListClick();
    }
}

void TTaskFrm::refreshPage()
{
    QWidget *page = TaskPage->currentWidget();
    if (page == TodaySheet) showDay(TodayCalc->selectedDate());
    if (page == WeekSheet) showWeek(m_week);
    // force is needed because showMonth otherwise returns early for the month already shown, and a
    // filter or data change would not redraw.
    if (page == MonSheet) showMonth(MonCalc->selectedDate(), true);
    if (page == AllSheet) btnShowListClick();
}

void TTaskFrm::jumpToDay(const QDate &day)
{
    // Changing the tab runs pageChanged, which redraws the old selection first; the new day is
    // then selected and drawn.
    TaskPage->setCurrentWidget(TodaySheet);
    TodayCalc->setSelectedDate(day);
    showDay(day);
}

void TTaskFrm::markMonth()
{
    const QDate d = TodayCalc->selectedDate();
    // The marks are cached per month. Setting m_marksMonth to 0 is how every edit and filter
    // change forces a recount, since no month is 0.
    if (d.year() == m_marksYear && d.month() == m_marksMonth) return;
    m_marksYear = d.year();
    m_marksMonth = d.month();
    // One flag per day, index day-1, so 31 entries cover any month.
    std::array<bool, 31> marks{};
    const Period month = Period::month(d);
    Tdm &db = dm();
    if (const auto rows = anniversaries()) {
        QList<AnniversaryContact> contacts;
        // Birthdays and memorial days that fall within the month are marked as well as tasks.
        if (readAnniversaryContacts(db.TmpQry2, &contacts))
            for (const AnniversaryContact &c : contacts)
                for (const Anniversary *a : {&c.birthDay, &c.memoDay})
                    if (const std::optional<QDate> day = a->within(month)) marks[day->day() - 1] = true;
    }
    TQuery &q = db.TaskDayEvent;
    if (Status s = openMonthCandidates(
            q, QStringLiteral("(") + filter() + QStringLiteral(") and (priority > 0)"), month);
        s) {
        const PeriodEntries entries =
            expandCandidates(q, PeriodView::Month, month, RecurrenceTexts::fromLanguage());
        // Entries are indexed from day 1, and the loop stops at the month's real length.
        for (int day = 1; day <= d.daysInMonth(); ++day)
            if (entries[day].count > 0) marks[day - 1] = true;
    } else {
        logged(s, "day marks");
    }
    TodayCalc->setDayMarks(d.year(), d.month(), marks);
}

void TTaskFrm::showDay(const QDate &day)
{
    if (!hasDm() || !day.isValid()) return;
    // Selecting the date makes the calendar emit selectionChanged, which calls showDay again with
    // the same date; the inequality test ends that second round.
    if (TodayCalc->selectedDate() != day) TodayCalc->setSelectedDate(day);
    curYear->setCurrentText(QString::number(day.year()));
    CurMon->setCurrentIndex(day.month() - 1);
    markMonth();
    const QDate today = Clock::now().date();
    outLabel1->setText((day == today ? GetLangStr(QStringLiteral("Today")) : shortDate(day)) +
                       QStringLiteral("  ") + WeekDayName(day.dayOfWeek()));
    if (!session().isChinese()) {
        outLabel8->clear();
    } else {
        const LunarDay lunar = DaysToLunar(int(QDate(1899, 12, 30).daysTo(day)) - 367);
        outLabel8->setText(lunarText(LunarYearText(lunar.year) + u' ' + LunarMonthText(day) +
                                     LunarDayText(day).remove(u'*')));
    }
    const QString festival = DayFestivalText(day);
    // The festival line shows only when its GBK form has at least 5 bytes, so a name of two
    // Chinese characters (4 bytes) is hidden.
    outfest->setText(toGbk(festival).size() >= 5 ? lunarText(festival) : QString());

    Tdm &db = dm();
    const RecurrenceTexts texts = RecurrenceTexts::fromLanguage();
    OccurrenceTest test(texts);
    const OccurrenceDay occurrenceDay(day);
    // One item per 33 pixels of panel height, and at least one. For example, 200 px gives 6 items,
    // and a seventh occurring row sets more and stops the loop.
    const int capacity = qMax(1, DayPanels[0]->height() / 33);
    const QString finished = GetLangStr(QStringLiteral("HaveFinished"));
    const QString nowText = Clock::now().time().toString(QStringLiteral("HH:mm"));
    std::unique_ptr<AnniversaryRows> rows;
    for (int p = 0; p < 4; ++p) {
        const DayPanel panel = DayPanel(p);
        // Anniversaries are inserted only before the holidays panel is queried. rows keeps them
        // alive through the rest of the loop and is released at the end.
        if (panel == DayPanel::Holidays && (rows = anniversaries()))
            logged(rows->insertForDay(day), "anniversaries");
        TQuery &q = db.TaskDayPlan;
        QList<TaskDayPanel::Item> items;
        bool more = false;
        if (Status s = openDayCandidates(q, panel, filter(), day); !s) {
            logged(s, "day panel");
        } else {
            const TaskRowReader reader(q);
            for (q.First(); !q.Eof(); q.Next()) {
                const TaskRow row = reader.read();
                // The query returns candidates only; the occurrence test decides, row by row,
                // whether the task falls on this day under its recurrence.
                if (!test.occurs(row, occurrenceDay)) continue;
                if (items.size() >= capacity) {
                    more = true;
                    break;
                }
                TaskDayPanel::Item item;
                item.taskId = row.taskId;
                item.text = panelText(row.taskDesc);
                if (panel == DayPanel::Appointments) {
                    item.head = row.begTime + QStringLiteral(" ~ ") +
                                q.FieldByName(QStringLiteral("EndTime")).AsString();
                    // Both times are "HH:mm" strings, whose text order matches time order. An
                    // appointment is struck on today's page once its start time has passed.
                    item.struck = day == today && !row.begTime.isEmpty() && row.begTime <= nowText;
                } else if (panel == DayPanel::Plans) {
                    item.head = shortDate(row.taskDate) + QStringLiteral(" ~ ") + shortDate(row.rngEndDate);
                }
                if (panel == DayPanel::Plans || panel == DayPanel::Holidays)
                    item.struck = row.status == finished;
                items << item;
            }
        }
        DayPanels[p]->setItems(items, more);
    }
    rows.reset();
}

void TTaskFrm::showWeek(const QDate &dayInWeek)
{
    if (!hasDm() || !dayInWeek.isValid()) return;
    const Period week = Period::week(dayInWeek);
    // m_week is the period's first day, which the week navigation and the grid's day numbers count
    // from.
    m_week = week.first;
    lbWeek->setText(shortDate(week.first) + QStringLiteral(" ~ ") + shortDate(week.last));
    std::array<QString, 7> headers;
    const bool lunar = session().isChinese();
    for (int k = 0; k < 7; ++k) {
        const QDate d = week.first.addDays(k);
        QString text = WeekDayName(k + 1) + u' ' + shortDate(d);
        if (lunar) {
            const QString dayText = LunarDayText(d);
            // On the lunar day 初一 the lunar month's name is shown instead of the day.
            text += u' ' + lunarText(dayText == u"初一" ? LunarMonthText(d) : dayText);
        }
        headers[k] = text;
    }
    Tdm &db = dm();
    {
        const auto rows = anniversaries();
        if (rows) logged(rows->insertForPeriod(week), "anniversaries");
        if (Status s = openWeekCandidates(db.TaskDayPlan, filter(), week); s)
            m_weekEntries =
                expandCandidates(db.TaskDayPlan, PeriodView::Week, week, RecurrenceTexts::fromLanguage());
        else
            logged(s, "week");
    }
    // The week number is taken from the day after the period's first day.
    const int n = week.first.addDays(1).weekNumber();
    const QString weekText = lunar ? QStringLiteral("第 %1 周").arg(n) : QStringLiteral("The %1 week").arg(n);
    WeekGrid->setWeek(headers, m_weekEntries, weekText);
}

void TTaskFrm::showMonth(const QDate &dayInMonth, bool force)
{
    if (!hasDm() || !dayInMonth.isValid()) return;
    if (MonCalc->selectedDate() != dayInMonth) {
        // Blocked so that a page change caused by selecting the date does not re-enter showMonth
        // through currentPageChanged.
        const QSignalBlocker block(MonCalc);
        MonCalc->setSelectedDate(dayInMonth);
    }
    if (!force && m_monDate.year() == dayInMonth.year() && m_monDate.month() == dayInMonth.month()) return;
    m_monDate = dayInMonth;
    const Period month = Period::month(dayInMonth);
    // Cleared first, so a failed query leaves the month's cells empty.
    m_monEntries = {};
    Tdm &db = dm();
    {
        const auto rows = anniversaries();
        if (rows) logged(rows->insertForPeriod(month), "anniversaries");
        if (Status s = openMonthCandidates(db.TaskDayPlan, filter(), month); s)
            m_monEntries =
                expandCandidates(db.TaskDayPlan, PeriodView::Month, month, RecurrenceTexts::fromLanguage());
        else
            logged(s, "month");
    }
    MonCalc->update();
    // The cells are drawn by the calendar's inner widgets, so each child is repainted to run
    // OncnDrawCell with the new entries.
    for (QWidget *child : MonCalc->findChildren<QWidget *>())
        child->update();
}

void TTaskFrm::setListUnit(ListUnit unit)
{
    m_listUnit = unit;
    ListUnitBox->setCurrentIndex(int(unit));
    // The period is computed around the current time. All has no neighbours, so Last and Next are
    // disabled for it.
    m_listPeriod = listPeriod(unit, Clock::now());
    btnLast->setEnabled(unit != ListUnit::All);
    btnNext->setEnabled(unit != ListUnit::All);
}

void TTaskFrm::btnLastClick()
{
    // Steps the held period by one unit back, then lists it.
    m_listPeriod = stepListPeriod(m_listUnit, m_listPeriod, -1);
    btnShowListClick();
}

void TTaskFrm::btnNextClick()
{
    m_listPeriod = stepListPeriod(m_listUnit, m_listPeriod, 1);
    btnShowListClick();
}

void TTaskFrm::btnShowListClick()
{
    if (!hasDm()) return;
    // An invalid period, for example after a search replaced the list, is rebuilt from the unit.
    if (!m_listPeriod.first.isValid()) setListUnit(m_listUnit);
    btnLast->setEnabled(m_listUnit != ListUnit::All);
    btnNext->setEnabled(m_listUnit != ListUnit::All);
    Tdm &db = dm();
    // The time columns on the work copy are cleared before listing; a failure is only logged and
    // the list still opens.
    logged(db.TmpTask.ExecSql(clearTimesStatement()), "list times");
    if (Status s = db.TaskQry.OpenSql(listStatement(filter(), m_listPeriod)); !s) {
        ShowMsg(s.message());
        return;
    }
    // Moving to the last record and selecting the last row puts the newest listed row in view.
    db.TaskQry.Last();
    if (db.TaskQry.RecordCount() > 0) TaskGrid->selectRow(db.TaskQry.RecordCount() - 1);
}

void TTaskFrm::showFoundList()
{
    // Set before switching tabs so pageChanged's first-visit branch does not overwrite the found
    // rows with a week list.
    btnLast->setEnabled(false);
    btnNext->setEnabled(false);
    m_listShownOnce = true;
    // The tab change is blocked and pageChanged is called directly, so the toolbar and buttons are
    // updated once.
    const QSignalBlocker block(TaskPage);
    TaskPage->setCurrentWidget(AllSheet);
    pageChanged(TaskPage->currentIndex());
}

int TTaskFrm::currentListId() const
{
    // No current row, or no data module, gives 0, which ModiTask and the delete and status actions
    // treat as nothing chosen.
    const QModelIndex current = TaskGrid->currentIndex();
    if (!hasDm() || !current.isValid()) return 0;
    TQuery &q = dm().TaskQry;
    return q.valueAt(current.row(), q.FieldIndex(QStringLiteral("TaskID"))).toInt();
}

void TTaskFrm::NewTask(int kind)
{
    // Only one item editor at a time; a second request while one is open is ignored.
    if (!hasDm() || TaskItemOpen()) return;
    QDateTime date = Clock::now();
    // The current time is kept, but the date becomes the day selected on the day or month tab.
    if (TaskPage->currentWidget() == TodaySheet) date.setDate(TodayCalc->selectedDate());
    if (TaskPage->currentWidget() == MonSheet) date.setDate(MonCalc->selectedDate());
    if (Status s = appendTask(dm().Task, kind, date); !s) {
        ShowMsg(s.message());
        return;
    }
    {
        // The editor sits in a block so it is destroyed before the table is saved.
        TTaskItemFrm editor(dm().Task);
        ApplyLanguage(&editor);
        editor.exec();
    }
    if (Status s = dm().Task.SaveTable(); !s) ShowFailure(QStringLiteral("SaveFailed"), s);
    m_marksMonth = 0;
    refreshPage();
}

void TTaskFrm::ModiTask(int taskId)
{
    if (!hasDm() || TaskItemOpen() || taskId <= 0) return;
    TGnTbl &task = dm().Task;
    // Locate moves Task's current row, which the editor then edits; an unknown id does nothing.
    if (!task.Locate(QStringLiteral("TaskID"), taskId)) return;
    {
        TTaskItemFrm editor(task);
        ApplyLanguage(&editor);
        editor.exec();
    }
    if (Status s = task.SaveTable(); !s) ShowFailure(QStringLiteral("SaveFailed"), s);
    m_marksMonth = 0;
    refreshPage();
}

void TTaskFrm::btnBackClick()
{
    close();
    // When the window sits in an MDI subwindow, the frame is closed too.
    if (parentWidget() && parentWidget()->inherits("QMdiSubWindow")) parentWidget()->close();
}

void TTaskFrm::btnNewClick()
{
    NewTask(0);
}

void TTaskFrm::btnModifyClick()
{
    ModiTask(currentListId());
}

void TTaskFrm::btnDelClick()
{
    const int id = currentListId();
    if (id <= 0 || !hasDm()) return;
    TQuery &q = dm().TaskQry;
    // The description is shown between the two language strings of the confirmation question.
    const QString desc =
        q.valueAt(TaskGrid->currentIndex().row(), q.FieldIndex(QStringLiteral("TaskDesc"))).toString();
    if (!AskOkCancel(GetLangStr(QStringLiteral("RealDelete")) + desc +
                     GetLangStr(QStringLiteral("RecordOf"))))
        return;
    // The row is deleted by SQL on the work copy, and Task is saved only if that succeeded; either
    // failure is reported the same way.
    Status s = dm().TmpTask.ExecSql(QStringLiteral("delete from task where TaskId = %1").arg(id));
    if (s) s = dm().Task.SaveTable();
    if (!s) ShowFailure(QStringLiteral("SaveFailed"), s);
    m_marksMonth = 0;
    refreshPage();
}

void TTaskFrm::setItemStatus(const QString &status)
{
    const int id = currentListId();
    if (id <= 0) return;
    // The translated "Finished" text is passed along with the chosen status.
    if (Status s = setTaskStatus(dm().TmpTask, id, status, GetLangStr(QStringLiteral("Finished"))); !s)
        ShowMsg(s.message());
    btnShowListClick();
}

void TTaskFrm::btnSearchClick()
{
    TTaskSeekFrm seek(this);
    ApplyLanguage(&seek);
    seek.exec();
}

void TTaskFrm::btnExpCurClick()
{
    const QString path =
        AskOpenFile(GetLangStr(QStringLiteral("MyTask")), GetLangStr(QStringLiteral("SpecifyExpFileName")),
                    GetLangStr(QStringLiteral("TextFile")), QStringLiteral("csv"));
    if (path.isEmpty()) return;
    if (Status s = exportTaskCsv(dm().Task, path); !s) ShowMsg(s.message());
}

void TTaskFrm::btnReadInClick()
{
    const QString path = AskOpenFile(QString(), GetLangStr(QStringLiteral("SpecifyImpFileName")),
                                     GetLangStr(QStringLiteral("TextFile")), QStringLiteral("csv"));
    if (path.isEmpty()) return;
    // Painting is paused while rows are added, then resumed before any message is shown.
    setUpdatesEnabled(false);
    const Status s = importTaskCsv(dm().Task, path);
    setUpdatesEnabled(true);
    if (!s) ShowMsg(s.message());
    m_marksMonth = 0;
    refreshPage();
}

void TTaskFrm::btnICalExpClick()
{
    QString path =
        AskOpenFile(GetLangStr(QStringLiteral("MyTask")), GetLangStr(QStringLiteral("SpecifyExpFileName")),
                    GetLangStr(QStringLiteral("ICalFile")), QStringLiteral("ics"));
    if (path.isEmpty()) return;
    // A name without an extension gets ".ics".
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".ics");
    int count = 0;
    if (Status s = ExportICalFile(dm().Task, ICalTexts::fromLanguage(), path, &count); !s) {
        ShowFailure(QStringLiteral("SaveFailed"), s);
        return;
    }
    ShowMsg(GetLangStr(QStringLiteral("ExportDone")).arg(count));
}

void TTaskFrm::btnICalImpClick()
{
    const QString path = AskOpenFile(QString(), GetLangStr(QStringLiteral("SpecifyImpFileName")),
                                     GetLangStr(QStringLiteral("ICalFile")), QStringLiteral("ics"));
    if (path.isEmpty()) return;
    ICalImportResult result;
    Status s;
    {
        // The progress window lives only for the import, so it closes before Task is saved.
        TransferProgress progress(this);
        s = ImportICalFile(dm().Task, path, ICalTexts::fromLanguage(), &result, progress.callback());
    }
    if (s) s = dm().Task.SaveTable();
    // The pages are refreshed even when the import or save failed, before the failure is shown.
    m_marksMonth = 0;
    refreshPage();
    if (!s) {
        ShowFailure(QStringLiteral("ImportFailed"), s);
        return;
    }
    ShowImportSummary(result.added, result.merged, result.skipped, result.simplified);
}

void TTaskFrm::runListReport(bool print)
{
    if (!hasDm()) return;
    // The report reads TaskQry, so it is filled with the current list first if it is not open.
    if (!dm().TaskQry.Active()) btnShowListClick();
    report::ReportRequest request;
    request.name = report::taskListReportName();
    request.data = &dm().TaskQry;
    const report::ReportMode mode = print ? report::ReportMode::Print : report::ReportMode::Preview;
    (void)report::RunReport(request, mode, this); // failures are shown by the report window
}

void TTaskFrm::btnPreviewClick()
{
    runListReport(false);
}

void TTaskFrm::btnPrintClick()
{
    runListReport(true);
}

} // namespace tessarin
