// Date and time editors of the schedule's dialogs: Qt's editors, dates with a calendar
// pop-up that shows lunar days (in Chinese), and a date that may be left empty.
#pragma once

#include <QDateEdit>

class QTimeEdit;

namespace tessarin
{

// A date editor with the month calendar as its pop-up.
QDateEdit *newDateEdit(const char *name, QWidget *parent);
// A time editor showing " HH:mm".
QTimeEdit *newTimeEdit(const char *name, QWidget *parent);

// A date editor whose lowest date stands for "no date" and shows blank, for fields that
// may stay empty (an end date).
QDateEdit *newOptionalDateEdit(const char *name, QWidget *parent);
// The editor's date, or an invalid date when it shows "no date".
QDate optionalDate(const QDateEdit *edit);
void setOptionalDate(QDateEdit *edit, const QDate &date);

} // namespace tessarin
