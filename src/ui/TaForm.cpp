#include "ui/TaForm.h"

#include "ui/MainServices.h"
#include "ui/Translate.h"

namespace tessarin
{

// Dialogs belong to the main window once it exists, so they stay in front of it.
TaForm::TaForm(QWidget *parent) : QDialog(parent ? parent : MainWindow()) {}

void TaForm::showEvent(QShowEvent *event)
{
    if (!isLanguageApplied(this)) ApplyLanguage(this);
    QDialog::showEvent(event);
}

} // namespace tessarin
