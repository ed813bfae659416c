// tessarin-tool: the program's command line for data. See --help.
#include "ToolCommand.h"

#include <QCoreApplication>

static void usage()
{
    toolErr(QStringLiteral("usage: tessarin-tool COMMAND [ARGS...]\n\ncommands:\n"));
    for (const ToolCommand *c : ToolCommand::all())
        toolErr(QStringLiteral("  %1\n").arg(QString::fromUtf8(c->usage)));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        usage();
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const ToolCommand *c : ToolCommand::all()) {
        if (name == QLatin1String(c->name)) return c->run(args);
    }
    toolErr(QStringLiteral("tessarin-tool: unknown command '%1'\n").arg(name));
    usage();
    return 2;
}
