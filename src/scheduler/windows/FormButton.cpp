/*
 * Creates the schedule windows' push buttons from an object name and a UTF-16 caption.
 */
#include "scheduler/windows/FormButton.h"

#include <QPushButton>

namespace tessarin
{

QPushButton *newButton(const char *name, const char16_t *text, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromUtf16(text), parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace tessarin
