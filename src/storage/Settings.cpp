#include "storage/Settings.h"

#include "platform/ArchiveLock.h"
#include "platform/Gbk.h"
#include "platform/Pinyin.h"
#include "platform/Session.h"
#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"

#include <QCryptographicHash>

namespace tessarin
{

namespace
{

TGnTbl *g_sysdef = nullptr;
TQuery *g_sysQry = nullptr;
Status g_lastStatus;

constexpr int KeyFieldBytes = 60; // the size of sysdef.FldName

// A key longer than FldName would be cut on insert and never found again. Such a key is
// stored as its first bytes, "~" and eight hex digits of a digest of the whole key, which
// fits and keeps different long keys apart.
QString fittedKey(const QString &key)
{
    const QByteArray gbk = toGbk(key);
    if (gbk.size() <= KeyFieldBytes) return key;
    const QByteArray digest = QCryptographicHash::hash(gbk, QCryptographicHash::Md5).toHex().left(8);
    return fromGbk(cutGbkBytes(gbk, KeyFieldBytes - 9)) + u'~' + QString::fromLatin1(digest);
}

QString userKey(const QString &key)
{
    return fittedKey(key.toLower() + PinyinInitials(session().CurUserName));
}

QString machineKey(const QString &key)
{
    return fittedKey(key.toLower());
}

QString sqlBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Runs one settings call under the archive lock: opens sysdef when needed, looks the
// stored key up in SysQry and hands the outcome to `body`, which reads the found row or
// writes. The status of the call is kept for lastSettingsStatus().
template <typename Body> void withSetting(const QString &storedKey, Body &&body)
{
    const ArchiveLocker lock;
    g_lastStatus = [&]() -> Status {
        if (!lock.ok()) return Status::error(ArchiveLock::error());
        if (!g_sysdef || !g_sysQry)
            return Status::error(QStringLiteral("the settings store is not installed"));
        if (!g_sysdef->Active()) {
            if (Status st = g_sysdef->OpenTable(); !st) return st;
        }
        const QString look =
            QStringLiteral("select * from sysdef where fldname = ") + MemoryDatabase::quote(storedKey);
        if (Status st = OpenSql(*g_sysQry, look); !st) return st;
        g_sysQry->First();
        const Status st = body(!g_sysQry->IsEmpty());
        // The table stands in for a member that could not be read: its values are this
        // session's only, and the store refuses to save over the member.
        if (st && g_sysdef->loadFailed())
            return Status::error(
                QStringLiteral("the settings could not be read from the configuration archive"));
        return st;
    }();
}

// The named column of the row found, or the default when there is none. An empty
// column reads as the empty value of its type, not as the default.
template <typename T, typename Read>
T readSetting(const QString &storedKey, const char *column, const T &defaultValue, Read &&read)
{
    T result = defaultValue;
    withSetting(storedKey, [&](bool found) -> Status {
        if (found) {
            const TField f = g_sysQry->FieldByName(QLatin1String(column));
            result = f.IsNull() ? T() : read(f);
        }
        return {};
    });
    return result;
}

// Inserts or updates one column of the stored key's row and saves sysdef. A failed save
// keeps the value in memory; the next successful save writes it.
void writeSetting(const QString &storedKey, const QString &column, const QString &insertValue,
                  const QString &updateValue)
{
    withSetting(storedKey, [&](bool found) -> Status {
        const QString key = MemoryDatabase::quote(storedKey);
        const QString statement =
            found
                ? QStringLiteral("update sysdef set %1 = %2 where fldname = %3").arg(column, updateValue, key)
                : QStringLiteral("insert into sysdef(fldname, %1) values(%2,%3)")
                      .arg(column, key, insertValue);
        if (Status st = ExecSql(*g_sysQry, statement); !st) return st;
        return g_sysdef->SaveTable();
    });
}

} // namespace

void installSettingsStore(TGnTbl *sysdef, TQuery *sysQry)
{
    g_sysdef = sysdef;
    g_sysQry = sysQry;
    g_lastStatus = {};
}

bool GetUserBool(const QString &key, bool defaultValue)
{
    return readSetting(userKey(key), "FldBVol", defaultValue, [](const TField &f) { return f.AsBoolean(); });
}

void SetUserBool(const QString &key, bool value)
{
    writeSetting(userKey(key), QStringLiteral("fldbvol"), sqlBool(value), sqlBool(value));
}

int GetUserInt(const QString &key, int defaultValue)
{
    return readSetting(userKey(key), "FldIVal", defaultValue, [](const TField &f) { return f.AsInteger(); });
}

void SetUserInt(const QString &key, int value)
{
    const QString text = QString::number(value);
    writeSetting(userKey(key), QStringLiteral("fldival"), text, text);
}

QString GetUserStr(const QString &key, const QString &defaultValue)
{
    return readSetting(userKey(key), "FldSVal", defaultValue, [](const TField &f) { return f.AsString(); });
}

void SetUserStr(const QString &key, const QString &value)
{
    const QString quoted = MemoryDatabase::quote(value);
    writeSetting(userKey(key), QStringLiteral("fldsval"), quoted, quoted);
}

QString GetSysStr(const QString &key, const QString &defaultValue)
{
    return readSetting(machineKey(key), "FldSVal", defaultValue,
                       [](const TField &f) { return f.AsString(); });
}

void SetSysStr(const QString &key, const QString &value)
{
    // Trimmed only when the key is new; an update stores the value as given.
    writeSetting(machineKey(key), QStringLiteral("fldsval"), MemoryDatabase::quote(value.trimmed()),
                 MemoryDatabase::quote(value));
}

Status lastSettingsStatus()
{
    return g_lastStatus;
}

} // namespace tessarin
