// TTaskItemFrm, the task editor: edits the current row of Task in place. It holds the row
// in edit (or, for a new item, insert) state from opening until OK saves the table or
// Cancel drops the pending change; every control writes its field at once. The reminder
// timer is off while it is open. It opens the recurrence editor and the contact picker.
#pragma once

#include "ui/TaForm.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QLabel;

namespace tessarin
{

class TGnTbl;

class TTaskItemFrm : public TaForm
{
    Q_OBJECT
public:
    explicit TTaskItemFrm(TGnTbl &task, QWidget *parent = nullptr);
    ~TTaskItemFrm() override;

    TGnTbl &table() const { return m_task; }

    QButtonGroup *TaskType;
    QDateEdit *TaskDate, *RngEndDate;
    QTimeEdit *BegTime, *EndTime;
    QLabel *lbBegTime, *lbEndTime;
    QPlainTextEdit *TaskDesc;
    QLineEdit *TaskGrpNames, *TaskContacter, *CycNums, *RmdType, *RunCommand;
    QPushButton *btnGrp, *btnContacter, *btnCyc, *btnRmdType, *btnGetRun;
    QCheckBox *CycNeed, *RmdNeed;
    QSpinBox *RmdTime, *PrgRate;
    QComboBox *RmdUnit, *Priority, *TaskStatus;
    QPushButton *btnOk, *btnCancel, *btnHelp, *btnDelTask;

public Q_SLOTS:
    void TaskTypeExit();
    void btnOkClick();
    void btnCancelClick();
    void btnDelTaskClick();
    void btnGetRunClick();
    void btnContacterClick();
    void btnHelpClick();
    void btnCycClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void build();
    void load();
    void setField(const char *field, const QVariant &value);
    void writeTimes();
    void showTimesForKind();
    bool m_closing = false;

    TGnTbl &m_task;
};

// Whether a task editor is open (the schedule window opens no second one).
bool TaskItemOpen();

} // namespace tessarin
