// The program: the start-up sequence with the windows of the program, and its message loop.
#include "app/StartUp.h"
#include "app/Wiring.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tessarin::StartUp startUp(app.arguments().mid(1));
    tessarin::wireStartUpWindows(startUp.hooks);
    return startUp.run();
}
