// TBackDataForm: the manual backup of the signed-in user's archives into a folder the user
// names (sync/BackupCopy.h does the copying). The folder box remembers the last folder per
// user (machine-wide setting "BackPath" + user name); the progress shows in the main
// window's status bar and in the dialog.
#pragma once

#include "ui/TaForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace tessarin
{

class TBackDataForm : public TaForm
{
    Q_OBJECT
public:
    explicit TBackDataForm(QWidget *parent = nullptr);

    QLabel *Label1, *Label2;
    QLineEdit *DataPath;
    QToolButton *outBrowse;
    QCheckBox *cbBackMail;
    QPushButton *btnStart, *btnClose;
    QProgressBar *Animate1;

public Q_SLOTS:
    void DataPathChange();
    void outBrowseClick();
    void btnStartClick();
};

// mnBackDB: the backup dialog, modal.
void RunBackDataForm();

} // namespace tessarin
