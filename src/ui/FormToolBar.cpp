#include "ui/FormToolBar.h"

#include <QPointer>
#include <QToolBar>
#include <QVariant>

namespace tessarin
{

namespace
{

const char *const kBarProperty = "tessarinFormToolBar";

} // namespace

void SetFormToolBar(QWidget *form, QToolBar *bar)
{
    form->setProperty(kBarProperty, QVariant::fromValue(QPointer<QToolBar>(bar)));
    // Docked, the bar belongs to the main window: it must still go with its window.
    QObject::connect(form, &QObject::destroyed, bar, &QObject::deleteLater);
}

QToolBar *FormToolBar(const QWidget *form)
{
    return form ? form->property(kBarProperty).value<QPointer<QToolBar>>().data() : nullptr;
}

} // namespace tessarin
