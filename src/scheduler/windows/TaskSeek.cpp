/*
 * Builds the schedule search dialog in code and reads its controls into a TaskSearchCriteria.
 * Every change to a control re-checks whether Find may be pressed. Find passes the criteria to
 * taskSearchStatement, opens the result on the data module's TaskQry, and then asks the owning
 * schedule window to show its found list. The constructor ends by running Reset, which puts all
 * controls in their blank starting state.
 */
#include "scheduler/windows/TaskSeek.h"
#include "scheduler/windows/FormButton.h"

#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "scheduler/windows/DateEdits.h"
#include "scheduler/windows/TaskFrm.h"
#include "storage/datamod.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessarin
{

namespace
{

// The kinds of the list, in its order.
const int kKindOfItem[] = {1, 2, 3, 5, 4};

// The object name is set so the form can find the combo by name; the items are added in the order
// given.
QComboBox *newCombo(const char *name, std::initializer_list<const char16_t *> items, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    for (const char16_t *item : items)
        combo->addItem(QString::fromUtf16(item));
    return combo;
}

} // namespace

TTaskSeekFrm::TTaskSeekFrm(TTaskFrm *schedule) : TaForm(schedule), m_schedule(schedule)
{
    setObjectName(QStringLiteral("TaskSeekFrm"));
    setWindowTitle(QStringLiteral("日程项目查找"));
    // Both text operators share the same three choices; criteria passes the selected index on as
    // descOp or contactOp.
    DescOp = newCombo("DescOp", {u"全部包含", u"包含任一", u"精确等于"}, this);
    ContacterOp = newCombo("ContacterOp", {u"全部包含", u"包含任一", u"精确等于"}, this);
    DescStr = new QLineEdit(this);
    DescStr->setObjectName(QStringLiteral("DescStr"));
    ContacterStr = new QLineEdit(this);
    ContacterStr->setObjectName(QStringLiteral("ContacterStr"));
    ItemStatus =
        newCombo("ItemStatus", {u"未开始", u"进行中", u"已完成", u"正在等待其他人", u"已推迟"}, this);
    ItemType = newCombo("ItemType", {u"日程　", u"计划　", u"备注", u"赛事", u"节假日"}, this);
    // Status and kind can be typed as well as picked; criteria matches the typed kind text against
    // the list entries.
    for (QComboBox *list : {ItemStatus, ItemType})
        list->setEditable(true);
    cbBegDate = new QCheckBox(QStringLiteral("开始日期"), this);
    cbBegDate->setObjectName(QStringLiteral("cbBegDate"));
    cbEndDate = new QCheckBox(QStringLiteral("结束日期"), this);
    cbEndDate->setObjectName(QStringLiteral("cbEndDate"));
    BegDate = newDateEdit("BegDate", this);
    EndDate = newDateEdit("EndDate", this);
    btnSeek = newButton("btnSeek", u"查找", this);
    btnClose = newButton("btnClose", u"关闭", this);
    btnHelp = newButton("btnHelp", u"帮助", this);
    btnReset = newButton("btnReset", u"清空条件", this);
    btnSeek->setDefault(true);

    auto *grid = new QGridLayout;
    const auto caption = [this](QWidget *buddy, const char16_t *text) {
        auto *label = new QLabel(QString::fromUtf16(text), this);
        label->setBuddy(buddy);
        return label;
    };
    grid->addWidget(caption(DescStr, u"项目描述"), 0, 0);
    grid->addWidget(DescOp, 0, 1);
    grid->addWidget(DescStr, 0, 2);
    grid->addWidget(caption(ContacterStr, u"联系人"), 1, 0);
    grid->addWidget(ContacterOp, 1, 1);
    grid->addWidget(ContacterStr, 1, 2);
    grid->addWidget(caption(ItemStatus, u"完成状态"), 2, 0);
    grid->addWidget(ItemStatus, 2, 1, 1, 2);
    grid->addWidget(caption(ItemType, u"项目类型"), 3, 0);
    grid->addWidget(ItemType, 3, 1, 1, 2);
    grid->addWidget(cbBegDate, 4, 0);
    grid->addWidget(BegDate, 4, 1, 1, 2);
    grid->addWidget(cbEndDate, 5, 0);
    grid->addWidget(EndDate, 5, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnReset);
    buttons->addStretch();
    buttons->addWidget(btnSeek);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(btnSeek, &QPushButton::clicked, this, &TTaskSeekFrm::btnSeekClick);
    connect(btnReset, &QPushButton::clicked, this, &TTaskSeekFrm::btnResetClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this,
            [] { ShowHelp(GetLangStr(QStringLiteral("SearchCalendarItem"))); });
    // Each text, operator, status, kind or date-tick change runs criteriaChanged, which keeps
    // Find's enabled state in step.
    for (QLineEdit *edit : {DescStr, ContacterStr})
        connect(edit, &QLineEdit::textChanged, this, &TTaskSeekFrm::criteriaChanged);
    for (QComboBox *combo : {DescOp, ContacterOp, ItemStatus, ItemType})
        connect(combo, &QComboBox::currentTextChanged, this, &TTaskSeekFrm::criteriaChanged);
    for (QCheckBox *tick : {cbBegDate, cbEndDate})
        connect(tick, &QCheckBox::toggled, this, &TTaskSeekFrm::criteriaChanged);
    // Gives the starting state: empty texts, no status or kind, dates 30 days back and ahead left
    // unticked, Find disabled.
    btnResetClick();
}

TaskSearchCriteria TTaskSeekFrm::criteria() const
{
    TaskSearchCriteria c;
    c.desc = DescStr->text();
    c.descOp = DescOp->currentIndex();
    c.contacts = ContacterStr->text();
    c.contactOp = ContacterOp->currentIndex();
    c.status = ItemStatus->currentText();
    // findText matches a whole list entry; a typed kind that is no entry gives −1 and so kind 0.
    const int kind = ItemType->findText(ItemType->currentText());
    // Maps a list position to its kind number: position 3 gives kind 5 and position 4 gives kind
    // 4.
    c.kind = kind >= 0 ? kKindOfItem[kind] : 0;
    // The pickers' time of day stays in the value, as the moment the dialog was reset.
    const QTime time = Clock::now().time();
    // A date counts only while its box is ticked; an unticked picker adds nothing, whatever date
    // it shows.
    if (cbBegDate->isChecked()) c.begDate = QDateTime(BegDate->date(), time);
    if (cbEndDate->isChecked()) c.endDate = QDateTime(EndDate->date(), time);
    return c;
}

void TTaskSeekFrm::criteriaChanged()
{
    const TaskSearchCriteria c = criteria();
    // Any kind text enables Find, even one that matches no entry and so yields kind 0.
    btnSeek->setEnabled(!c.isEmpty() || !ItemType->currentText().isEmpty());
}

void TTaskSeekFrm::btnResetClick()
{
    DescOp->setCurrentIndex(0);
    ContacterOp->setCurrentIndex(0);
    DescStr->clear();
    ContacterStr->clear();
    // Index −1 alone would leave typed text in the editable field, so the text is cleared as well.
    ItemStatus->setCurrentIndex(-1);
    ItemStatus->setEditText(QString());
    ItemType->setCurrentIndex(-1);
    ItemType->setEditText(QString());
    // Starting dates cover 30 days before and after today; the ticks are cleared next, so they
    // take no part in a search until ticked.
    BegDate->setDate(Clock::now().date().addDays(-30));
    EndDate->setDate(Clock::now().date().addDays(30));
    cbBegDate->setChecked(false);
    cbEndDate->setChecked(false);
    // Set last because the clears above already ran criteriaChanged; this makes the final state
    // disabled whatever those calls decided.
    btnSeek->setEnabled(false);
}

void TTaskSeekFrm::btnSeekClick()
{
    // Without a data module there is no query to open, so the click does nothing.
    if (!hasDm()) return;
    // On failure the message is shown and the list page is not asked for, so the window keeps what
    // it showed before.
    if (Status s = dm().TaskQry.OpenSql(taskSearchStatement(criteria())); !s) {
        ShowMsg(s.message());
        return;
    }
    // The schedule pointer may be null; the query is opened either way.
    if (m_schedule) m_schedule->showFoundList();
}

} // namespace tessarin
