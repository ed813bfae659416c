// The settings store: every setting of the installation and of each user is one row of
// `sysdef` in the configuration archive. Per-user keys are the key in lower case followed
// by the pinyin initials of the signed-in user's name; machine-wide keys are the key in
// lower case. A row whose value column is empty reads as false, 0 or "", not as the default.
//
// Reads come from a map of every stored key built when sysdef is loaded and kept in step by
// every write (rebuilt when anything else changed sysdef), so a read costs microseconds
// whatever else is open. A write changes sysdef's row under the archive lock and saves the
// table: a lone write is on disk before the function returns; writes that follow an archive
// write within 100 ms (a burst such as the toolbar loop) are saved together once that time
// is over, by a single-shot timer of the event loop. Whatever is still pending is saved when
// sysdef closes (CloseDb: exit, change of user), when the store is uninstalled, or by
// flushSettings(); a crash can lose at most the writes of the last 100 ms.
//
// The store works on the data module's `sysdef` table and `SysQry` query (which reads sysdef
// when the map is built), installed once with installSettingsStore().
#pragma once

#include "storage/Status.h"

#include <QString>

namespace tessarin
{

class TGnTbl;
class TQuery;

// Points the eight functions at the data module's sysdef table and SysQry query (null
// pointers uninstall). Writes still pending for the store installed before are saved first.
void installSettingsStore(TGnTbl *sysdef, TQuery *sysQry);

// Saves writes that wait for the end of their burst now.
void flushSettings();

// How long after an archive write of the settings further writes wait to go out together
// (100 ms); tests lengthen it to watch a burst whole.
void setSettingsBurstMs(int ms);

bool GetUserBool(const QString &key, bool defaultValue);
void SetUserBool(const QString &key, bool value);
int GetUserInt(const QString &key, int defaultValue);
void SetUserInt(const QString &key, int value);
QString GetUserStr(const QString &key, const QString &defaultValue);
void SetUserStr(const QString &key, const QString &value);
QString GetSysStr(const QString &key, const QString &defaultValue);
void SetSysStr(const QString &key, const QString &value);

// The outcome of the last settings call: an error when it failed (its look-up failed, or
// its write did not reach the disk; the value then stays in memory), else ok. A write
// deferred to the end of a burst counts as ok; should its save fail, the failure is logged
// and the next write saves at once. The
// functions above keep the system's calling forms; callers that must know whether a
// write landed ask here.
Status lastSettingsStatus();

} // namespace tessarin
