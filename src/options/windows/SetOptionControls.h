// Small helpers the pages of the options window share.
#pragma once

#include <QString>
#include <QWidget>

namespace tessarin::options
{

// A new control of `parent` named `name`: tests and the language files find it by that name.
template <typename T> T *named(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

} // namespace tessarin::options
