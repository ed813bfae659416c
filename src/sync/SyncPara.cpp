/*
 * Reads and writes TSyncPara through the per-user settings by walking two tables of key, member
 * pointer and default. Read, Save and defaultText loop over the same entries. FileName is handled
 * apart, because its default depends on the signed-in user's name.
 */
#include "sync/SyncPara.h"

#include "platform/Session.h"
#include "storage/Settings.h"

namespace tessarin
{

namespace
{

// One table of keys and members serves both directions, so a key cannot be read under one
// spelling and written under another.
struct BoolKey {
    const char *key;
    // Pointer to the TSyncPara member this key maps to, applied with ->* in Read and Save.
    bool TSyncPara::*member;
    bool defaultValue;
};
struct TextKey {
    const char *key;
    QString TSyncPara::*member;
    const char *defaultValue;
};

// Read falls back to these defaults for keys never written; defaultText reports them as "true" or
// "false".
constexpr BoolKey kBoolKeys[] = {
    {"EncodeDB", &TSyncPara::EncodeDB, false}, {"SyncAll", &TSyncPara::SyncAll, true},
    {"sAddr", &TSyncPara::sAddr, true},        {"sTask", &TSyncPara::sTask, true},
    {"sNote", &TSyncPara::sNote, false},       {"sIoBook", &TSyncPara::sIoBook, false},
    {"sStock", &TSyncPara::sStock, false},     {"sMail", &TSyncPara::sMail, false},
    {"oclose", &TSyncPara::oclose, false},     {"oopen", &TSyncPara::oopen, false},
    {"oCycle", &TSyncPara::oCycle, false},     {"ByDir", &TSyncPara::ByDir, false},
    {"byFtp", &TSyncPara::byFtp, false},       {"ByMail", &TSyncPara::ByMail, false},
    {"ByP2p", &TSyncPara::ByP2p, false},
};

// The numbers CycleMin and SyncDays are stored as text, with their defaults given as text too.
constexpr TextKey kTextKeys[] = {
    {"P2pAddr", &TSyncPara::P2pAddr, ""},     {"FtpHost", &TSyncPara::FtpHost, ""},
    {"FtpDir", &TSyncPara::FtpDir, ""},       {"FtpUser", &TSyncPara::FtpUser, "anonymous"},
    {"CycleMin", &TSyncPara::CycleMin, "15"}, {"SyncDays", &TSyncPara::SyncDays, "15"},
    {"ExpPath", &TSyncPara::ExpPath, ""},     {"MailBox", &TSyncPara::MailBox, ""},
};

} // namespace

QString TSyncPara::packageName(const QString &userName)
{
    // For example, user "demo" gives "demoSync.gdb".
    return userName + QStringLiteral("Sync.gdb");
}

void TSyncPara::Read()
{
    for (const BoolKey &k : kBoolKeys)
        this->*k.member = GetUserBool(QLatin1String(k.key), k.defaultValue);
    for (const TextKey &k : kTextKeys)
        this->*k.member = GetUserStr(QLatin1String(k.key), QLatin1String(k.defaultValue));
    // Read after the table loops; the default follows whoever is signed in at the time of the
    // call.
    FileName = GetUserStr(QStringLiteral("FileName"), packageName(session().CurUserName));
}

void TSyncPara::Save() const
{
    for (const BoolKey &k : kBoolKeys)
        SetUserBool(QLatin1String(k.key), this->*k.member);
    for (const TextKey &k : kTextKeys)
        SetUserStr(QLatin1String(k.key), this->*k.member);
    SetUserStr(QStringLiteral("FileName"), FileName);
}

// A linear search of both tables; FileName is in neither, so it yields "" like any unknown key.
QString TSyncPara::defaultText(const QString &key)
{
    for (const BoolKey &k : kBoolKeys)
        if (key == QLatin1String(k.key))
            return k.defaultValue ? QStringLiteral("true") : QStringLiteral("false");
    for (const TextKey &k : kTextKeys)
        if (key == QLatin1String(k.key)) return QLatin1String(k.defaultValue);
    return {};
}

int TSyncPara::syncDays() const
{
    bool ok = false;
    const int days = SyncDays.trimmed().toInt(&ok);
    // Trimming lets " 30 " read as 30; "abc" or "" gives 15, while a negative number such as "-3"
    // is returned as it is.
    return ok ? days : 15;
}

} // namespace tessarin
