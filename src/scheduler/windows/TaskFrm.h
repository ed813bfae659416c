// TTaskFrm, the schedule window: a day page (the calendar with marked days, four panels of
// the day's appointments, plans, to-dos and holidays), a week page (the days' entries in a
// 4 × 2 grid with the week number), a month page (entries under the day numbers of the
// month calendar) and a list page (the rows of a period, or of a search). Its commands
// create, change, delete and find items, set their status, import and export the schedule
// as CSV, and preview and print the list. The status and kind filters apply to every page.
#pragma once

#include "scheduler/PeriodExpansion.h"
#include "scheduler/ScheduleList.h"

#include <QDate>
#include <QWidget>

class QAbstractItemDelegate;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;

namespace tessarin
{

class TCnCalendar;
class TaskDayPanel;
class TaskWeekGrid;
class TableModel;

class TTaskFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TTaskFrm(QWidget *parent = nullptr);
    ~TTaskFrm() override;

    QToolBar *TaskBar;
    QAction *btnBack, *btnNew, *btnModify, *btnDel, *btnSearch, *btnReadIn, *btnExpCur, *btnICalImp,
        *btnICalExp, *btnPreview, *btnPrint;
    QToolButton *btnTaskStatus, *btnTaskType;
    QMenu *StatusMenu, *TypeMenu, *ListMenu, *FlagMenu;
    QAction *pmAllStatus, *pmUnfinished, *pmFinished;
    QAction *GrpAll, *GrpDayPlan, *GrpOther, *GrpDay, *GrpPlan;
    QList<QAction *> TBToday, TBWeek, TBMonth; // the navigation of the day, week and month pages

    QTabWidget *TaskPage;
    QWidget *TodaySheet, *WeekSheet, *MonSheet, *AllSheet;
    // Day page.
    TCnCalendar *TodayCalc;
    QComboBox *curYear, *CurMon;
    QLabel *outLabel1, *outLabel8, *outfest;
    TaskDayPanel *DayPanels[4]; // appointments, plans, to-dos, holidays
    // Week page.
    QLabel *lbWeek;
    TaskWeekGrid *WeekGrid;
    // Month page.
    QLabel *lbMonth;
    TCnCalendar *MonCalc;
    // List page.
    QComboBox *ListUnitBox;
    QPushButton *btnLast, *btnNext, *btnShowList;
    QTableView *TaskGrid;

    // Creates an item of the kind (0 from the plain new command) and opens the editor on it.
    void NewTask(int kind);
    // Opens the editor on the item; nothing while an editor is open.
    void ModiTask(int taskId);

    // The pages' computations; the week and month pages draw what they computed.
    void showDay(const QDate &day);
    void showWeek(const QDate &dayInWeek);
    void showMonth(const QDate &dayInMonth, bool force = false);
    void btnShowListClick();
    // Shows the list page over a statement already opened on the list query (a search).
    void showFoundList();

    const PeriodEntries &monthEntries() const { return m_monEntries; }
    const PeriodEntries &weekEntries() const { return m_weekEntries; }
    QString filter() const;
    ListPeriod listPeriodShown() const { return m_listPeriod; }
    void setListUnit(ListUnit unit);

public Q_SLOTS:
    void btnBackClick();
    void btnNewClick();
    void btnModifyClick();
    void btnDelClick();
    void btnSearchClick();
    void btnReadInClick();
    void btnExpCurClick();
    void btnICalImpClick();
    void btnICalExpClick();
    void btnPreviewClick();
    void btnPrintClick();
    void btnLastClick();
    void btnNextClick();

private:
    void filterCaptions();
    void buildToolBar();
    QWidget *buildDayPage();
    QWidget *buildWeekPage();
    QWidget *buildMonthPage();
    QWidget *buildListPage();
    void pageChanged(int index);
    void refreshPage();
    void markMonth();
    void jumpToDay(const QDate &day);
    int currentListId() const;
    void setItemStatus(const QString &status);
    void runListReport(bool print);

    StatusFilter m_status = StatusFilter::All;
    KindFilter m_kind = KindFilter::All;
    QAction *m_statusAction = nullptr, *m_kindAction = nullptr;
    QDate m_week;
    PeriodEntries m_weekEntries;
    PeriodEntries m_monEntries;
    QDate m_monDate;
    ListUnit m_listUnit = ListUnit::Week;
    ListPeriod m_listPeriod;
    bool m_listShownOnce = false;
    int m_marksYear = 0, m_marksMonth = 0;
    QWidget *m_returnPage = nullptr;
    TableModel *m_listModel = nullptr;
    QAbstractItemDelegate *m_iconDelegate = nullptr;
};

} // namespace tessarin
