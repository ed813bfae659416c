// TNewUserFrm: registers a new user with a password and a data folder, starts the user's
// archive (the password, the address-card field definitions and the income and expense
// items of the current language) and signs the new user in.
#pragma once

#include "storage/Status.h"
#include "ui/TaForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessarin
{

// Registers `name` with data folder `folder` (appPath() + "dat/" when empty) in Users,
// writes the user's archive and signs the user in (CurUserName, UserDB, the mail tables).
// On error nothing of the new user stays registered, an archive the call made is removed,
// and the user signed in before is signed in again. A name UserNameUsable refuses is an error
// ("BadUserName") and changes nothing.
Status CreateUser(const QString &name, const QString &password, const QString &folder);

class TNewUserFrm : public TaForm
{
    Q_OBJECT
public:
    explicit TNewUserFrm(QWidget *parent = nullptr);

    // The name of the user created here; "" when the window closed without one.
    QString createdUser() const { return m_created; }

    QLabel *Label1, *Label2, *Label3, *Label4;
    QLineEdit *InputUserName, *Password, *CheckWord, *DatabasePath;
    QPushButton *Button4, *btnCreate, *btnClose;

public Q_SLOTS:
    void InputUserNameExit();
    void DatabasePathExit();
    void Button4Click();
    void btnCloseClick();
    void btnCreateClick();

private:
    QString m_created;
};

// The new-user window, shown modally with the language applied; the created user's name,
// or "" when none was created.
QString RunNewUserWindow();

} // namespace tessarin
