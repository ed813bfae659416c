// What the vcard and ical subcommands share: reading their command line and opening a
// user's archive the way the program opens it after sign-in.
#pragma once

#include "storage/Status.h"

#include <QStringList>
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

// "added N, merged N, skipped N, simplified N".
QString summaryLine(int added, int merged, int skipped, int simplified);
