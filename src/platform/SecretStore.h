// Secrets (passwords the user gives the program for other services) kept in the desktop's
// secret service (GNOME Keyring, KWallet and others that speak the freedesktop Secret
// Service interface, through libsecret), never in the program's own files. Each secret is
// named by the program folder, the user and the setting's key. Where no secret service
// answers on the session bus, nothing is stored and lookups find nothing.
#pragma once

#include <QString>

namespace tessarin::SecretStore
{

struct SecretName {
    QString folder; // the program folder
    QString user;
    QString key; // the setting's key, e.g. "FtpPass"
};

// Whether a secret service answers on the session bus. Asks it each time.
bool available();

// The secret stored under `name`; "" when there is none. `found` (optional) says whether one
// was; `error` (optional) gets the service's reason when it could not be asked.
QString lookup(const SecretName &name, bool *found = nullptr, QString *error = nullptr);

// Stores `secret` under `name`, replacing the one before; an empty secret removes it. False,
// with `error` set, when the service is missing or refused.
bool store(const SecretName &name, const QString &secret, QString *error = nullptr);

} // namespace tessarin::SecretStore
