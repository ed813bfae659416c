/*
 * The editor dialog for one schedule item, working directly on the caller's table row. The
 * constructor builds the controls, then load fills them from the row and only afterwards connects
 * their change signals. From then on, every edit is written into the row as it happens. OK checks
 * the run command, the description and an appointment's begin time before saving the row, while
 * cancel and destruction without a closing button drop the pending edit or insert. A module-wide
 * count of live editors lets other code ask whether one is open, and the constructor and
 * destructor call StopWorking and StartWorking around the dialog's life.
 */
#include "scheduler/windows/TaskItem.h"
#include "scheduler/windows/FormButton.h"

#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "scheduler/Log.h"
#include "scheduler/TaskStatus.h"
#include "scheduler/windows/DateEdits.h"
#include "scheduler/windows/TaskContact.h"
#include "scheduler/windows/TaskCycl.h"
#include "storage/GreenTbl.h"
#include "storage/Query.h"
#include "storage/datamod.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"
#include "ui/Translate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace tessarin
{

namespace
{

// Count of live editors, raised in the constructor and lowered in the destructor, so two stacked
// editors count as 2.
int g_openEditors = 0;

// Captions of the kind radio buttons in order of their button ids 1 to 5; the stored TaskType is
// that id, not the index here.
const char16_t *const kKinds[] = {u"日程　", u"计划　", u"任务", u"节假日", u"赛事"};
// The stored Status is one of these texts; load selects it by findText, so a stored text not in
// this list leaves the combo box with no entry.
const char16_t *const kStatuses[] = {u"未开始", u"进行中", u"已完成", u"正在等待其他人", u"已推迟"};
// RmdUnit is stored as the caption text itself and found again by findText in load.
const char16_t *const kUnits[] = {u"分钟", u"小时", u"天"};

// Failures of the table calls are only logged, so editing goes on and the control may then differ
// from the row.
void logged(const Status &status)
{
    logIfFailed(logScheduler, status, QStringLiteral("task editor"));
}

// Keeps the first five characters of HH:mm:ss, e.g. 09:05:30 becomes "09:05", the form load parses
// back with "HH:mm".
QString timeText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss")).left(5);
}

// The caption is created in the buddy's parent so it lands in the same window; the buddy link
// sends the caption's shortcut focus to the control.
QLabel *captionFor(QWidget *buddy, const char16_t *text)
{
    auto *label = new QLabel(QString::fromUtf16(text), buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

QLineEdit *newEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

// True while at least one editor object exists, going by the count kept in the constructor and
// destructor.
bool TaskItemOpen()
{
    return g_openEditors > 0;
}

// Only a reference to the row is kept, so the table must outlive the dialog; build must run before
// load, which reads into the controls build creates.
TTaskItemFrm::TTaskItemFrm(TGnTbl &task, QWidget *parent) : TaForm(parent), m_task(task)
{
    ++g_openEditors;
    setObjectName(QStringLiteral("TaskItemFrm"));
    setWindowTitle(QStringLiteral("计划日程细节"));
    (void)StopWorking(); // without a main window there is no timer to wait for
    build();
    load();
}

TTaskItemFrm::~TTaskItemFrm()
{
    // m_closing is false unless OK, cancel or delete ran, so any other end cancels a pending edit
    // or insert and leaves the table as it was.
    if (!m_closing && (m_task.State() == DataSetState::Edit || m_task.State() == DataSetState::Insert))
        m_task.Cancel();
    --g_openEditors;
    StartWorking();
}

void TTaskItemFrm::build()
{
    auto *kinds = new QGroupBox(this);
    kinds->setObjectName(QStringLiteral("TaskTypeBox"));
    TaskType = new QButtonGroup(this);
    TaskType->setObjectName(QStringLiteral("TaskType"));
    auto *kindRow = new QHBoxLayout(kinds);
    // Ids start at 1, so checkedId() gives -1 when no button matches the stored kind (e.g. 0 from
    // the plain new command), which TaskTypeExit treats as "no kind yet".
    for (int k = 0; k < 5; ++k) {
        auto *radio = new QRadioButton(QString::fromUtf16(kKinds[k]), kinds);
        radio->setObjectName(QStringLiteral("TaskType%1").arg(k + 1));
        TaskType->addButton(radio, k + 1);
        kindRow->addWidget(radio);
        // Lets eventFilter see the kind buttons losing focus, where TaskTypeExit fills in
        // defaults.
        radio->installEventFilter(this);
    }

    TaskDate = newDateEdit("TaskDate", this);
    BegTime = newTimeEdit("BegTime", this);
    EndTime = newTimeEdit("EndTime", this);
    TaskDesc = new QPlainTextEdit(this);
    TaskDesc->setObjectName(QStringLiteral("TaskDesc"));
    TaskDesc->setTabChangesFocus(true);
    TaskGrpNames = newEdit("TaskGrpNames", this);
    btnGrp = newButton("btnGrp", u"类别", this);
    TaskContacter = newEdit("TaskContacter", this);
    btnContacter = newButton("btnContacter", u"联系人", this);
    RngEndDate = newOptionalDateEdit("RngEndDate", this);
    CycNeed = new QCheckBox(QStringLiteral("重复"), this);
    CycNeed->setObjectName(QStringLiteral("CycNeed"));
    btnCyc = newButton("btnCyc", u"..", this);
    CycNums = newEdit("CycNums", this);
    CycNums->setReadOnly(true);
    RmdNeed = new QCheckBox(QStringLiteral("提醒"), this);
    RmdNeed->setObjectName(QStringLiteral("RmdNeed"));
    RmdTime = new QSpinBox(this);
    RmdTime->setObjectName(QStringLiteral("RmdTime"));
    // The spin box caps the reminder lead at 9999 in any unit; a larger stored value shows
    // clamped.
    RmdTime->setRange(0, 9999);
    RmdUnit = new QComboBox(this);
    RmdUnit->setObjectName(QStringLiteral("RmdUnit"));
    for (const char16_t *unit : kUnits)
        RmdUnit->addItem(QString::fromUtf16(unit));
    RmdType = newEdit("RmdType", this);
    RmdType->setReadOnly(true);
    btnRmdType = newButton("btnRmdType", u"..", this);
    Priority = new QComboBox(this);
    Priority->setObjectName(QStringLiteral("Priority"));
    // Index and priority value coincide (index 3 is priority 3), which load and the Priority
    // handler both rely on.
    for (int p = 0; p <= 9; ++p)
        Priority->addItem(QString::number(p));
    TaskStatus = new QComboBox(this);
    TaskStatus->setObjectName(QStringLiteral("TaskStatus"));
    for (const char16_t *status : kStatuses)
        TaskStatus->addItem(QString::fromUtf16(status));
    PrgRate = new QSpinBox(this);
    PrgRate->setObjectName(QStringLiteral("PrgRate"));
    PrgRate->setRange(0, 100);
    // The arrows step the completion rate 0, 25, 50, 75, 100; typed values in between are still
    // allowed.
    PrgRate->setSingleStep(25);
    RunCommand = newEdit("RunCommand", this);
    btnGetRun = newButton("btnGetRun", u"运行", this);
    // The run command controls are created, connected and checked on OK, but stay hidden.
    RunCommand->hide();
    btnGetRun->hide();
    btnOk = newButton("btnOk", u"确定", this);
    btnCancel = newButton("btnCancel", u"取消", this);
    btnHelp = newButton("btnHelp", u"帮助", this);
    btnDelTask = newButton("btnDelTask", u"删除", this);
    btnGrp->setEnabled(false);     // no groups of items in this system
    btnRmdType->setEnabled(false); // one kind of reminder

    // Six columns; each row's last widget carries row++, so the next addWidget starts a new row.
    auto *grid = new QGridLayout;
    int row = 0;
    grid->addWidget(kinds, row++, 0, 1, 6);
    grid->addWidget(captionFor(TaskDate, u"生效日期"), row, 0);
    grid->addWidget(TaskDate, row, 1);
    lbBegTime = captionFor(BegTime, u"开始时间");
    grid->addWidget(lbBegTime, row, 2);
    grid->addWidget(BegTime, row, 3);
    lbEndTime = captionFor(EndTime, u"结束时间");
    grid->addWidget(lbEndTime, row, 4);
    grid->addWidget(EndTime, row++, 5);
    grid->addWidget(captionFor(TaskDesc, u"内容描述"), row, 0, Qt::AlignTop);
    grid->addWidget(TaskDesc, row++, 1, 1, 5);
    grid->addWidget(btnGrp, row, 0);
    grid->addWidget(TaskGrpNames, row, 1, 1, 2);
    grid->addWidget(btnContacter, row, 3);
    grid->addWidget(TaskContacter, row++, 4, 1, 2);
    grid->addWidget(CycNeed, row, 0);
    auto *cycRow = new QHBoxLayout;
    cycRow->addWidget(CycNums, 1);
    cycRow->addWidget(btnCyc);
    grid->addLayout(cycRow, row, 1, 1, 3);
    grid->addWidget(captionFor(RngEndDate, u"截止"), row, 4);
    grid->addWidget(RngEndDate, row++, 5);
    grid->addWidget(RmdNeed, row, 0);
    auto *rmdRow = new QHBoxLayout;
    rmdRow->addWidget(captionFor(RmdTime, u"提前"));
    rmdRow->addWidget(RmdTime);
    rmdRow->addWidget(RmdUnit);
    grid->addLayout(rmdRow, row, 1, 1, 3);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(RmdType, 1);
    typeRow->addWidget(btnRmdType);
    grid->addLayout(typeRow, row++, 4, 1, 2);
    grid->addWidget(captionFor(Priority, u"优先级"), row, 0);
    grid->addWidget(Priority, row, 1);
    grid->addWidget(captionFor(TaskStatus, u"状态"), row, 2);
    grid->addWidget(TaskStatus, row, 3);
    grid->addWidget(captionFor(PrgRate, u"完成率%"), row, 4);
    grid->addWidget(PrgRate, row++, 5);
    grid->addWidget(RunCommand, row, 1, 1, 4);
    grid->addWidget(btnGetRun, row++, 5);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDelTask);
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Enter moves on as Tab does, in every control but the multi-line text.
    for (QWidget *w : findChildren<QWidget *>())
        if (w != TaskDesc && !qobject_cast<QPushButton *>(w)) w->installEventFilter(this);

    connect(btnOk, &QPushButton::clicked, this, &TTaskItemFrm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TTaskItemFrm::btnCancelClick);
    connect(btnDelTask, &QPushButton::clicked, this, &TTaskItemFrm::btnDelTaskClick);
    connect(btnHelp, &QPushButton::clicked, this, &TTaskItemFrm::btnHelpClick);
    connect(btnGetRun, &QPushButton::clicked, this, &TTaskItemFrm::btnGetRunClick);
    connect(btnContacter, &QPushButton::clicked, this, &TTaskItemFrm::btnContacterClick);
    connect(btnCyc, &QPushButton::clicked, this, &TTaskItemFrm::btnCycClick);
}

// Every write first puts the row into edit state, so a handler can assign whether or not the row
// was already being edited.
void TTaskItemFrm::setField(const char *field, const QVariant &value)
{
    logged(m_task.Edit());
    logged(m_task.FieldByName(QLatin1String(field)).Assign(value));
}

// Both times are rewritten together, even when only one control changed.
void TTaskItemFrm::writeTimes()
{
    setField("BegTime", timeText(BegTime->time()));
    setField("EndTime", timeText(EndTime->time()));
}

// Only kind 1 has begin and end times; the other kinds hide the time controls and their captions.
void TTaskItemFrm::showTimesForKind()
{
    const bool times = TaskType->checkedId() == 1;
    for (QWidget *w : {static_cast<QWidget *>(BegTime), static_cast<QWidget *>(EndTime),
                       static_cast<QWidget *>(lbBegTime), static_cast<QWidget *>(lbEndTime)})
        w->setVisible(times);
}

// Controls are filled before any change signal is connected, so filling them writes nothing back;
// the only writes here are the times, the kind and priority defaults and the reminder unit.
void TTaskItemFrm::load()
{
    const auto field = [this](const char *name) { return m_task.FieldByName(QLatin1String(name)); };
    logged(m_task.Edit());

    const int kind = field("TaskType").AsInteger();
    if (QAbstractButton *button = TaskType->button(kind)) button->setChecked(true);
    // A row with no valid date shows today; the row's date stays unchanged until the user changes
    // the date.
    TaskDate->setDate(field("TaskDate").AsDate().isValid() ? field("TaskDate").AsDate()
                                                           : Clock::now().date());
    const QTime now = Clock::now().time();
    const QTime beg = QTime::fromString(field("BegTime").AsString().trimmed(), QStringLiteral("HH:mm"));
    const QTime end = QTime::fromString(field("EndTime").AsString().trimmed(), QStringLiteral("HH:mm"));
    // Unparsable or empty times become now plus 15 and 30 minutes, e.g. 10:00 gives 10:15 to
    // 10:30, and writeTimes stores them at once.
    BegTime->setTime(beg.isValid() ? beg : now.addSecs(15 * 60));
    EndTime->setTime(end.isValid() ? end : now.addSecs(30 * 60));
    writeTimes();
    TaskDesc->setPlainText(field("TaskDesc").AsString());
    TaskGrpNames->setText(field("TaskGrpNames").AsString());
    TaskContacter->setText(field("TaskContacters").AsString());
    setOptionalDate(RngEndDate, field("RngEndDate").AsDate());
    CycNeed->setChecked(field("CycNeed").AsBoolean());
    CycNums->setText(field("CycNums").AsString());
    btnCyc->setEnabled(CycNeed->isChecked());
    RmdNeed->setChecked(field("RmdNeed").AsBoolean());
    RmdTime->setValue(field("RmdTime").AsInteger());
    // findText gives -1 for an unknown or empty unit, which the check below replaces.
    const int unit = RmdUnit->findText(field("RmdUnit").AsString());
    RmdUnit->setCurrentIndex(unit);
    RmdTime->setEnabled(RmdNeed->isChecked());
    RmdUnit->setEnabled(RmdNeed->isChecked());
    RmdType->setText(field("RmdType").AsString());
    // A null priority selects nothing. Any other value is clamped for display only, e.g. 12 shows
    // as 9 while the row keeps 12.
    Priority->setCurrentIndex(field("priority").IsNull() ? -1 : qBound(0, field("priority").AsInteger(), 9));
    TaskStatus->setCurrentIndex(TaskStatus->findText(field("Status").AsString()));
    PrgRate->setValue(field("PrgRate").AsInteger());
    RunCommand->setText(field("RunCommand").AsString());
    showTimesForKind();
    // A new item (kind 0 from the plain new command) starts as an appointment, with a
    // priority and a reminder unit.
    TaskTypeExit();
    // With no unit matched, the first unit is chosen and stored so the row has a unit the list
    // knows.
    if (RmdUnit->currentIndex() < 0) {
        RmdUnit->setCurrentIndex(0);
        setField("RmdUnit", RmdUnit->currentText());
    }

    // idClicked fires only for user clicks, not for setChecked, so TaskTypeExit writes the kind
    // itself.
    connect(TaskType, &QButtonGroup::idClicked, this, [this](int id) {
        setField("TaskType", id);
        showTimesForKind();
    });
    // The date control carries no time, so the stored time of day is kept; a missing one becomes
    // midnight.
    connect(TaskDate, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        // The item keeps its time of day.
        const QDateTime old = m_task.FieldByName(QStringLiteral("TaskDate")).AsDateTime();
        setField("TaskDate", QDateTime(date, old.isValid() ? old.time() : QTime(0, 0)));
    });
    connect(BegTime, &QTimeEdit::timeChanged, this, [this] { writeTimes(); });
    connect(EndTime, &QTimeEdit::timeChanged, this, [this] { writeTimes(); });
    // textChanged fires on each keystroke, and the whole text is written each time.
    connect(TaskDesc, &QPlainTextEdit::textChanged, this,
            [this] { setField("TaskDesc", TaskDesc->toPlainText()); });
    // textEdited ignores setText, so reading text back after the picker does not write it again.
    connect(TaskGrpNames, &QLineEdit::textEdited, this,
            [this](const QString &t) { setField("TaskGrpNames", t); });
    connect(TaskContacter, &QLineEdit::textEdited, this,
            [this](const QString &t) { setField("TaskContacters", t); });
    connect(RngEndDate, &QDateEdit::dateChanged, this,
            [this] { setField("RngEndDate", optionalDate(RngEndDate)); });
    // toggled also fires on programmatic changes, but none are made after load.
    connect(CycNeed, &QCheckBox::toggled, this, [this](bool on) {
        setField("CycNeed", on);
        btnCyc->setEnabled(on);
    });
    // clicked reacts only to the user, unlike toggled used for CycNeed.
    connect(RmdNeed, &QCheckBox::clicked, this, [this](bool on) {
        setField("RmdNeed", on);
        RmdTime->setEnabled(on);
        RmdUnit->setEnabled(on);
    });
    connect(RmdTime, &QSpinBox::valueChanged, this, [this](int v) { setField("RmdTime", v); });
    connect(RmdUnit, &QComboBox::currentTextChanged, this,
            [this](const QString &t) { setField("RmdUnit", t); });
    // Index -1, a cleared selection, is never written, so the row keeps its last priority.
    connect(Priority, &QComboBox::currentIndexChanged, this, [this](int p) {
        if (p >= 0) setField("priority", p);
    });
    // Status goes through setTaskStatus together with the localised word for finished instead of a
    // plain field write.
    connect(TaskStatus, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        logged(m_task.Edit());
        logged(setTaskStatus(m_task, t, GetLangStr(QStringLiteral("Finished"))));
    });
    connect(PrgRate, &QSpinBox::valueChanged, this, [this](int v) { setField("PrgRate", v); });
    connect(RunCommand, &QLineEdit::textEdited, this,
            [this](const QString &t) { setField("RunCommand", t); });
}

