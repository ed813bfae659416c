// A new control with its objectName set: the language files and the tests find controls
// by that name.
#pragma once

#include <QLatin1String>
#include <QWidget>

namespace tessarin
{

template <typename T> T *namedControl(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

} // namespace tessarin
