// Keyboard and focus behaviour the user windows share: handlers for a control gaining and
// losing the focus, for Enter in a control, password boxes showing "*", and the folder
// browser of the data-folder boxes.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

namespace tessarin
{

// Calls onEnter when the focus moves into `control` from another control of its window,
// and onExit when it moves from `control` to another control of its window. Focus that
// leaves for another window (a message box, a popup) or comes back from one calls neither.
// Either function may be empty.
void onFocusMoves(QWidget *control, std::function<void()> onEnter, std::function<void()> onExit);

// Calls `handler` when Enter or Return is pressed in `control` (for an editable combo box,
// in its line edit), instead of the dialog's default button.
void onEnterKey(QWidget *control, std::function<void()> handler);

// Enter in each of `controls` moves the focus on to the next control.
void enterMovesFocus(const QList<QWidget *> &controls);

// Makes `box` a password box that shows "*" for each character.
void showAsterisks(QLineEdit *box);

// A folder browser opened at `folder`, captioned `caption` and with `prompt` over its folder
// list (both optional); the chosen folder, or "" when cancelled. The working folder is set
// back to the program folder afterwards.
QString BrowseForFolder(QWidget *parent, const QString &folder, const QString &caption = {},
                        const QString &prompt = {});

} // namespace tessarin
