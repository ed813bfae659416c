/*
 * Maps each control of the synchronisation page to a per-user key and kind of value, and reads and
 * writes those values. Reads start from TSyncPara's default text for the key: flags compare it to
 * "true", and numbers are parsed and clamped to the range. Secrets go to SecretStore under a name
 * built from the program path, the current user and the key. Once a secret is written, the
 * settings store keeps no non-empty copy of it.
 */
#include "options/SyncSettings.h"

#include "platform/ProgramFolder.h"
#include "platform/SecretStore.h"
#include "platform/Session.h"
#include "storage/Settings.h"
#include "sync/SyncPara.h"

#include <algorithm>

namespace tessarin
{

namespace
{

using enum SyncValueKind;

// The range of both numeric settings: a stored 45 reads as 30 and a stored 0 reads as 1.
constexpr int kLowest = 1, kHighest = 30;

SecretStore::SecretName secretName(const SyncSetting &setting)
{
    // Secrets are kept apart per program folder and per signed-in user, so two users of one
    // installation never share one.
    return {appPath(), session().CurUserName, QString::fromLatin1(setting.key)};
}

} // namespace

const QList<SyncSetting> &SyncSettings()
{
    static const QList<SyncSetting> settings{
        {"cbAddr", "sAddr", Flag},          {"cbTask", "sTask", Flag},
        {"cbIoBook", "sIoBook", Flag},      {"cbNote", "sNote", Flag},
        {"cbStock", "sStock", Flag},        {"cbMail", "sMail", Flag},
        {"cbByDir", "ByDir", Flag},         {"fDir", "ExpPath", Text},
        {"cbByMail", "ByMail", Flag},       {"fMailBox", "MailBox", Text},
        {"cbByFTP", "byFtp", Flag},         {"ftpHost", "FtpHost", Text},
        {"ftpUser", "FtpUser", Text},       {"ftpPass", "FtpPass", Secret},
        {"ftpDir", "FtpDir", Text},         {"cbByP2P", "ByP2p", Flag},
        {"fIPAddr", "P2pAddr", Text},       {"cbOpen", "oopen", Flag},
        {"cbClose", "oclose", Flag},        {"cbCycle", "oCycle", Flag},
        {"fCycleMin", "CycleMin", Number},  {"rbAll", "SyncAll", Flag},
        {"rbSyncDays", "SyncDays", Number}, {"cbEncodeDb", "EncodeDB", Flag},
        {"fPassword", "PassWord", Secret},
    };
    return settings;
}

QVariant ReadSyncSetting(const SyncSetting &setting)
{
    const QString key = QString::fromLatin1(setting.key);
    const QString defaultValue = TSyncPara::defaultText(QLatin1String(setting.key));
    switch (setting.kind) {
    case Flag:
        return GetUserBool(key, defaultValue == QLatin1String("true"));
    case Text:
        return GetUserStr(key, defaultValue);
    case Number: {
        bool ok = false;
        // Text that doesn't parse, such as "ten", falls back to the default's number, not to a
        // bound.
        const int number = GetUserStr(key, defaultValue).trimmed().toInt(&ok);
        return ok ? std::clamp(number, kLowest, kHighest) : defaultValue.toInt();
    }
    case Secret: {
        bool found = false;
        const QString secret = SecretStore::lookup(secretName(setting), &found);
        // When the secret service has nothing, the older clear-text copy in the settings is
        // returned.
        return found ? secret : GetUserStr(key, QString());
    }
    }
    return {};
}

Status WriteSyncSetting(const SyncSetting &setting, const QVariant &value)
{
    const QString key = QString::fromLatin1(setting.key);
    switch (setting.kind) {
    case Flag:
        SetUserBool(key, value.toBool());
        break;
    case Text:
        SetUserStr(key, value.toString());
        break;
    case Number:
        SetUserStr(key, QString::number(std::clamp(value.toInt(), kLowest, kHighest)));
        break;
    case Secret: {
        // A copy in the clear goes first, whether or not the secret can be kept elsewhere.
        if (!GetUserStr(key, QString()).isEmpty()) SetUserStr(key, QString());
        // A failed clear of the settings stops the write before the secret service is tried.
        if (Status s = lastSettingsStatus(); !s) return s;
        // Without a secret service the value is dropped and success is returned.
        if (!SyncSecretsKept()) return {};
        QString error;
        if (!SecretStore::store(secretName(setting), value.toString(), &error)) return Status::error(error);
        return {};
    }
    }
    // Flag, text and number writes report the settings store's last status.
    return lastSettingsStatus();
}

bool SyncSecretsKept()
{
    return SecretStore::available();
}

} // namespace tessarin
