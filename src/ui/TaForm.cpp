#include "ui/TaForm.h"

#include "ui/Translate.h"

namespace tessarin {

TaForm::TaForm(QWidget *parent) : QDialog(parent) {}

void TaForm::showEvent(QShowEvent *event)
{
    if (!isLanguageApplied(this))
        ApplyLanguage(this);
    QDialog::showEvent(event);
}

} // namespace tessarin