// Focus starts on the checked kind, or on the first kind when none matched the row.
void TTaskItemFrm::showEvent(QShowEvent *event)
{
    TaForm::showEvent(event);
    if (QAbstractButton *checked = TaskType->checkedButton())
        checked->setFocus();
    else if (!TaskType->buttons().isEmpty())
        TaskType->buttons().first()->setFocus();
}

// Enter and Return are consumed and move focus, so in the filtered controls they never reach the
// dialog's default-button handling.
bool TTaskItemFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    // Leaving the kind: an item always has a kind and a priority of at least 0.
    if (event->type() == QEvent::FocusOut &&
        TaskType->buttons().contains(qobject_cast<QAbstractButton *>(watched)))
        TaskTypeExit();
    return TaForm::eventFilter(watched, event);
}

// Fills in what a new item lacks, e.g. kind 0 with a null priority becomes kind 1 with priority 0,
// and the times are shown. Run from load, on leaving a kind button, and on OK.
void TTaskItemFrm::TaskTypeExit()
{
    if (TaskType->checkedId() < 1) {
        TaskType->button(1)->setChecked(true);
        setField("TaskType", 1);
        showTimesForKind();
    }
    const TField priority = m_task.FieldByName(QStringLiteral("priority"));
    if (priority.IsNull() || priority.AsInteger() < 0) {
        setField("priority", 0);
        Priority->setCurrentIndex(0);
    }
}

