// TUpdBySelFrm: a current and a new content side by side; the user keeps the current one
// or takes the new one. The caller fills both boxes, shows the dialog modally and reads
// UpdBySelKeep() afterwards: true (also when the dialog was closed any other way) keeps
// the current content. The dialog frees itself when closed.
#pragma once

#include "ui/TaForm.h"

class QPushButton;
class QTextEdit;

namespace tessarin
{

// The answer of the last TUpdBySelFrm.
bool &UpdBySelKeep();

class TUpdBySelFrm : public TaForm
{
    Q_OBJECT
public:
    explicit TUpdBySelFrm(QWidget *parent = nullptr);

    QTextEdit *OldMemo, *NewMemo;
    QPushButton *btnKeep, *btnUpdate;

public Q_SLOTS:
    void btnKeepClick();
    void btnUpdateClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace tessarin
