/*
 * Shows the ComTel reference table in an editable grid under a toolbar. The constructor opens the
 * table and binds a TableModel over TelNo and Usage, and the new and delete actions work on the
 * shared dm().ComTel table, with the grid following it through the model. Closing writes the table
 * back once. closeEvent closes it and shows a message on failure, and the destructor's later call
 * then finds it inactive. Only when no close event came does the destructor close it, and then it
 * just logs a failure.
 */
#include "addressbook/windows/ComTel.h"

#include "addressbook/Log.h"
#include "platform/LangFile.h"
#include "storage/TableModel.h"
#include "storage/datamod.h"
#include "ui/FormToolBar.h"
#include "ui/Messages.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace tessarin
{

namespace
{

// Creates an action owned by the form; an empty hint leaves the tooltip unset.
QAction *toolAction(const char *name, const QString &text, const QString &hint, QWidget *form)
{
    auto *action = new QAction(text, form);
    action->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) action->setToolTip(hint);
    return action;
}

} // namespace

TComTelFrm::TComTelFrm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ComTelFrm"));
    setWindowTitle(QStringLiteral("常用电话"));

    ComTelBar = new QToolBar(this);
    ComTelBar->setObjectName(QStringLiteral("ComTelBar"));
    ComTelBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnReturn = toolAction("btnReturn", QStringLiteral("返回"), QStringLiteral("关闭常用电话窗口"), this);
    btnNew = toolAction("btnNew", QStringLiteral("新建"), QStringLiteral("创建新的电话记录"), this);
    btnDelete = toolAction("btnDelete", QStringLiteral("删除"), QStringLiteral("删除当前选中的记录"), this);
    btnImport = toolAction("btnImport", QStringLiteral("导入"), {}, this);
    btnExport = toolAction("btnExport", QStringLiteral("导出"), {}, this);
    btnPreview = toolAction("btnPreview", QStringLiteral("预览"), {}, this);
    btnPrint = toolAction("btnPrint", QStringLiteral("打印"), {}, this);
    // Import, export, preview and print appear in the toolbar but stay disabled and have no slots.
    for (QAction *action : {btnImport, btnExport, btnPreview, btnPrint})
        action->setEnabled(false);
    ComTelBar->addActions({btnReturn, btnNew, btnDelete});
    ComTelBar->addSeparator();
    ComTelBar->addActions({btnImport, btnExport, btnPreview, btnPrint});
    SetFormToolBar(this, ComTelBar);

    // An open failure is reported, and the window is still built, with the grid over the inactive
    // table.
    if (Status s = dm().ComTel.OpenTable(); !s)
        ShowMsg(GetLangStr(QStringLiteral("ReferenceOpenFailed")) + s.message());

    DbGridEx1 = new QTableView(this);
    DbGridEx1->setObjectName(QStringLiteral("DbGridEx1"));
    m_model = new TableModel(&dm().ComTel, DbGridEx1);
    m_model->setColumns({QStringLiteral("TelNo"), QStringLiteral("Usage")});
    m_model->setTitle(QStringLiteral("TelNo"), QStringLiteral("电话号码"));
    m_model->setTitle(QStringLiteral("Usage"), QStringLiteral("功能说明"));
    m_model->setAlignment(QStringLiteral("TelNo"), Qt::AlignCenter);
    m_model->setEditable(true);
    DbGridEx1->setModel(m_model);
    DbGridEx1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    DbGridEx1->horizontalHeader()->setMinimumSectionSize(160);
    DbGridEx1->horizontalHeader()->setStretchLastSection(true);
    DbGridEx1->verticalHeader()->setDefaultSectionSize(DbGridEx1->fontMetrics().height() + 8);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ComTelBar);
    layout->addWidget(DbGridEx1, 1);

    connect(btnReturn, &QAction::triggered, this, &TComTelFrm::btnReturnClick);
    connect(btnNew, &QAction::triggered, this, &TComTelFrm::btnNewClick);
    connect(btnDelete, &QAction::triggered, this, &TComTelFrm::btnDeleteClick);
}

TComTelFrm::~TComTelFrm()
{
    closeComTel(false);
}

void TComTelFrm::btnReturnClick()
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}

void TComTelFrm::btnNewClick()
{
    TGnTbl &numbers = dm().ComTel;
    // Without an open table there is nothing to append to.
    if (!numbers.Active()) return;
    // Numbered after the last one, so the new number keeps its place at the end.
    int last = 0;
    const TField no = numbers.FieldByName(QStringLiteral("No"));
    // A full scan for the highest No: numbers 1, 2 and 5 give 6, and an empty table gives 1.
    for (numbers.First(); !numbers.Eof(); numbers.Next())
        last = std::max(last, no.AsInteger());
    if (Status s = numbers.Append(); !s) return;
    // A failed assignment or post cancels the half-made record, so no blank row is left behind.
    if (!no.setValue(last + 1) || !numbers.Post()) {
        numbers.Cancel();
        return;
    }
    // The model row comes from the table's current record number after Post, and the editor opens
    // on column 0, which is TelNo.
    const QModelIndex cell = m_model->index(numbers.RecNo(), 0);
    DbGridEx1->setCurrentIndex(cell);
    DbGridEx1->edit(cell);
}

void TComTelFrm::btnDeleteClick()
{
    TGnTbl &numbers = dm().ComTel;
    const QModelIndex current = DbGridEx1->currentIndex();
    if (!numbers.Active() || !current.isValid()) return;
    // The table cursor follows the grid's current row, so the fields read below and Delete act on
    // that record.
    numbers.MoveTo(current.row());
    const QString usage = numbers.FieldByName(QStringLiteral("Usage")).AsString();
    const QString number = numbers.FieldByName(QStringLiteral("TelNo")).AsString();
    // Usage and number are joined by a space, or the number is used alone: usage "Fax" with number
    // "1234" asks about "Fax 1234".
    const QString what = usage.isEmpty() ? number : usage + QStringLiteral(" ") + number;
    // When both fields are empty, the record is deleted without asking.
    if (!what.isEmpty() && !AskOkCancel(GetLangStr(QStringLiteral("RealDelete")) + what +
                                        GetLangStr(QStringLiteral("RecordOf"))))
        return;
    if (Status s = numbers.Delete(); !s) ShowMsg(s.message());
}

void TComTelFrm::closeEvent(QCloseEvent *event)
{
    closeComTel(true);
    event->accept();
}

void TComTelFrm::closeComTel(bool tellUser)
{
    TGnTbl &numbers = dm().ComTel;
    // Inactive means already closed, by closeEvent or by a failed open, so a second call does
    // nothing.
    if (!numbers.Active()) return;
    const Status s = numbers.CloseTable(); // saves first
    if (s) return;
    // From closeEvent the user sees the failure; from the destructor it is only logged.
    if (tellUser)
        ShowMsg(GetLangStr(QStringLiteral("ReferenceSaveFailed")) + s.message());
    else
        logIfFailed(logAddressBook, s, QStringLiteral("common numbers not saved"));
}

} // namespace tessarin