// Defaults come first so the checks see a kind; any failed check shows a message and returns,
// leaving the dialog open and the row still in edit.
void TTaskItemFrm::btnOkClick()
{
    TaskTypeExit();
    const QString run = m_task.FieldByName(QStringLiteral("RunCommand")).AsString();
    // An empty command passes; a non-empty one must name an existing file.
    if (!run.isEmpty() && !QFileInfo::exists(run)) {
        ShowMsg(GetLangStr(QStringLiteral("RunFileMissing")));
        return;
    }
    if (m_task.FieldByName(QStringLiteral("TaskDesc")).AsString().isEmpty()) {
        ShowMsg(GetLangStr(QStringLiteral("InputItemDesc")));
        return;
    }
    if (m_task.FieldByName(QStringLiteral("TaskType")).AsInteger() == 1 &&
        m_task.FieldByName(QStringLiteral("BegTime")).AsString().isEmpty()) {
        ShowMsg(GetLangStr(QStringLiteral("SetBeginTime")));
        return;
    }
    // When saving fails the dialog stays open with the row unsaved, so the user can retry or
    // cancel.
    if (const Status saved = m_task.SaveTable(); !saved) {
        ShowFailure(QStringLiteral("SaveFailed"), saved);
        return;
    }
    // Set before accept so the destructor does not cancel the row that was just saved.
    m_closing = true;
    accept();
}

