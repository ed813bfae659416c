// TPasswordDlg and the password asked before the program comes back from the notification
// area. The prompt is needed when the "restore login" option is on, or when the program was
// started hidden with an argument, that sign-in has not been confirmed by a password yet,
// and the "boot login" option is off.
#pragma once

#include "ui/TaForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessarin
{

class TPasswordDlg : public TaForm
{
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget *parent = nullptr);

    QLabel *lbInputPwd;
    QLineEdit *Password;
    QPushButton *btnOK, *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;
};

struct RestoreLoginOptions {
    bool restoreLogin = false;         // the option mnRestoreLogin
    bool bootLogin = false;            // the option mnBootLogin
    bool startedWithArguments = false; // the program was started hidden
};

// Asks for the signed-in user's password when the options require it: true when no prompt
// was needed or the password was right (a user without password passes whatever is typed);
// false when it was wrong or the prompt was cancelled. A right password confirms the start-
// up sign-in for the rest of the run.
bool CheckRestorePassword(const RestoreLoginOptions &options);

// The prompt while it is shown (the tray brings it forward instead of restoring), else null.
TPasswordDlg *restorePasswordPrompt();

// Whether a password confirmed the start-up sign-in; tests and a new run start unconfirmed.
bool startUpSignInConfirmed();
void setStartUpSignInConfirmed(bool confirmed);

} // namespace tessarin
