// TPassWordFrm: changes the signed-in user's password after the old one is given. Three
// wrong old passwords close the window with nothing changed; an empty new password removes
// the password.
#pragma once

#include "ui/TaForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessarin
{

class TPassWordFrm : public TaForm
{
    Q_OBJECT
public:
    explicit TPassWordFrm(QWidget *parent = nullptr);

    int failures() const { return m_failures; }

    QLabel *Label1, *Label2, *Label3;
    QLineEdit *OldPassWord, *NewPass1, *NewPass2;
    QPushButton *btnOK, *btnCancel;

public Q_SLOTS:
    void btnOKClick();

private:
    int m_failures = 0;
};

} // namespace tessarin