void TTaskItemFrm::btnCancelClick()
{
    reject();
}

// Overriding reject makes every route through it, the Cancel button included, cancel the pending
// change before closing.
void TTaskItemFrm::reject()
{
    if (m_task.State() == DataSetState::Edit || m_task.State() == DataSetState::Insert) m_task.Cancel();
    m_closing = true;
    TaForm::reject();
}

void TTaskItemFrm::btnDelTaskClick()
{
    if (!AskOkCancel(GetLangStr(QStringLiteral("RealDelTask")))) return;
    const int id = m_task.FieldByName(QStringLiteral("TaskID")).AsInteger();
    // An unsaved item closes nothing here: the dialog stays open, still editing.
    if (id <= 0) return; // never saved: nothing to delete
    m_task.Cancel();
    // The delete runs as SQL through TmpTask by id, after the row's own edit was cancelled;
    // SaveTable then runs only if the delete succeeded.
    Status status = dm().TmpTask.ExecSql(QStringLiteral("delete from task where TaskId = %1").arg(id));
    if (status) status = m_task.SaveTable();
    if (!status) ShowFailure(QStringLiteral("SaveFailed"), status);
    m_closing = true;
    // Closes as accepted even when the delete or save failed, after showing the failure.
    done(QDialog::Accepted);
}

