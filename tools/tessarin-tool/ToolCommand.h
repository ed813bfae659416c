// Registry of tessarin-tool's subcommands. A subcommand file defines one static
// ToolCommand; main() dispatches on the first argument.
#pragma once

#include <QStringList>
#include <functional>
#include <vector>

struct ToolCommand {
    // run gets the arguments after the subcommand's name and returns the exit status.
    using Run = std::function<int(const QStringList &args)>;

    ToolCommand(const char *name, const char *usage, Run run);

    const char *name;
    const char *usage;
    Run run;

    static const std::vector<const ToolCommand *> &all();
};

// Writes UTF-8 text to standard output / standard error.
void toolOut(const QString &text);
void toolOutUtf8(const QByteArray &utf8); // text that is UTF-8 already
void toolErr(const QString &text);
