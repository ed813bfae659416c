// TDavPassFrm: asks for the password of the DAV account when a sync needs one, naming the
// account and, after a refusal, the server's reason.
#pragma once

#include "ui/TaForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessarin
{

struct DavAccount;

class TDavPassFrm : public TaForm
{
    Q_OBJECT
public:
    TDavPassFrm(const DavAccount &account, const QString &reason, QWidget *parent = nullptr);

    // Puts the account and the reason into their labels; after ApplyLanguage, which would
    // otherwise replace them.
    void showAccount();
    QString password() const;

    QLabel *lbAccount, *lbReason;
    QLineEdit *edtPassword;
    QPushButton *btnOK, *btnCancel;

private:
    QString m_account, m_reason;
};

} // namespace tessarin
