#include "ui/Messages.h"

#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace tessarin
{

namespace
{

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

int runBox(QMessageBox::Icon icon, const QString &caption, const QString &text,
           QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption.isEmpty() ? GetLangStr(QStringLiteral("SoftName")) : caption, text,
                    buttons);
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
    QFileDialog dialog(nullptr, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(description + QStringLiteral(" (*.") + extension + u')');
    dialog.selectFile(initialName);
    dialog.setWindowModality(Qt::ApplicationModal);
    QString chosen;
    if (fileDialogHook())
        chosen = fileDialogHook()(dialog);
    else if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        chosen = dialog.selectedFiles().constFirst();
    QDir::setCurrent(appPath());
    return chosen;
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
