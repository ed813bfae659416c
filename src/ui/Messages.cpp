#include "ui/Messages.h"

#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>

namespace tessarin
{

namespace
{

constexpr int kTitleBarExtras = 120; // the frame's icon and buttons beside a caption

MessageBoxHook &messageBoxHook()
{
    static MessageBoxHook hook;
    return hook;
}

FileDialogHook &fileDialogHook()
{
    static FileDialogHook hook;
    return hook;
}

// The window a box belongs to: the modal dialog in front, else the active window. A box
// without one could open behind a window that stays on top and look like a frozen program.
QWidget *boxOwner()
{
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    return owner;
}

// A short message makes a narrow box whose frame would cut the caption: the box is kept as
// wide as the caption in a bold face, with room for the frame's icon and buttons.
void keepTitleWhole(QMessageBox &box)
{
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, grid->columnCount());
}

int runBox(QMessageBox::Icon icon, const QString &caption, const QString &text,
           QMessageBox::StandardButtons buttons)
{
    QWidget *owner = boxOwner();
    QMessageBox box(icon, caption.isEmpty() ? GetLangStr(QStringLiteral("SoftName")) : caption, text, buttons,
                    owner);
    if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    keepTitleWhole(box);
    box.setWindowModality(Qt::ApplicationModal);
    if (messageBoxHook()) return messageBoxHook()(box);
    return box.exec();
}

} // namespace

void ShowMsg(const QString &text, const QString &caption)
{
    runBox(QMessageBox::Information, caption, text, QMessageBox::Ok);
}

void ShowFailure(const QString &key, const Status &status)
{
    ShowMsg(GetLangStr(key) + u'\n' + status.message());
}

bool AskOkCancel(const QString &text)
{
    const QString framed = u'\n' + text + QStringLiteral("\n ");
    return runBox(QMessageBox::Question, {}, framed, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

QString AskOpenFile(const QString &initialName, const QString &title, const QString &description,
                    const QString &extension)
{
    QFileDialog dialog(boxOwner(), title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(description + QStringLiteral(" (*.") + extension + u')');
    dialog.selectFile(initialName);
    const QString chosen = RunFileDialog(dialog);
    QDir::setCurrent(appPath());
    return chosen;
}

QString RunFileDialog(QFileDialog &dialog)
{
    dialog.setWindowModality(Qt::ApplicationModal);
    if (fileDialogHook()) return fileDialogHook()(dialog);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().constFirst();
    return {};
}

void setMessageBoxHook(MessageBoxHook hook)
{
    messageBoxHook() = std::move(hook);
}

void setFileDialogHook(FileDialogHook hook)
{
    fileDialogHook() = std::move(hook);
}

} // namespace tessarin
