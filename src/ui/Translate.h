// Puts the texts of the active language file onto windows. A window's section is named
// after its objectName; its components are found by their objectNames:
//   "C"                         the window title
//   name.C                      text of a label, button, check box, action, menu, group box,
//                               or the tab of a tab page ("*|*" becomes a line break)
//   name.H                      tool tip
//   name.c                      text of the label whose buddy is the named widget
//   name.lines[i]               line i of a plain-text memo, for each existing line
//   name.items[i]               item i of a combo box, list widget or button group, and
//                               top-level item i (0 to 4) of a menu bar
//   name.field.c                title of the grid column that shows that field
// A missing or empty value leaves the design text. Components whose name begins with
// "out" are never translated. Other windows (dialogs, child frames) inside a window are
// not part of it: they have sections of their own.
#pragma once

#include <QList>

class QWidget;

namespace tessarin
{

// Applies each window's section to the window and its components.
void TranslateForms(const QList<QWidget *> &windows);

// Loads the language file if none is loaded yet (the "language" setting, with LangName as
// default, names it), gives the window the menu font and translates it. Marks the window
// as translated (see isLanguageApplied).
void ApplyLanguage(QWidget *window);
bool isLanguageApplied(const QWidget *window);

// Every window of the program that has a section name: top-level windows and the frames
// inside multiple-document areas, menus and nameless windows left out.
QList<QWidget *> openForms();

} // namespace tessarin
