/*
 * Builds the schedule's date and time editors, and maps an optional editor's lowest date, kNoDate,
 * to an invalid QDate and back.
 */
#include "scheduler/windows/DateEdits.h"

#include "platform/Session.h"
#include "ui/CnCalendar.h"

#include <QTimeEdit>

namespace tessarin
{

namespace
{

const QDate kNoDate(1900, 1, 1);

} // namespace

QDateEdit *newDateEdit(const char *name, QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    auto *calendar = new TCnCalendar(edit);
    calendar->setShowCnDate(session().isChinese());
    calendar->setMinimumSize(300, 220);
    calendar->setFirstDayOfWeek(Qt::Monday);
    edit->setCalendarWidget(calendar);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Plain editors start one day above kNoDate, so the no-date value cannot be picked in them.
    edit->setMinimumDate(kNoDate.addDays(1));
    return edit;
}

QTimeEdit *newTimeEdit(const char *name, QWidget *parent)
{
    auto *edit = new QTimeEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral(" HH:mm"));
    return edit;
}

QDateEdit *newOptionalDateEdit(const char *name, QWidget *parent)
{
    QDateEdit *edit = newDateEdit(name, parent);
    // Lowering the minimum to kNoDate lets the special value text show that date as a blank.
    edit->setMinimumDate(kNoDate);
    edit->setSpecialValueText(QStringLiteral(" "));
    return edit;
}

QDate optionalDate(const QDateEdit *edit)
{
    return edit->date() == edit->minimumDate() ? QDate() : edit->date();
}

void setOptionalDate(QDateEdit *edit, const QDate &date)
{
    // An invalid date, or one at or below the minimum, shows blank; 1899-12-31, for example, is
    // read back by optionalDate as an invalid date.
    edit->setDate(date.isValid() && date > edit->minimumDate() ? date : edit->minimumDate());
}

} // namespace tessarin
