// TMainForm's "start with the desktop session" option: the tick shows whether the desktop's
// autostart entry exists, and changing it writes or removes the entry.
#include "app/MAIN.h"

#include "platform/Autostart.h"
#include "platform/LangFile.h"
#include "ui/Messages.h"

#include <QAction>

namespace tessarin
{

void TMainForm::mnAutoStartClick()
{
    QAction *option = action(QStringLiteral("mnAutoStart"));
    QString error;
    if (!Autostart::setEnabled(option->isChecked(), &error))
        ShowMsg(GetLangStr(QStringLiteral("AutostartFailed")) + error);
    option->setChecked(Autostart::enabled());
}

} // namespace tessarin
