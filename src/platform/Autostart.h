// "Start with the desktop session": an XDG autostart entry for the program in the user's
// autostart folder ($XDG_CONFIG_HOME/autostart, ~/.config/autostart). The entry starts the
// running executable with an argument, which brings the program up hidden in the
// notification area with the last user signed in; a program folder given by $TESSARIN_HOME
// goes with it. Whether the option is on is whether the entry exists.
#pragma once

#include <QString>

namespace tessarin::Autostart
{

// The entry's file: <autostart folder>/org.tessarin.Tessarin.desktop.
QString entryFile();

bool enabled();

// Writes (through a temporary file) or removes the entry. False, with `error` set to the
// system's reason, when that failed; the entry is then as it was.
bool setEnabled(bool on, QString *error = nullptr);

// The entry's text for `program` (an absolute path) and a program folder ("" for none).
QString entryText(const QString &program, const QString &home);

// One argument of an Exec line, quoted as the desktop entry format asks where needed.
QString quoteExecArgument(const QString &argument);

} // namespace tessarin::Autostart
