/*
 * Changes the signed-in user's password once the old one checks out against the User table and the
 * two new entries match. btnOKClick opens the User table and counts wrong old passwords in
 * m_failures, rejecting the dialog at the limit. It writes the new password with SetUserPassword
 * and SaveTable; on a failed write it closes and rereads the table before showing the error. Enter
 * moves focus through the three boxes in order.
 */
#include "app/ModiPass.h"

#include "app/FormInput.h"
#include "app/Log.h"
#include "app/UserPassword.h"
#include "platform/LangFile.h"
#include "storage/datamod.h"
#include "ui/Messages.h"
#include "ui/NamedControl.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessarin
{

namespace
{
// m_failures is never reset while the dialog lives, so the limit counts every wrong old password,
// not only those in a row.
constexpr int kMaxFailures = 3;
}

TPassWordFrm::TPassWordFrm(QWidget *parent) : TaForm(parent)
{
    setObjectName(QStringLiteral("PassWordFrm"));
    Label1 = namedControl<QLabel>(this, "Label1");
    Label2 = namedControl<QLabel>(this, "Label2");
    Label3 = namedControl<QLabel>(this, "Label3");
    OldPassWord = namedControl<QLineEdit>(this, "OldPassWord");
    NewPass1 = namedControl<QLineEdit>(this, "NewPass1");
    NewPass2 = namedControl<QLineEdit>(this, "NewPass2");
    for (QLineEdit *box : {OldPassWord, NewPass1, NewPass2})
        showAsterisks(box);
    btnOK = namedControl<QPushButton>(this, "btnOK");
    btnCancel = namedControl<QPushButton>(this, "btnCancel");

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(OldPassWord, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(NewPass1, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(NewPass2, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);

    enterMovesFocus({OldPassWord, NewPass1, NewPass2});
    connect(btnOK, &QPushButton::clicked, this, &TPassWordFrm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TPassWordFrm::reject);
}

void TPassWordFrm::btnOKClick()
{
    TGnTbl &user = dm().User;
    // An unreadable table shows its message and leaves the dialog open, and it does not count as a
    // failure.
    if (Status opened = user.OpenTable(); !opened) {
        ShowMsg(opened.message());
        return;
    }
    if (!PasswordRowMatches(user, OldPassWord->text())) {
        ++m_failures;
        ShowMsg(GetLangStr(QStringLiteral("PasswordError")));
        // The third wrong old password rejects the dialog with nothing written. Before that, focus
        // returns to the old-password box.
        if (m_failures >= kMaxFailures)
            reject();
        else
            OldPassWord->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Mismatched new entries do not count toward the failure limit.
    if (NewPass1->text() != NewPass2->text()) {
        ShowMsg(GetLangStr(QStringLiteral("NewPWDNotSame")));
        NewPass1->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Only a password that reached the archive counts as changed: on any error the old one
    // stays, in memory as on disk.
    Status changed = SetUserPassword(user, NewPass1->text());
    if (changed) changed = user.SaveTable();
    if (!changed) {
        user.Close();
        // A failed reread is only logged; the message shown is the save error.
        logIfFailed(logApp, user.OpenTable(), QStringLiteral("reading the User table again"));
        ShowFailure(QStringLiteral("SaveFailed"), changed);
        return;
    }
    ShowMsg(GetLangStr(QStringLiteral("ChangePWDSucceed")));
    accept();
}

} // namespace tessarin
