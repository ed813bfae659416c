/*
 * Edits the NoteGrp table in an editable grid of number, name and description. Add appends a group
 * numbered one past the highest GrpNo and opens its name cell for typing. Delete asks first, then
 * removes the grid's current row from the table. Close accepts the dialog, and every way the
 * dialog ends passes through done, which saves the table.
 */
#include "notebook/windows/NoteGrp.h"

#include "platform/LangFile.h"
#include "storage/TableModel.h"
#include "storage/datamod.h"
#include "ui/Messages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tessarin
{

TNoteGrpFrm::TNoteGrpFrm(QWidget *parent) : TaForm(parent)
{
    setObjectName(QStringLiteral("NoteGrpFrm"));
    setWindowTitle(QStringLiteral("文章分组"));
    GrpGrid = new QTableView(this);
    GrpGrid->setObjectName(QStringLiteral("GrpGrid"));
    // The model reads dm().NoteGrp directly, so grid rows are table record positions; RecNo and
    // MoveTo below rely on that.
    m_model = new TableModel(&dm().NoteGrp, GrpGrid);
    m_model->setColumns({QStringLiteral("GrpNo"), QStringLiteral("GrpName"), QStringLiteral("GrpDesc")});
    m_model->setTitle(QStringLiteral("GrpNo"), QStringLiteral("序号"));
    m_model->setTitle(QStringLiteral("GrpName"), QStringLiteral("组名"));
    m_model->setTitle(QStringLiteral("GrpDesc"), QStringLiteral("说明"));
    m_model->setAlignment(QStringLiteral("GrpNo"), Qt::AlignCenter);
    m_model->setEditable(true);
    GrpGrid->setModel(m_model);
    GrpGrid->horizontalHeader()->setStretchLastSection(true);
    GrpGrid->verticalHeader()->hide();

    btnAdd = new QPushButton(QStringLiteral("增加(&A)"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete = new QPushButton(QStringLiteral("删除(&D)"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GrpGrid, 1);
    layout->addLayout(buttons);
    resize(460, 320);

    connect(btnAdd, &QPushButton::clicked, this, &TNoteGrpFrm::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TNoteGrpFrm::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TNoteGrpFrm::btnAddClick()
{
    TGnTbl &groups = dm().NoteGrp;
    if (!groups.Active()) return;
    // Numbered after the last group, so that the new one comes last in the notebook's list
    // and no note changes its group.
    int last = 0;
    const TField no = groups.FieldByName(QStringLiteral("GrpNo"));
    // The largest GrpNo is found by scanning every record. For numbers 1, 2 and 5 the new group
    // gets 6; on an empty table last stays 0 and the first group gets 1. The scan moves the table
    // cursor.
    for (groups.First(); !groups.Eof(); groups.Next())
        last = std::max(last, no.AsInteger());
    // Each step runs only if the one before succeeded. Any failure cancels the half-made record,
    // so no numberless row is left behind.
    Status s = groups.Append();
    if (s) s = no.Assign(last + 1);
    if (s) s = groups.Post();
    if (!s) {
        groups.Cancel();
        ShowFailure(QStringLiteral("SaveFailed"), s);
        return;
    }
    // After Post the cursor sits on the new record. Column 1 is GrpName by the setColumns order,
    // so the user starts typing the name at once.
    const QModelIndex name = m_model->index(groups.RecNo(), 1);
    GrpGrid->setCurrentIndex(name);
    GrpGrid->edit(name);
}

void TNoteGrpFrm::btnDeleteClick()
{
    TGnTbl &groups = dm().NoteGrp;
    const QModelIndex current = GrpGrid->currentIndex();
    if (!groups.Active() || !current.isValid()) return;
    if (!AskOkCancel(GetLangStr(QStringLiteral("RealDelGroup")))) return;
    // Delete acts on the table's cursor, which can differ from the grid's selection, so the cursor
    // is moved to the chosen row first.
    groups.MoveTo(current.row());
    if (Status s = groups.Delete(); !s) ShowFailure(QStringLiteral("SaveFailed"), s);
}

void TNoteGrpFrm::done(int result)
{
    // QDialog routes both accept and reject through done, so closing by any means saves. A failed
    // save is reported, but the dialog still closes.
    if (Status s = dm().NoteGrp.SaveTable(); !s) ShowFailure(QStringLiteral("SaveFailed"), s);
    TaForm::done(result);
}

} // namespace tessarin
