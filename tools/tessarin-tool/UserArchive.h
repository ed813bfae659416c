// What the vcard and ical subcommands share: reading their command line and opening a
// user's archive the way the program opens it after sign-in.
#pragma once

#include "storage/Status.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace tessarin
{
class Tdm;
}

struct UserArchiveOptions {
    QString action;       // import or export
    QStringList operands; // ARCHIVE FILE
    std::optional<QString> password;
    QString language = QStringLiteral("中文(中国)");
};

// Splits --password P and --language NAME from the operands; false on a malformed line.
bool parseUserArchiveArgs(QStringList args, UserArchiveOptions *options);

// Points `d` at the archive ARCHIVE (the user's name is its file name without ".gdb", its
// folder the user's data folder), with the password given or else the one the program
// derives from that name, and makes NAME the language of the stored words.
tessarin::Status openUserArchive(tessarin::Tdm &d, const UserArchiveOptions &options);

struct TransferCounts {
    int added = 0;
    int merged = 0;
    int skipped = 0;
    int simplified = 0;
};

// An import and export subcommand on one table of a user's archive.
struct ArchiveTransfer {
    const char *command; // "vcard"
    const char *help;
    const char *items; // what the export counts ("cards")
    std::function<tessarin::Status(tessarin::Tdm &)> open;
    std::function<tessarin::Status(tessarin::Tdm &, const QString &file, int *count)> exportFile;
    // Imports into the table in memory; the table is saved only when this succeeds.
    std::function<tessarin::Status(tessarin::Tdm &, const QString &file, TransferCounts *)> importFile;
    std::function<tessarin::Status(tessarin::Tdm &)> save;
};

// Runs the subcommand: --help, reading the command line, opening the archive and the
// table, the export or the import with "added N, merged N, skipped N, simplified N".
// Returns the exit status (2 for a malformed command line, 1 for a failure).
int runArchiveTransfer(const QStringList &args, const ArchiveTransfer &transfer);