void TTaskItemFrm::btnGetRunClick()
{
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // An empty name means the dialog was cancelled; the row is left alone.
    const QString file = RunFileDialog(dialog);
    if (file.isEmpty()) return;
    RunCommand->setText(file);
    setField("RunCommand", file);
}

void TTaskItemFrm::btnContacterClick()
{
    TTaskContactFrm picker(this);
    ApplyLanguage(&picker);
    picker.exec();
    // The field is read back from the row, not from the picker, once the picker closes.
    TaskContacter->setText(m_task.FieldByName(QStringLiteral("TaskContacters")).AsString());
}

void TTaskItemFrm::btnHelpClick()
{
    ShowHelp(GetLangStr(QStringLiteral("CalendarDetail")));
}

void TTaskItemFrm::btnCycClick()
{
    // The cycle dialog works on the same row, starting from the date shown here; afterwards the
    // cycle text and end date are read back from the row.
    TTaskCycFrm cycle(m_task, TaskDate->date(), this);
    ApplyLanguage(&cycle);
    cycle.fillDetailCaptions();
    cycle.exec();
    CycNums->setText(m_task.FieldByName(QStringLiteral("CycNums")).AsString());
    setOptionalDate(RngEndDate, m_task.FieldByName(QStringLiteral("RngEndDate")).AsDate());
}

} // namespace tessarin
