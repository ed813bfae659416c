// The push buttons of the schedule's windows.
#pragma once

class QPushButton;
class QWidget;

namespace tessarin
{

// A button named `name` (its object name, by which tests find it). Never a dialog's default
// button: Enter in the boxes moves on instead of pressing it.
QPushButton *newButton(const char *name, const char16_t *text, QWidget *parent);

} // namespace tessarin
