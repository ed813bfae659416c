// TNoteSeekFrm: finds notes by words of their titles and a date range, over every group;
// the notes found become the notebook's list (found() tells the notebook). The title box
// offers the titles searched before, kept in Tessarin.ini.
#pragma once

#include "ui/TaForm.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

namespace tessarin
{

class TNoteSeekFrm : public TaForm
{
    Q_OBJECT
public:
    // `groups`: the captions of the notebook's group list.
    explicit TNoteSeekFrm(const QStringList &groups, QWidget *parent = nullptr);

    QComboBox *notetitle, *group;
    QDateEdit *BegDate, *EndDate;
    QCheckBox *chkBegDate, *chkEndDate;
    QPushButton *btnSeek, *btnReset, *btnHelp, *btnClose;

public Q_SLOTS:
    void btnSeekClick();
    void btnResetClick();
    void btnHelpClick();

Q_SIGNALS:
    // Notes were found and are now the NoteBook filter.
    void found(int count);

private:
    void enableSeek();
    void saveHistory();
};

} // namespace tessarin
