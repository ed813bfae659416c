/*
 * Builds the contact picker: a wrapping check list of address-book names, a hidden list of address
 * groups, and a column of buttons. The constructor fills the groups and, when a task item is open,
 * loads its contacts text into workingText before listing every name. Clicking a group relists
 * only that group's names. Each listing ticks the names the working text already contains. OK
 * appends the ticked names and writes the text into the Task row's TaskContacters field.
 */
#include "scheduler/windows/TaskContact.h"
#include "scheduler/windows/FormButton.h"

#include "platform/LangFile.h"
#include "scheduler/Log.h"
#include "scheduler/windows/TaskItem.h"
#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"
#include "storage/datamod.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarin
{

QString &TTaskContactFrm::workingText()
{
    // A function-local static, so one text is shared by every picker and kept between openings. It
    // is replaced only when a task item is open at construction.
    static QString text;
    return text;
}

TTaskContactFrm::TTaskContactFrm(QWidget *parent) : TaForm(parent)
{
    setObjectName(QStringLiteral("TaskContactFrm"));
    setWindowTitle(QStringLiteral("选择联系人"));
    ContactList = new QListWidget(this);
    ContactList->setObjectName(QStringLiteral("ContactList"));
    ContactList->setFlow(QListView::TopToBottom);
    ContactList->setWrapping(true);
    ContactList->setResizeMode(QListView::Adjust);
    AddrGrp = new QListWidget(this);
    AddrGrp->setObjectName(QStringLiteral("AddrGrp"));
    AddrGrp->setToolTip(QStringLiteral("按选中的组别显示"));
    AddrGrp->hide();
    btnOk = newButton("btnOk", u"确定", this);
    btnCancel = newButton("btnCancel", u"取消", this);
    btnSetAll = newButton("btnSetAll", u"全选", this);
    btnUnSetAll = newButton("btnUnSetAll", u"重置", this);
    btnReverse = newButton("btnReverse", u"反选", this);
    btnHelp = newButton("btnHelp", u"帮助", this);
    btnOk->setDefault(true);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnOk, btnCancel, btnSetAll, btnUnSetAll, btnReverse})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnHelp);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(AddrGrp);
    layout->addWidget(ContactList, 1);
    layout->addLayout(buttons);
    resize(480, 300);

    // how is 0 to untick all, 1 to tick all, and 2 to flip each item's state.
    const auto tickAll = [this](int how) {
        for (int i = 0; i < ContactList->count(); ++i) {
            QListWidgetItem *item = ContactList->item(i);
            const bool on = how == 1 || (how == 2 && item->checkState() != Qt::Checked);
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    };
    connect(btnSetAll, &QPushButton::clicked, this, [tickAll] { tickAll(1); });
    connect(btnUnSetAll, &QPushButton::clicked, this, [tickAll] { tickAll(0); });
    connect(btnReverse, &QPushButton::clicked, this, [tickAll] { tickAll(2); });
    connect(btnOk, &QPushButton::clicked, this, &TTaskContactFrm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this,
            [] { ShowHelp(GetLangStr(QStringLiteral("SelectContacts"))); });
    connect(AddrGrp, &QListWidget::itemClicked, this, &TTaskContactFrm::AddrGrpClick);

    // Without a data module, the window opens with empty lists.
    if (!hasDm()) return;
    Tdm &db = dm();
    // The address book is opened only when it is not active already. A failure leaves both lists
    // empty and skips loading the contacts text.
    if (Status opened = db.AddrBook.Active() ? Status() : db.AddrBook.OpenTable(); !opened) {
        ShowFailure(QStringLiteral("ArchiveUnreadable"), opened);
        return;
    }
    if (Status s = db.TmpQry.OpenSql(QStringLiteral("select distinct relate from addrbook order by relate"));
        s) {
        QStringList groups;
        // Group names are trimmed and kept once each, so names that differ only in surrounding
        // blanks merge into one group.
        for (db.TmpQry.First(); !db.TmpQry.Eof(); db.TmpQry.Next()) {
            const QString group = db.TmpQry.FieldAt(0).AsString().trimmed();
            if (!groups.contains(group)) groups.append(group);
        }
        AddrGrp->addItems(groups);
    } else {
        logIfFailed(logScheduler, s, QStringLiteral("contact groups"));
    }
    // When no task item is open, the working text from an earlier opening is kept.
    if (TaskItemOpen()) workingText() = db.Task.FieldByName(QStringLiteral("TaskContacters")).AsString();
    listNames(QStringLiteral("select name from addrbook order by name"));
}

void TTaskContactFrm::listNames(const QString &statement)
{
    // Each listing replaces the previous names, so ticks not yet added by OK are lost when a group
    // is chosen.
    ContactList->clear();
    TQuery &query = dm().TmpQry;
    if (Status s = query.OpenSql(statement); !s) {
        ShowMsg(s.message());
        return;
    }
    for (query.First(); !query.Eof(); query.Next()) {
        const QString name = query.FieldAt(0).AsString();
        // Rows with an empty name get no entry.
        if (name.isEmpty()) continue;
        auto *item = new QListWidgetItem(name, ContactList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(workingText().contains(name) ? Qt::Checked : Qt::Unchecked);
    }
}

void TTaskContactFrm::AddrGrpClick()
{
    const QListWidgetItem *group = AddrGrp->currentItem();
    if (!group) return;
    // The group's text goes through MemoryDatabase::quote before it joins the statement.
    listNames(QStringLiteral("select name from addrbook where relate = ") +
              MemoryDatabase::quote(group->text()) + QStringLiteral(" order by name"));
}

void TTaskContactFrm::btnOkClick()
{
    if (TaskItemOpen() && hasDm()) {
        QString &text = workingText();
        for (int i = 0; i < ContactList->count(); ++i) {
            const QListWidgetItem *item = ContactList->item(i);
            // A name already held, also inside a longer one, is not added again.
            if (item->checkState() == Qt::Checked && !text.contains(item->text()))
                text += item->text() + u';';
        }
        TGnTbl &task = dm().Task;
        // Edit puts the Task row in edit mode. The field is assigned only when that succeeded, and
        // the row is not posted here.
        Status status = task.Edit();
        if (status) status = task.FieldByName(QStringLiteral("TaskContacters")).Assign(text);
        if (!status) {
            ShowMsg(status.message());
            return;
        }
    }
    // Without an open task item or a data module, OK only closes the window.
    accept();
}

} // namespace tessarin
