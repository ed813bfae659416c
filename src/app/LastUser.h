// The last user name typed into the login window, kept between runs in the
// window-placement file Tessarin.ini of the program folder (section "TAboutBox").
#pragma once

#include <QString>

namespace tessarin
{

QString lastUserName();
void rememberUserName(const QString &name);

} // namespace tessarin
