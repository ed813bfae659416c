// Message boxes and the open-file dialog every window uses. Boxes are application-modal
// and captioned with the language's "SoftName" unless a caption is given. Tests answer
// them through the hooks instead of a person.
#pragma once

#include "storage/Status.h"

#include <QString>
#include <functional>

class QFileDialog;
class QMessageBox;

namespace tessarin
{

// Information box with an OK button.
void ShowMsg(const QString &text, const QString &caption = {});

// Information box for a failed operation the user asked for: the language text of `key`
// ("ArchiveUnreadable", "SaveFailed") over the status's own message.
void ShowFailure(const QString &key, const Status &status);

// Question box with OK and Cancel, the text set off by a line break before and after;
// true when OK was pressed.
bool AskOkCancel(const QString &text);

// File dialog titled `title` whose filter is `description` with "*." + extension, starting
// with `initialName`; a name that does not exist yet may be typed (exports use it too).
// Returns the chosen path, or "" when cancelled. The working folder is set back to the
// program folder afterwards.
QString AskOpenFile(const QString &initialName, const QString &title, const QString &description,
                    const QString &extension);

// Shows a prepared file or folder dialog modally (or hands it to the file dialog hook); the
// chosen path, or "" when cancelled.
QString RunFileDialog(QFileDialog &dialog);

// When set, called with the prepared box instead of showing it; returns the button the
// user would have pressed (a QMessageBox::StandardButton).
using MessageBoxHook = std::function<int(QMessageBox &box)>;
void setMessageBoxHook(MessageBoxHook hook);

// When set, called with the prepared dialog instead of showing it; returns the chosen
// path, or "" for a cancel.
using FileDialogHook = std::function<QString(QFileDialog &dialog)>;
void setFileDialogHook(FileDialogHook hook);

} // namespace tessarin
