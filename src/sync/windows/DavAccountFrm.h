// TDavAccountFrm: the signed-in user's CalDAV/CardDAV account. The server's address, the
// account name and the password; "find" asks the server for its calendars and address
// books and offers them in two choices (the calendar paired with the schedule, the address
// book paired with the cards, each may be none); the minutes between automatic syncs. A
// plain http:// address of another computer is refused. OK saves the account (settings)
// and the password (the desktop's secret service, else memory for this run).
#pragma once

#include "sync/DavAccount.h"
#include "ui/TaForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tessarin
{

struct DavCollection;

class TDavAccountFrm : public TaForm
{
    Q_OBJECT
public:
    explicit TDavAccountFrm(QWidget *parent = nullptr);

    // Fills the controls from the saved account; after ApplyLanguage, whose texts they replace.
    void showAccount();

    QLineEdit *edtServer, *edtUser, *edtPassword;
    QPushButton *btnFind, *btnOK, *btnCancel;
    QComboBox *cbCalendar, *cbAddrBook;
    QSpinBox *spnInterval;
    QLabel *lbStatus;

public Q_SLOTS:
    void btnFindClick();
    void btnOKClick();

private:
    // The account as the controls describe it; the address gets "https://" when it has no scheme.
    DavAccount edited() const;
    void fillChoice(QComboBox *box, const QList<DavCollection> &found, const QUrl &chosen);

    DavAccount m_saved;
};

} // namespace tessarin
