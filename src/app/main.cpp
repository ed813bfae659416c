// The program: the start-up sequence with the windows of the program, and its message loop.
#include "app/MAIN.h"
#include "addressbook/windows/AddressBookWindows.h"
#include "app/StartUp.h"
#include "app/UserCommands.h"
#include "ui/TipOfDay.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tessarin::RegisterAddressBookWindows();
    tessarin::StartUp startUp(app.arguments().mid(1));
    tessarin::installSignInHooks(startUp.hooks);
    tessarin::installMainWindowHooks(startUp.hooks);
    startUp.hooks.showTipOfDay = [] { tessarin::ShowTipOfDay(); };
    return startUp.run();
}
