#include "UserArchive.h"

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
        if (arg == QLatin1String("--password") || arg == QLatin1String("--language")) {
            if (args.isEmpty()) return false;
            if (arg == QLatin1String("--password"))
                options->password = args.takeFirst();
            else
                options->language = args.takeFirst();
        } else if (arg.startsWith(QLatin1String("--"))) {
            return false;
        } else if (options->action.isEmpty()) {
            options->action = arg;
        } else {
            options->operands.append(arg);
        }
    }
    return (options->action == QLatin1String("import") || options->action == QLatin1String("export")) &&
           options->operands.size() == 2;
}

Status openUserArchive(Tdm &d, const UserArchiveOptions &options)
{
    const QFileInfo archive(options.operands.at(0));
    if (!archive.isFile()) return Status::error(archive.filePath() + QStringLiteral(": no such archive"));
    if (archive.suffix().toLower() != QLatin1String("gdb"))
        return Status::error(archive.filePath() + QStringLiteral(": a user's archive is named USER.gdb"));
    const QString user = archive.completeBaseName();
    Session &s = session();
    s.CurUserName = user;
    s.UserDataPath = archive.absolutePath() + u'/';
    s.LangName = options.language;
    OpenLangFile(options.language + QStringLiteral(".ini"));
    d.setProgramFolder(appPath());
    d.setLanguageMembers(s.isChinese());
    d.UserDB.DatabaseFile = s.UserDataPath + user;
    d.UserDB.password = options.password ? *options.password : Keys::userPrefix() + PinyinInitials(user);
    return {};
}

QString summaryLine(int added, int merged, int skipped, int simplified)
{
    return QStringLiteral("added %1, merged %2, skipped %3, simplified %4\n")
        .arg(added)
        .arg(merged)
        .arg(skipped)
        .arg(simplified);
}
