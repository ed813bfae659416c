/*
 * Keeps one process-wide Memory holding the keeper, the owner key, the password and a declined
 * flag. Every public function reaches it through memoryFor, so a different user, server or account
 * name clears the password and the flag first. known reads memory, then the keeper. ask fills
 * memory only. keep writes memory, then the keeper. forget clears memory and removes the keeper's
 * entry.
 */
#include "sync/windows/DavPassword.h"

#include "platform/ProgramFolder.h"
#include "platform/SecretStore.h"
#include "platform/Session.h"
#include "sync/DavAccount.h"
#include "sync/DavLog.h"
#include "sync/windows/DavPassFrm.h"
#include "ui/Translate.h"

namespace tessarin::DavPassword
{

namespace
{

SecretStore::SecretName secretName()
{
    // Built from the program's path, the signed-in user's name and the fixed key, so each user of
    // each installation has a separate secret.
    return {appPath(), session().CurUserName, QStringLiteral("DavPass")};
}

Keeper secretService()
{
    return {[](bool *found) {
                QString error;
                const QString secret = SecretStore::lookup(secretName(), found, &error);
                // Only the store's error text is logged, never the secret, and the lookup still
                // returns whatever it got.
                if (!error.isEmpty())
                    qCInfo(logDav).noquote() << "no password from the secret service:" << error;
                return secret;
            },
            [](const QString &secret, QString *error) {
                return SecretStore::store(secretName(), secret, error);
            }};
}

struct Memory {
    Keeper keeper = secretService();
    QString owner; // the user, server and account name the password belongs to
    QString password;
    bool declined = false;
};

Memory &memory()
{
    // Built on first use and kept for the rest of the run.
    static Memory m;
    return m;
}

QString ownerOf(const DavAccount &account)
{
    return session().CurUserName + u'\n' + account.server.toString(QUrl::RemoveUserInfo) + u'\n' +
           account.user;
}

// The memory for `account`, emptied first when it held another account's password.
Memory &memoryFor(const DavAccount &account)
{
    Memory &m = memory();
    if (m.owner != ownerOf(account)) {
        m.owner = ownerOf(account);
        m.password.clear();
        m.declined = false;
    }
    return m;
}

} // namespace

void setKeeper(Keeper keeper)
{
    // A keeper without lookup brings back the secret service. Clearing the owner makes the next
    // memoryFor drop the password and flag held under the old keeper.
    memory().keeper = keeper.lookup ? std::move(keeper) : secretService();
    memory().owner.clear();
}

QString known(const DavAccount &account)
{
    Memory &m = memoryFor(account);
    // While memory is empty, the keeper is asked again on each call. `found` is ignored, so ""
    // comes back when it holds nothing.
    if (m.password.isEmpty()) {
        bool found = false;
        m.password = m.keeper.lookup(&found);
    }
    return m.password;
}

bool ask(const DavAccount &account, const QString &reason)
{
    Memory &m = memoryFor(account);
    TDavPassFrm form(account, reason);
    ApplyLanguage(&form);
    form.showAccount();
    // A cancel and an empty answer both count as declined.
    if (form.exec() != QDialog::Accepted || form.password().isEmpty()) {
        m.declined = true;
        return false;
    }
    // Memory only: the keeper gets it through keep() once the server accepts it.
    m.password = form.password();
    m.declined = false;
    return true;
}

Status keep(const DavAccount &account, const QString &password)
{
    Memory &m = memoryFor(account);
    m.password = password;
    m.declined = false;
    QString error;
    // The password stays in memory whether or not the keeper takes it.
    if (m.keeper.store(password, &error)) return {};
    // The service's own reason is in English and for whoever sets the desktop up: logged.
    qCInfo(logDav).noquote() << "the secret service did not keep the password:" << error;
    return Status::error(DavText("DavPassNotKept"));
}

bool forget(const DavAccount &account)
{
    Memory &m = memoryFor(account);
    m.password.clear();
    bool found = false;
    (void)m.keeper.lookup(&found); // only whether one is there
    QString error;
    // Storing "" removes the entry. This is only tried when the lookup found one, and a failure is
    // logged, not returned.
    if (found && !m.keeper.store(QString(), &error))
        qCWarning(logDav).noquote() << "the refused password could not be removed from the secret service:"
                                    << error;
    // Reports whether one was held, even when its removal failed.
    return found;
}

bool declined(const DavAccount &account)
{
    // Going through memoryFor means a change of account resets the flag to false.
    return memoryFor(account).declined;
}

} // namespace tessarin::DavPassword
