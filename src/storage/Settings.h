// The settings store: every setting of the installation and of each user is one row of
// `sysdef` in the configuration archive. Per-user keys are the key in lower case followed
// by the pinyin initials of the signed-in user's name; machine-wide keys are the key in
// lower case. Every call holds the archive lock from before the look-up until after the
// save; every write is on disk before the function returns. A row whose value column is
// empty reads as false, 0 or "", not as the default.
//
// The store works on the data module's `sysdef` table and `SysQry` query, installed once
// with installSettingsStore().
#pragma once

#include "storage/Status.h"

#include <QString>

namespace tessarin
{

class TGnTbl;
class TQuery;

// Points the eight functions at the data module's sysdef table and SysQry query
// (null pointers uninstall).
void installSettingsStore(TGnTbl *sysdef, TQuery *sysQry);

bool GetUserBool(const QString &key, bool defaultValue);
void SetUserBool(const QString &key, bool value);
int GetUserInt(const QString &key, int defaultValue);
void SetUserInt(const QString &key, int value);
QString GetUserStr(const QString &key, const QString &defaultValue);
void SetUserStr(const QString &key, const QString &value);
QString GetSysStr(const QString &key, const QString &defaultValue);
void SetSysStr(const QString &key, const QString &value);

// The outcome of the last settings call: an error when it failed (its look-up failed, or
// its write did not reach the disk; the value then stays in memory), else ok. The
// functions above keep the system's calling forms; callers that must know whether a
// write landed ask here.
Status lastSettingsStatus();

} // namespace tessarin
