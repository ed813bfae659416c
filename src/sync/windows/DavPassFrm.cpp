/*
 * Small password prompt. The constructor stores the account's text and the reason and lays out the
 * labels, the masked field and the buttons. showAccount copies the stored texts into the labels,
 * and the caller reads password() after exec. OK accepts even with an empty box; the caller
 * decides what an empty answer means.
 */
#include "sync/windows/DavPassFrm.h"

#include "sync/DavAccount.h"
#include "sync/DavLog.h"
#include "ui/NamedControl.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessarin
{

TDavPassFrm::TDavPassFrm(const DavAccount &account, const QString &reason, QWidget *parent)
    : TaForm(parent),
      m_account(account.user + QStringLiteral(" @ ") + account.server.toString(QUrl::RemoveUserInfo)),
      m_reason(reason)
{
    setObjectName(QStringLiteral("DavPassFrm"));
    lbAccount = namedControl<QLabel>(this, "lbAccount");
    lbReason = namedControl<QLabel>(this, "lbReason");
    // Both labels wrap, so a long server reason or address is not cut off.
    for (QLabel *label : {lbAccount, lbReason})
        label->setWordWrap(true);
    auto *lbPassword = namedControl<QLabel>(this, "lbPassword");
    edtPassword = namedControl<QLineEdit>(this, "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    lbPassword->setBuddy(edtPassword);
    btnOK = namedControl<QPushButton>(this, "btnOK");
    btnOK->setDefault(true);
    btnCancel = namedControl<QPushButton>(this, "btnCancel");

    auto *grid = new QGridLayout(this);
    grid->addWidget(lbReason, 0, 0, 1, 2);
    grid->addWidget(lbAccount, 1, 0, 1, 2);
    grid->addWidget(lbPassword, 2, 0);
    grid->addWidget(edtPassword, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(420);
    // OK does not check the box; an empty password is handled by the caller.
    connect(btnOK, &QPushButton::clicked, this, &TDavPassFrm::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TDavPassFrm::reject);
}

void TDavPassFrm::showAccount()
{
    lbAccount->setText(DavText("DavPassFor").arg(m_account));
    lbReason->setText(m_reason);
    // The reason line is hidden when it is empty, as on a first question with nothing yet refused.
    lbReason->setVisible(!m_reason.isEmpty());
}

QString TDavPassFrm::password() const
{
    return edtPassword->text();
}

} // namespace tessarin
