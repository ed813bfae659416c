// The synchronisation settings as the options window shows them: each control of its
// synchronisation page, the per-user setting key it stands for, the kind of value and the
// default. Flags are stored with SetUserBool, texts and the two numbers (as text) with
// SetUserStr. The two passwords are secrets: they live in the desktop's secret service
// (platform/SecretStore.h), never in the settings, and where no secret service runs they are
// not kept at all.
#pragma once

#include "storage/Status.h"

#include <QList>
#include <QVariant>

namespace tessarin
{

enum class SyncValueKind {
    Flag,   // bool
    Text,   // QString
    Number, // int, 1 to 30
    Secret, // QString, kept in the secret service
};

struct SyncSetting {
    const char *control; // objectName of the control on the synchronisation page
    const char *key;     // per-user settings key
    SyncValueKind kind;  // the default is TSyncPara's
};

// Every control of the page with its key, in the page's order.
const QList<SyncSetting> &SyncSettings();

// The stored value of a setting (its default when none is stored). A number that is not one,
// or lies outside 1 to 30, reads as the default or the nearest bound. A secret comes from the
// secret service; a secret that an older version left in the settings in the clear is read
// from there until the next write moves it.
QVariant ReadSyncSetting(const SyncSetting &setting);

// Stores a value. Writing a secret first removes any copy in the settings, then stores it in
// the secret service when one runs (an empty secret removes the one stored there). Returns
// the settings store's or the secret service's error.
Status WriteSyncSetting(const SyncSetting &setting, const QVariant &value);

// Whether secrets can be kept: a secret service answers on the session bus.
bool SyncSecretsKept();

} // namespace tessarin
