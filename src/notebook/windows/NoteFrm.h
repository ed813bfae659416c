// TNoteFrm: the notebook. Groups with their note counts on the left; the grid of the notes
// of the chosen group and period, the title and date editors and the rich-text body in the
// middle; the month calendar with lunar days (days with notes in bold) and the period
// selector on the right. Bodies live in the note archives (NoteBodies); a body is written
// only when it changed, or when the user asks with Save.
#pragma once

#include "notebook/NoteBodies.h"
#include "notebook/NoteGroups.h"
#include "notebook/NotePeriod.h"
#include "report/windows/RunReport.h"
#include "storage/DataEvents.h"

#include <QPoint>
#include <QWidget>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QSplitter;
class QTableView;
class QTextEdit;
class QToolBar;
class QToolButton;

namespace tessarin
{

class NoteFormatBar;
class TCnCalendar;
class TableModel;

class TNoteFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TNoteFrm(QWidget *parent = nullptr);
    ~TNoteFrm() override;

    QToolBar *NoteBar;
    QAction *btnBack, *btnSave, *btnNew, *btnDel, *btnSeek, *btnShowInTime, *btnPic, *btnFullScr, *btnImp,
        *btnExp, *btnImpAll, *btnExpAll, *btnPreview, *btnPrint, *btnSetGrp;
    QAction *mnPreviewCur, *mnPreviewAll, *mnPrintCur, *mnPrintAll;
    QListWidget *NoteGroup;
    QTableView *NoteGrid;
    QLineEdit *NoteTitle;
    QDateEdit *NoteDate;
    QTextEdit *NoteEdit;
    NoteFormatBar *FormatToolbar;
    QMenu *GridPopup;
    QAction *pmSendTo;
    QWidget *Panel3; // the calendar panel
    QComboBox *cbYear, *cbMonth, *IOUnit;
    QToolButton *btnPriorYear, *btnPriorMonth, *btnToday, *btnNextMonth, *btnNextYear;
    TCnCalendar *CnCalendar1;
    QToolButton *btnLast, *btnThisUnit, *btnNext;
    QLabel *lbFestival;

    // The note the editor shows (-1 none, -2 a group was just chosen).
    qint64 currentNoteId() const { return m_shown.id; }
    // Moves a note to the group at `row` of the group list, as a drop of a dragged row does.
    void dropNoteOnGroup(qint64 id, int row);
    // After a search changed the NoteBook filter: the grid shows what was found.
    void ShowBtns();
    // The group list rebuilt from the tables (after the groups window).
    void RefreshGrp();

public Q_SLOTS:
    void btnBackClick();
    void btnSaveClick();
    void btnNewClick();
    void btnDelClick();
    void btnSeekClick();
    void btnPicClick();
    void btnFullScrClick();
    void btnImpClick();
    void btnExpClick();
    void btnImpAllClick();
    void btnExpAllClick();
    void btnSetGrpClick();
    void NoteGroupClick();
    void IOUnitChange();
    void btnLastClick();
    void btnNextClick();
    void btnThisUnitClick();
    void CnCalendar1Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildToolBar();
    void buildCalendarPanel();
    void FormCreate();
    void connectControls();

    // Saving: with `force` the body is written even when unchanged (the Save command).
    void Saving(bool force);
    // Shows the current row's note unless it is the one shown.
    void showCurrentNote();
    void clearEditor();
    void enableNoteControls(bool on);
    void changeGroupCount(int group, int delta);
    int chosenGroup() const; // position in the group list, -1 when none is chosen
    QString chosenCaption() const;

    void computePeriod();
    void showList();
    void stepPeriod(int direction);
    void ResetNoteCalc(bool force);
    void calendarDateChanged();
    void showYearMonth();
    void yearMonthChosen();

    void gridRowChanged(int row);
    void followDataSet();
    void runReport(report::ReportMode mode, bool all);
    void startNoteDrag();
    bool dropOnGroup(QEvent *event);
    void restoreLayout();
    void saveLayout();
    void closeNotebook(bool tellUser);

    TableModel *m_model = nullptr;
    QSplitter *m_split = nullptr, *m_middle = nullptr;
    QWidget *m_titlePanel = nullptr;
    NoteBookWindow m_newNote;
    QList<tessarin::NoteGroup> m_groups;
    QList<int> m_counts;
    ShownNote m_shown;
    bool m_titleChanged = false, m_dateChanged = false;
    NotePeriod m_period;
    bool m_periodSet = false;
    bool m_listing = false; // a group or a search filled the grid
    bool m_filling = false; // the window moves the grid or the calendar itself
    QPoint m_dragStart;
    bool m_dragArmed = false;
};

} // namespace tessarin
