// TTaskCycFrm, the recurrence editor of the task editor: the unit (days, weeks, months,
// years) with a page each, every-N or N-after-completion with its count, the weekdays of a
// weekly rule, the day of a monthly or yearly rule, and the rule's start and end. Every
// change rewrites the row's recurrence description through the occurrence engine's
// builder; the count, weekdays and day are read back from a stored description.
#pragma once

#include "ui/TaForm.h"

#include <QDate>
#include <QVariant>

#include <array>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace tessarin
{

class TGnTbl;

class TTaskCycFrm : public TaForm
{
    Q_OBJECT
public:
    // Edits the current row of `task`, which the task editor holds in edit or insert state;
    // the day details are built from `anchor` (the editor's date).
    TTaskCycFrm(TGnTbl &task, const QDate &anchor, QWidget *parent = nullptr);

    // Captions of the month and year day choices from the anchor, the lunar ones only in
    // Chinese; then loads the page of the stored unit. Call after translating.
    void fillDetailCaptions();

    struct Page {
        QWidget *page;
        QButtonGroup *cycType; // CycTypeDay … CycTypeYear: 1 every, 2 after completion
        QSpinBox *everyNum, *afterNum;
        QLabel *unitLabel, *restartLabel;
    };

    QButtonGroup *cycUnit;
    QStackedWidget *Pages;
    std::array<Page, 4> pages;
    std::array<QCheckBox *, 7> cbWeek;
    QPushButton *btnWorkDay, *btnWeekAll, *btnWeekNone, *btnWeekReverse;
    QButtonGroup *MonDay, *YearDay;
    QRadioButton *MonDay1, *MonDay2, *MonDay3, *YearDay1, *YearDay2, *YearDay3;
    QDateEdit *RngBegDate, *RngEndDate;
    QButtonGroup *RngEndType;
    QSpinBox *RngRepeat;
    QPushButton *btnOk, *btnCancel, *btnHelp;

public Q_SLOTS:
    void cycUnitClick(int unit);
    void btnOkClick();
    void btnCancelClick();
    // Writes CycUnit, CycType and CycNums from the controls (KeepCycNums).
    void KeepCycNums();

protected:
    void reject() override;

private:
    void build();
    QWidget *buildPage(int unit);
    void loadPage(int unit);
    void setField(const char *field, const QVariant &value);
    int unit() const;

    TGnTbl &m_task;
    QDate m_anchor;
    bool m_captionsFilled = false;
    bool m_loading = false;
    QList<QPair<QString, QVariant>> m_original; // the rule's fields as they were, for Cancel
};

} // namespace tessarin
