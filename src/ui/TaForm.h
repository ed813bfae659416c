// TaForm: the base of every dialog window. It takes the texts of the active language when
// it is first shown, unless ApplyLanguage already ran on it (dialogs that set texts of
// their own after translating call ApplyLanguage themselves before doing so). Without a
// parent it belongs to the main window, once that exists.
#pragma once

#include <QDialog>

namespace tessarin
{

class TaForm : public QDialog
{
    Q_OBJECT
public:
    explicit TaForm(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace tessarin
