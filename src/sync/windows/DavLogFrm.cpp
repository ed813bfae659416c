/*
 * Read-only window that loads the DAV sync log file into a text box and scrolls it to the end. It
 * closes on its one button.
 */
#include "sync/windows/DavLogFrm.h"

#include "sync/DavLog.h"
#include "sync/DavSyncLog.h"
#include "ui/NamedControl.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tessarin
{

TDavLogFrm::TDavLogFrm(QWidget *parent) : TaForm(parent)
{
    setObjectName(QStringLiteral("DavLogFrm"));
    LogMemo = namedControl<QPlainTextEdit>(this, "LogMemo");
    LogMemo->setReadOnly(true);
    LogMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    btnClose = namedControl<QPushButton>(this, "btnClose");
    auto *column = new QVBoxLayout(this);
    column->addWidget(LogMemo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    column->addLayout(buttons);
    resize(640, 420);
    connect(btnClose, &QPushButton::clicked, this, &TDavLogFrm::accept);
}

void TDavLogFrm::showLog()
{
    const QString log = ReadDavLog(DavLogPath());
    // An empty log shows a translated placeholder instead, so the window is never blank.
    LogMemo->setPlainText(log.isEmpty() ? DavText("DavLogEmpty") : log);
    // Scrolls to the maximum position so the newest entries, at the end, are in view.
    LogMemo->verticalScrollBar()->setValue(LogMemo->verticalScrollBar()->maximum());
}

} // namespace tessarin
