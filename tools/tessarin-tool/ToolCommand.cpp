/*
 * Collects each constructed ToolCommand into one list that all() returns for dispatch, and writes
 * UTF-8 bytes to standard output or error without further conversion.
 */
#include "ToolCommand.h"

#include <cstdio>

namespace
{
// A function-local static is built on first use, so static ToolCommand objects in other files can
// register during static initialization in any order.
std::vector<const ToolCommand *> &registry()
{
    static std::vector<const ToolCommand *> r;
    return r;
}
} // namespace

ToolCommand::ToolCommand(const char *n, const char *u, Run r) : name(n), usage(u), run(std::move(r))
{
    registry().push_back(this);
}

const std::vector<const ToolCommand *> &ToolCommand::all()
{
    return registry();
}

void toolOut(const QString &text)
{
    toolOutUtf8(text.toUtf8());
}

void toolOutUtf8(const QByteArray &utf8)
{
    fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}

void toolErr(const QString &text)
{
    const QByteArray b = text.toUtf8();
    fwrite(b.constData(), 1, size_t(b.size()), stderr);
}
