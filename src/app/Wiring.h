// The one place where the program connects its modules. Libraries never reach upwards: a
// module above storage installs its record rules, hooks and commands into the lower layers
// through the calls made here, and a new module adds its install call here and nowhere else.
#pragma once

namespace tessarin
{

class Tdm;
struct StartUpHooks;

// Installs every module's rules and services on a new data module: the settings store, the
// record rules of the address book, accounts and mail tables, the field-definitions hook of
// a language switch, the registered commands and the reminder pass. Called once, right after
// it is created.
void wireDataModule(Tdm &dm);
// Removes what the process keeps pointing at the data module, before it goes.
void unwireDataModule();

// Registers the modules' tool windows with the form registry and points the start-up's call
// points at the windows: main window, login and new-user windows, tip of the day.
void wireStartUpWindows(StartUpHooks &hooks);

} // namespace tessarin
