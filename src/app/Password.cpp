/*
 * Holds the restore prompt and a sign-in confirmation that lasts the whole run.
 * CheckRestorePassword decides from the options and g_confirmed whether a prompt is needed, then
 * runs TPasswordDlg modally. While the prompt is open it is published through g_prompt, so the
 * tray can bring it forward. Afterwards the typed text is checked against the User table, and a
 * pass sets g_confirmed.
 */
#include "app/Password.h"

#include "app/FormInput.h"
#include "app/UserPassword.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/datamod.h"
#include "ui/NamedControl.h"
#include "ui/Translate.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace tessarin
{

namespace
{

// Read only in the started-with-arguments case: with restoreLogin on, the prompt comes every time.
bool g_confirmed = false;
// The QPointer turns null by itself if the dialog is destroyed. It is also cleared right after
// exec, because the prompt lives on the stack.
QPointer<TPasswordDlg> g_prompt;

} // namespace

TPasswordDlg::TPasswordDlg(QWidget *parent) : TaForm(parent)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    lbInputPwd = namedControl<QLabel>(this, "lbInputPwd");
    Password = namedControl<QLineEdit>(this, "Password");
    showAsterisks(Password);
    btnOK = namedControl<QPushButton>(this, "btnOK");
    btnOK->setDefault(true);
    btnCancel = namedControl<QPushButton>(this, "btnCancel");

    auto *column = new QVBoxLayout(this);
    column->addWidget(lbInputPwd);
    column->addWidget(Password);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TPasswordDlg::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TPasswordDlg::reject);
}

void TPasswordDlg::showEvent(QShowEvent *event)
{
    TaForm::showEvent(event);
    adjustSize();
    // Bottom right, clear of the task bar, where the notification area is.
    if (const QScreen *s = screen()) {
        const QSize outer = frameGeometry().size();
        // Example: on a 1920×1080 screen, a 300×150 frame moves to (1620, 1080 − 150 − 28 = 902).
        move(s->geometry().width() - outer.width(), s->geometry().height() - outer.height() - 28);
    }
}

bool CheckRestorePassword(const RestoreLoginOptions &options)
{
    // With restoreLogin off, started with arguments, unconfirmed and bootLogin off, a prompt is
    // needed; turning bootLogin on skips it.
    const bool needed =
        options.restoreLogin || (options.startedWithArguments && !g_confirmed && !options.bootLogin);
    if (!needed) return true;

    TPasswordDlg prompt;
    ApplyLanguage(&prompt);
    prompt.lbInputPwd->setText(GetLangStr(QStringLiteral("PleaseInput")) + session().CurUserName +
                               GetLangStr(QStringLiteral("WhosePwd")));
    g_prompt = &prompt;
    const bool answered = prompt.exec() == QDialog::Accepted;
    g_prompt = nullptr;

    TGnTbl &user = dm().User;
    // Cancel, an unreadable table and a wrong password all return false and leave g_confirmed as
    // it was.
    if (!answered || !user.OpenTable() || !PasswordAccepted(user, prompt.Password->text())) return false;
    g_confirmed = true;
    return true;
}

TPasswordDlg *restorePasswordPrompt()
{
    return g_prompt;
}

bool startUpSignInConfirmed()
{
    return g_confirmed;
}

void setStartUpSignInConfirmed(bool confirmed)
{
    g_confirmed = confirmed;
}

} // namespace tessarin
