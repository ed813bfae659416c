// tessarin-tool: the program's command line for data. See --help.
#include "ToolCommand.h"

#include "platform/ProgramFolder.h"

#include <QCoreApplication>

static void usage()
{
    toolErr(QStringLiteral("usage: tessarin-tool [--home DIR] COMMAND [ARGS...]\n\n"
                           "The program folder is found as the program finds it ($TESSARIN_HOME, the\n"
                           "executable's folder, ~/.local/share/tessarin) unless --home names it.\n\n"
                           "commands:\n"));
    // Usage lines appear in registration order, one per registered command.
    for (const ToolCommand *c : ToolCommand::all())
        toolErr(QStringLiteral("  %1\n").arg(QString::fromUtf8(c->usage)));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // --home DIR names the program folder, before the command or among its arguments.
    for (qsizetype i = args.indexOf(QLatin1String("--home")); i >= 0;
         i = args.indexOf(QLatin1String("--home"))) {
        if (i + 1 >= args.size()) {
            toolErr(QStringLiteral("tessarin-tool: --home needs a folder\n"));
            return 2;
        }
        tessarin::setAppPath(args.at(i + 1));
        // Removing the option and its value, then searching again, lets --home appear anywhere;
        // when it is repeated, the last folder wins.
        args.remove(i, 2);
    }
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        usage();
        // A bare invocation is an error (2), while an explicit --help or -h succeeds (0).
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const ToolCommand *c : ToolCommand::all()) {
        // The first registered command with a matching name runs and gets the arguments after its
        // name, with every --home already stripped.
        if (name == QLatin1String(c->name)) return c->run(args);
    }
    toolErr(QStringLiteral("tessarin-tool: unknown command '%1'\n").arg(name));
    usage();
    return 2;
}
