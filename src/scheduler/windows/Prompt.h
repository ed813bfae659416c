// Prompt.h holds TPromptFrm, the reminder prompt: the items the reminder pass found due
// (the query TaskWatch), with buttons that postpone every listed item by 5, 15 or 30
// minutes or a day, and one that opens the selected item in the task editor. It stays on
// top of other windows and brings itself back when minimised, but steps below while a
// modal dialog of the program is up, and it is shown without taking the focus from the
// window the user types in. There is at most one (Prompt()); closing it switches the
// task signal of the notification icon off and fades it out.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace tessarin
{

class TableModel;
class TGnTbl;
class TQuery;

class TPromptFrm : public QWidget
{
    Q_OBJECT
public:
    // Lists `taskWatch`; postponements are written into `task`.
    TPromptFrm(TQuery &taskWatch, TGnTbl &task);
    ~TPromptFrm() override;

    // NextRmdTime := moment on the Task row of every listed item (posted into the open
    // table; it reaches the archive with the table's next save). False, with the error
    // shown, when a row cannot be written.
    bool ChangeNextRmd(const QDateTime &moment);

    // Whether the window is kept above other windows at the moment.
    bool topmost() const;

    QLabel *Panel1;
    QTableView *TaskGrid;
    QPushButton *btnTaskDetail, *btnDontRmd, *btn5Min, *btn15Min, *btn30Min, *btnHelp;
    QTimer *Timer1;

public Q_SLOTS:
    void btnTaskDetailClick();
    void btnDontRmdClick();
    void btn5MinClick();
    void btn15MinClick();
    void btn30MinClick();
    void btnHelpClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void postpone(int seconds);
    void setTopmost(bool on);
    void queryRefreshed();
    void placeOnScreen();
    void fadeIn();
    void fadeOutPicture();

    TQuery &m_taskWatch;
    TGnTbl &m_task;
    TableModel *m_model;
    QPointer<QWidget> m_activeAtCreation;
};

// The one prompt, or null.
TPromptFrm *Prompt();
// Shows the prompt over the data module's TaskWatch, creating it when there is none.
// Null without a data module.
TPromptFrm *ShowPrompt();
// Closes the prompt if there is one.
void ClosePrompt();

} // namespace tessarin
