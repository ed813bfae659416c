// TDavLogFrm: shows the log of what the syncs with the DAV server did, newest at the end.
#pragma once

#include "ui/TaForm.h"

class QPlainTextEdit;
class QPushButton;

namespace tessarin
{

class TDavLogFrm : public TaForm
{
    Q_OBJECT
public:
    explicit TDavLogFrm(QWidget *parent = nullptr);

    // Reads the log into the window; after ApplyLanguage.
    void showLog();

    QPlainTextEdit *LogMemo;
    QPushButton *btnClose;
};

} // namespace tessarin
