// Process-wide values of the running program: who is signed in, where their data lives,
// the active interface language and the state of the notification area. One instance for
// the process (session()); tests reset it with session() = Session().
#pragma once

#include <QString>

namespace tessarin
{

struct Session {
    QString UserDataPath; // the signed-in user's data folder, with a trailing "/"
    QString CurUserName;  // the signed-in user's name ("" before sign-in)
    QString LangName;     // the active language file's name without ".ini" ("中文(中国)")
    bool HiddenInTray = false;
    QString TrayTipText;
    QString RelateFilter; // address-book record filter: relation ("" for all)
    QString GroupFilter;  // address-book record filter: group ("" for all)

    // The active language is Chinese when its name contains "中文".
    bool isChinese() const { return LangName.contains(QStringLiteral("中文")); }
    // The traditional-character language ("中文(繁體)").
    bool isTraditional() const { return LangName.contains(QStringLiteral("繁")); }
};

Session &session();

} // namespace tessarin
