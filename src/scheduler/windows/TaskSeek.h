// TTaskSeekFrm, the task search of the schedule window: words of the text and of the
// contacts, status, kind and a date range. Find opens the statement on the list query and
// shows the schedule window's list page; the dialog stays open.
#pragma once

#include "scheduler/TaskSearch.h"
#include "ui/TaForm.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace tessarin
{

class TTaskFrm;

class TTaskSeekFrm : public TaForm
{
    Q_OBJECT
public:
    explicit TTaskSeekFrm(TTaskFrm *schedule);

    QComboBox *DescOp, *ContacterOp, *ItemStatus, *ItemType;
    QLineEdit *DescStr, *ContacterStr;
    QCheckBox *cbBegDate, *cbEndDate;
    QDateEdit *BegDate, *EndDate;
    QPushButton *btnSeek, *btnClose, *btnHelp, *btnReset;

    TaskSearchCriteria criteria() const;

public Q_SLOTS:
    void btnSeekClick();
    void btnResetClick();

private:
    void criteriaChanged();
    TTaskFrm *m_schedule;
};

} // namespace tessarin
