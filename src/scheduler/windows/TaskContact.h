// TTaskContactFrm, the contact picker of the task editor: the names of the address book in
// a check list, ticked when the item's contacts text already holds them. OK appends the
// ticked names that the text does not hold yet; it never removes one.
#pragma once

#include "ui/TaForm.h"

class QListWidget;
class QPushButton;

namespace tessarin
{

class TTaskContactFrm : public TaForm
{
    Q_OBJECT
public:
    explicit TTaskContactFrm(QWidget *parent = nullptr);

    QListWidget *ContactList, *AddrGrp;
    QPushButton *btnOk, *btnCancel, *btnSetAll, *btnUnSetAll, *btnReverse, *btnHelp;

    // The contacts text being built; kept between openings.
    static QString &workingText();

public Q_SLOTS:
    void AddrGrpClick();
    void btnOkClick();

private:
    void listNames(const QString &statement);
};

} // namespace tessarin
