// The password of the signed-in user's DAV account. It lives in the desktop's secret
// service (key "DavPass") once the server has accepted it; where no secret service answers
// it is asked for when a sync first needs it and kept in memory until the program ends.
// The memory copy belongs to one user, server and account name: a change of any of them
// forgets it. It is never written to the program's files or logged.
#pragma once

#include "storage/Status.h"

#include <QString>
#include <functional>

namespace tessarin
{

struct DavAccount;

namespace DavPassword
{

// Where the password is kept between runs: by default the desktop's secret service.
// Tests put a stand-in there.
struct Keeper {
    std::function<QString(bool *found)> lookup;
    std::function<bool(const QString &secret, QString *error)> store; // "" removes it
};
// An empty keeper puts the secret service back.
void setKeeper(Keeper keeper);

// The password known for `account` without asking: the one in memory, else the keeper's
// (then kept in memory). "" when none.
QString known(const DavAccount &account);

// Asks the user for the password, with `reason` (e.g. why the last one failed) above the
// box. A password given is kept in memory only, until the server accepts it (keep()).
// False when the question was cancelled; declined() then says so for the rest of the run.
bool ask(const DavAccount &account, const QString &reason);

// A password the server accepted or the user confirmed: kept in memory and in the keeper.
// An error, with the password still in memory, when the keeper could not take it.
Status keep(const DavAccount &account, const QString &password);

// A password the server refused: removed from memory and from the keeper, so a wrong
// stored password does not stay. True when the keeper held one.
bool forget(const DavAccount &account);

// Whether the user cancelled the question for this account in this run; automatic syncs
// then do not ask again.
bool declined(const DavAccount &account);

} // namespace DavPassword
} // namespace tessarin
