#include "ui/TaForm.h"

#include "ui/Log.h"
#include "ui/MainServices.h"
#include "ui/Translate.h"

#include <QFontMetrics>

namespace tessarin
{

namespace
{

constexpr int kTitleBarExtras = 120;

} // namespace

// Dialogs belong to the main window once it exists, so they stay in front of it.
TaForm::TaForm(QWidget *parent) : QDialog(parent ? parent : MainWindow()) {}

void TaForm::showEvent(QShowEvent *event)
{
    if (!isLanguageApplied(this)) ApplyLanguage(this);
    // Which window a program without a screen (a test, a session's journal) has shown.
    qCInfo(logWindows) << "shown" << objectName() << windowTitle();
    // A small dialog is at least as wide as its title, which the frame would cut otherwise:
    // room for the title in a bold face, the window icon and the frame's buttons.
    QFont titleFont = font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarExtras;
    if (!windowTitle().isEmpty() && width() < titleWidth) resize(titleWidth, height());
    QDialog::showEvent(event);
}

} // namespace tessarin
