#include "storage/Settings.h"

#include "platform/ArchiveLock.h"
#include "platform/Gbk.h"
#include "platform/Pinyin.h"
#include "platform/Session.h"
#include "storage/FieldValue.h"
#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

namespace tessarin
{

namespace
{

Q_LOGGING_CATEGORY(lcSettings, "tessarin.storage.settings")

// The values of one stored key, as its sysdef row holds them (null when the column is empty).
struct Values {
    QVariant b; // FldBVol
    QVariant i; // FldIVal
    QVariant s; // FldSVal
};

// Writes that follow an archive write of the settings within this time wait and go out
// together at its end, so a burst (the toolbar loop writes six settings, the options window
// dozens) costs two archive writes; a lone write is on disk before its call returns.
int g_burstMs = 100;

TGnTbl *g_sysdef = nullptr;
TQuery *g_sysQry = nullptr;
Status g_lastStatus;

// Every stored key with its values, in step with sysdef while sysdef's change count stays
// what it was when the map was built or last written.
QHash<QString, Values> g_values;
quint64 g_valuesAt = 0;
bool g_valuesBuilt = false;

QElapsedTimer g_lastSave;      // since the last archive write of sysdef; invalid: none in this burst
bool g_pending = false;        // written in memory, not yet on disk
QPointer<QTimer> g_flushTimer; // owned by the application, gone with it

// The pinyin initials of the user the per-user keys were last formed for.
QString g_initialsOf;
QString g_initials;

constexpr int KeyFieldBytes = 60; // the size of sysdef.FldName

// A key longer than FldName would be cut on insert and never found again. Such a key is
// stored as its first bytes, "~" and eight hex digits of a digest of the whole key, which
// fits and keeps different long keys apart.
QString fittedKey(const QString &key)
{
    // A character takes at most two GBK bytes: short keys fit without converting them.
    if (key.size() * 2 <= KeyFieldBytes) return key;
    const QByteArray gbk = toGbk(key);
    if (gbk.size() <= KeyFieldBytes) return key;
    const QByteArray digest = QCryptographicHash::hash(gbk, QCryptographicHash::Md5).toHex().left(8);
    return fromGbk(cutGbkBytes(gbk, KeyFieldBytes - 9)) + u'~' + QString::fromLatin1(digest);
}

QString userKey(const QString &key)
{
    const QString &user = session().CurUserName;
    if (user != g_initialsOf || (g_initials.isEmpty() && !user.isEmpty())) {
        g_initialsOf = user;
        g_initials = PinyinInitials(user);
    }
    return fittedKey(key.toLower() + g_initials);
}

QString machineKey(const QString &key)
{
    return fittedKey(key.toLower());
}

Values valuesOfRow(TDataSet &table)
{
    return {table.FieldByName(QStringLiteral("FldBVol")).Value(),
            table.FieldByName(QStringLiteral("FldIVal")).Value(),
            table.FieldByName(QStringLiteral("FldSVal")).Value()};
}

// Builds the map from sysdef when it is not in step with it: at the first call, after
// sysdef was opened again and after anything but this store changed it.
Status buildValues()
{
    if (g_valuesBuilt && g_valuesAt == g_sysdef->changeCount()) return {};
    g_values.clear();
    g_valuesBuilt = false;
    if (Status st = OpenSql(*g_sysQry, QStringLiteral("select * from sysdef")); !st) return st;
    for (g_sysQry->First(); !g_sysQry->Eof(); g_sysQry->Next()) {
        // The first row of a key is the one every look-up has found.
        const QString key = g_sysQry->FieldByName(QStringLiteral("FldName")).AsString();
        if (!g_values.contains(key)) g_values.insert(key, valuesOfRow(*g_sysQry));
    }
    g_sysQry->Close();
    g_valuesAt = g_sysdef->changeCount();
    g_valuesBuilt = true;
    return {};
}

// Makes the store ready for a look-up: sysdef open and the map in step with it.
Status prepareStore()
{
    if (!g_sysdef || !g_sysQry) return Status::error(QStringLiteral("the settings store is not installed"));
    if (!g_sysdef->Active()) {
        const ArchiveLocker lock;
        if (!lock.ok()) return Status::error(ArchiveLock::error());
        if (Status st = g_sysdef->OpenTable(); !st) return st;
    }
    return buildValues();
}

// The table stands in for a member that could not be read: its values are this session's
// only, and the store refuses to save over the member.
Status unreadableArchive()
{
    return Status::error(QStringLiteral("the settings could not be read from the configuration archive"));
}

Status saveNow()
{
    g_pending = false;
    if (g_flushTimer) g_flushTimer->stop();
    const Status saved = g_sysdef->SaveTable();
    if (saved)
        g_lastSave.start();
    else
        g_lastSave.invalidate(); // the next write tries again at once
    return saved;
}

void flushPending()
{
    // A closed sysdef was saved by its close.
    if (!g_pending || !g_sysdef || !g_sysdef->Active()) {
        g_pending = false;
        return;
    }
    const ArchiveLocker lock;
    const Status saved = saveNow();
    // Nobody waits for a deferred write: a failure leaves a trace, and the value stays in
    // memory for the next write or the close of sysdef to save.
    if (!saved) qCWarning(lcSettings) << "settings not saved:" << saved.message();
}

// Saves now, or at the end of the burst the last archive write began.
Status saveOrDefer()
{
    if (!g_lastSave.isValid() || g_lastSave.elapsed() >= g_burstMs || !QCoreApplication::instance())
        return saveNow();
    if (!g_flushTimer) {
        g_flushTimer = new QTimer(QCoreApplication::instance());
        g_flushTimer->setSingleShot(true);
        QObject::connect(g_flushTimer, &QTimer::timeout, g_flushTimer, &flushPending);
    }
    g_pending = true;
    if (!g_flushTimer->isActive()) g_flushTimer->start(int(g_burstMs - g_lastSave.elapsed()));
    return {};
}

// The named column of the stored key's values, or the default when the key has no row. An
// empty column reads as the empty value of its type, not as the default.
template <typename T, typename Read>
T readSetting(const QString &storedKey, QVariant Values::*column, const T &defaultValue, Read &&read)
{
    g_lastStatus = prepareStore();
    if (g_lastStatus && g_sysdef->loadFailed()) g_lastStatus = unreadableArchive();
    if (!g_valuesBuilt) return defaultValue;
    const auto it = g_values.constFind(storedKey);
    if (it == g_values.constEnd()) return defaultValue;
    const QVariant &value = (*it).*column;
    return value.isNull() ? T() : read(value);
}

// Inserts or updates one column of the stored key's row, then saves sysdef now or with the
// rest of a burst. A failed save keeps the value in memory; the next successful save
// writes it.
void writeSetting(const QString &storedKey, const QString &column, const QVariant &insertValue,
                  const QVariant &updateValue)
{
    const ArchiveLocker lock;
    g_lastStatus = [&]() -> Status {
        if (!lock.ok()) return Status::error(ArchiveLock::error());
        if (Status st = prepareStore(); !st) return st;
        const bool found = g_values.contains(storedKey);
        TGnTbl &t = *g_sysdef;
        if (found) {
            // The value stored already: nothing to change, nothing to write.
            const int index = t.FieldIndex(column);
            const auto typed = index >= 0 ? typedFieldValue(t.Fields().at(index), updateValue) : std::nullopt;
            const Values &stored = g_values[storedKey];
            const QVariant &current = column == QLatin1String("FldBVol")   ? stored.b
                                      : column == QLatin1String("FldIVal") ? stored.i
                                                                           : stored.s;
            if (typed && *typed == current && !t.loadFailed()) return Status();
        }
        Status st = found ? (t.Locate(QStringLiteral("FldName"), storedKey)
                                 ? t.Edit()
                                 : Status::error(QStringLiteral("setting %1 vanished").arg(storedKey)))
                          : t.Append();
        if (!st) return st;
        if (!found) t.FieldByName(QStringLiteral("FldName")).setValue(storedKey);
        if (!t.FieldByName(column).setValue(found ? updateValue : insertValue)) {
            t.Cancel();
            return Status::error(QStringLiteral("sysdef cannot hold the value of %1").arg(storedKey));
        }
        if (st = t.Post(); !st) return st;
        g_values.insert(storedKey, valuesOfRow(t));
        g_valuesAt = t.changeCount();
        if (t.loadFailed()) return unreadableArchive();
        return saveOrDefer();
    }();
}

} // namespace

void installSettingsStore(TGnTbl *sysdef, TQuery *sysQry)
{
    flushPending();
    g_sysdef = sysdef;
    g_sysQry = sysQry;
    g_lastStatus = {};
    g_values.clear();
    g_valuesBuilt = false;
    g_lastSave.invalidate();
}

void flushSettings()
{
    flushPending();
}

void setSettingsBurstMs(int ms)
{
    g_burstMs = ms;
}

bool GetUserBool(const QString &key, bool defaultValue)
{
    return readSetting(userKey(key), &Values::b, defaultValue, [](const QVariant &v) { return v.toBool(); });
}

void SetUserBool(const QString &key, bool value)
{
    writeSetting(userKey(key), QStringLiteral("FldBVol"), value, value);
}

int GetUserInt(const QString &key, int defaultValue)
{
    return readSetting(userKey(key), &Values::i, defaultValue, [](const QVariant &v) {
        return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ? int(v.toLongLong())
                                                                                 : int(fieldValueNumber(v));
    });
}

void SetUserInt(const QString &key, int value)
{
    writeSetting(userKey(key), QStringLiteral("FldIVal"), value, value);
}

QString GetUserStr(const QString &key, const QString &defaultValue)
{
    return readSetting(userKey(key), &Values::s, defaultValue,
                       [](const QVariant &v) { return fieldValueText(v); });
}

void SetUserStr(const QString &key, const QString &value)
{
    writeSetting(userKey(key), QStringLiteral("FldSVal"), value, value);
}

QString GetSysStr(const QString &key, const QString &defaultValue)
{
    return readSetting(machineKey(key), &Values::s, defaultValue,
                       [](const QVariant &v) { return fieldValueText(v); });
}

void SetSysStr(const QString &key, const QString &value)
{
    // Trimmed only when the key is new; an update stores the value as given.
    writeSetting(machineKey(key), QStringLiteral("FldSVal"), value.trimmed(), value);
}

Status lastSettingsStatus()
{
    return g_lastStatus;
}

} // namespace tessarin
