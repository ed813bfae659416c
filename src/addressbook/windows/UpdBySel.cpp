/*
 * Keeps the dialog's answer in one static flag that outlives the dialog, because the dialog
 * deletes itself when closed. The constructor resets the flag to keep. Either button, or a
 * double-click on either read-only box, sets the flag and closes the dialog, and the caller reads
 * it after the modal run.
 */
#include "addressbook/windows/UpdBySel.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace tessarin
{

bool &UpdBySelKeep()
{
    // Shared by every dialog instance; it holds keep before any dialog has run.
    static bool keep = true;
    return keep;
}

TUpdBySelFrm::TUpdBySelFrm(QWidget *parent) : TaForm(parent)
{
    setObjectName(QStringLiteral("UpdBySelFrm"));
    setWindowTitle(QStringLiteral("同步替换选择"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Reset here so an answer left by an earlier dialog can't carry over when this one is closed
    // without a button.
    UpdBySelKeep() = true;
    auto *oldLabel = new QLabel(QStringLiteral("当前内容"), this);
    auto *newLabel = new QLabel(QStringLiteral("将被更新为"), this);
    OldMemo = new QTextEdit(this);
    OldMemo->setObjectName(QStringLiteral("OldMemo"));
    NewMemo = new QTextEdit(this);
    NewMemo->setObjectName(QStringLiteral("NewMemo"));
    oldLabel->setBuddy(OldMemo);
    newLabel->setBuddy(NewMemo);
    auto *note = new QLabel(QStringLiteral("*** 双击内容框即选择该内容"), this);
    note->setObjectName(QStringLiteral("lbNote"));
    btnKeep = new QPushButton(QStringLiteral("保持不变"), this);
    btnKeep->setObjectName(QStringLiteral("btnKeep"));
    btnUpdate = new QPushButton(QStringLiteral("更新"), this);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    for (QTextEdit *memo : {OldMemo, NewMemo}) {
        memo->setReadOnly(true);
        // The filter sits on the viewports because they, not the text edits, receive the mouse
        // events.
        memo->viewport()->installEventFilter(this);
    }
    auto *grid = new QGridLayout(this);
    grid->addWidget(oldLabel, 0, 0);
    grid->addWidget(newLabel, 0, 1);
    grid->addWidget(OldMemo, 1, 0);
    grid->addWidget(NewMemo, 1, 1);
    grid->addWidget(note, 2, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnKeep);
    buttons->addWidget(btnUpdate);
    grid->addLayout(buttons, 2, 1);
    resize(640, 360);
    connect(btnKeep, &QPushButton::clicked, this, &TUpdBySelFrm::btnKeepClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TUpdBySelFrm::btnUpdateClick);
}

void TUpdBySelFrm::btnKeepClick()
{
    UpdBySelKeep() = true;
    close();
}

void TUpdBySelFrm::btnUpdateClick()
{
    UpdBySelKeep() = false;
    close();
}

bool TUpdBySelFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == OldMemo->viewport()) btnKeepClick();
        if (watched == NewMemo->viewport()) btnUpdateClick();
        // Any double-click reaching the filter is consumed, so it never selects a word in the box.
        return true;
    }
    return TaForm::eventFilter(watched, event);
}

} // namespace tessarin
