/*
 * Reads a vcard- or ical-style command line into options, points a Tdm at a user's .gdb archive by
 * filling the shared session as sign-in does, and drives an ArchiveTransfer's callbacks.
 * runArchiveTransfer goes in a fixed order: parse, openUserArchive, t.open, then either exportFile
 * alone or importFile followed by save. The first failing Status ends the run with exit status 1
 * and the command name in the message.
 */
#include "UserArchive.h"

#include "ToolCommand.h"

#include "platform/LangFile.h"
#include "platform/Pinyin.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/Keys.h"
#include "storage/datamod.h"

#include <QFileInfo>

using namespace tessarin;

bool parseUserArchiveArgs(QStringList args, UserArchiveOptions *options)
{
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        // Both options take the next argument as their value, so a trailing option with nothing
        // after it makes the line malformed.
        if (arg == QLatin1String("--password") || arg == QLatin1String("--language")) {
            if (args.isEmpty()) return false;
            if (arg == QLatin1String("--password"))
                options->password = args.takeFirst();
            else
                options->language = args.takeFirst();
        } else if (arg.startsWith(QLatin1String("--"))) {
            // Any other double-dash word is rejected, including --help, which runArchiveTransfer
            // handles before parsing.
            return false;
        } else if (options->action.isEmpty()) {
            // The first bare word is the action and later ones are operands: "import a.gdb x.vcf"
            // gives action import and operands a.gdb, x.vcf.
            options->action = arg;
        } else {
            options->operands.append(arg);
        }
    }
    // Exactly two operands are required, so a missing or extra file also makes the line malformed.
    return (options->action == QLatin1String("import") || options->action == QLatin1String("export")) &&
           options->operands.size() == 2;
}

Status openUserArchive(Tdm &d, const UserArchiveOptions &options)
{
    const QFileInfo archive(options.operands.at(0));
    if (!archive.isFile()) return Status::error(archive.filePath() + QStringLiteral(": no such archive"));
    if (archive.suffix().toLower() != QLatin1String("gdb"))
        return Status::error(archive.filePath() + QStringLiteral(": a user's archive is named USER.gdb"));
    // completeBaseName keeps inner dots, so /data/Li.Ming.gdb gives user Li.Ming and data folder
    // /data/.
    const QString user = archive.completeBaseName();
    Session &s = session();
    s.CurUserName = user;
    // The trailing slash matters because DatabaseFile below is this folder with the user name
    // appended directly.
    s.UserDataPath = archive.absolutePath() + u'/';
    s.LangName = options.language;
    OpenLangFile(options.language + QStringLiteral(".ini"));
    d.setProgramFolder(appPath());
    d.setLanguageMembers(s.isChinese());
    d.UserDB.DatabaseFile = s.UserDataPath + user;
    // Without --password, the password is Keys::userPrefix() followed by the pinyin initials of
    // the user name; a given empty password is used as it is.
    d.UserDB.password = options.password ? *options.password : Keys::userPrefix() + PinyinInitials(user);
    return {};
}

int runArchiveTransfer(const QStringList &args, const ArchiveTransfer &t)
{
    // Help is looked for anywhere in the raw arguments and goes to standard output with status 0,
    // while a malformed line prints the same text to standard error with status 2.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        toolOut(QString::fromUtf8(t.help));
        return 0;
    }
    UserArchiveOptions options;
    if (!parseUserArchiveArgs(args, &options)) {
        toolErr(QString::fromUtf8(t.help));
        return 2;
    }
    const auto fail = [&t](const Status &s) {
        toolErr(QStringLiteral("tessarin-tool %1: %2\n").arg(QLatin1String(t.command), s.message()));
        return 1;
    };
    Tdm d;
    if (Status s = openUserArchive(d, options); !s) return fail(s);
    if (Status s = t.open(d); !s) return fail(s);
    // Operand 0 is the archive and operand 1 the vcard or ical file.
    const QString file = options.operands.at(1);
    if (options.action == QLatin1String("export")) {
        int count = 0;
        if (Status s = t.exportFile(d, file, &count); !s) return fail(s);
        toolOut(QStringLiteral("exported %1 %2\n").arg(count).arg(QLatin1String(t.items)));
        return 0;
    }
    TransferCounts counts;
    if (Status s = t.importFile(d, file, &counts); !s) return fail(s);
    // Save runs only after a successful import, so a failed import leaves the archive on disk
    // untouched; export never saves.
    if (Status s = t.save(d); !s) return fail(s);
    toolOut(QStringLiteral("added %1, merged %2, skipped %3, simplified %4\n")
                .arg(counts.added)
                .arg(counts.merged)
                .arg(counts.skipped)
                .arg(counts.simplified));
    return 0;
}
