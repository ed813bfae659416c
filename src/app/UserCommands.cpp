#include "app/UserCommands.h"

#include "addressbook/AddrBookLayout.h"
#include "app/About.h"
#include "app/ModiPass.h"
#include "app/NewUser.h"
#include "app/StartUp.h"
#include "app/UserDb.h"
#include "platform/Session.h"
#include "storage/datamod.h"
#include "ui/Messages.h"
#include "ui/Translate.h"

namespace tessarin
{

namespace
{

void run(const std::function<void()> &hook)
{
    if (hook) hook();
}

} // namespace

void BuildAddressBook()
{
    if (const Status built = CreateAddrBookFromUAddrFld(dm()); !built) ShowMsg(built.message());
}

bool SwapUser(const UserCommandHooks &hooks)
{
    run(hooks.stopSynchronisation);
    run(hooks.closeAllWindows);
    run(hooks.stopTimers);
    Tdm &m = dm();
    const QString previous = session().CurUserName;
    // The user's edits are written before anything closes; when they cannot be, the user
    // stays signed in with them.
    if (Status saved = m.SaveDb(); !saved) {
        ShowFailure(QStringLiteral("SaveFailed"), saved);
        run(hooks.enableTimers);
        return true;
    }
    if (Status closed = m.CloseDb(); !closed) ShowFailure(QStringLiteral("SaveFailed"), closed);
    if (Status users = OpenUsers(); !users) ShowFailure(QStringLiteral("ArchiveUnreadable"), users);
    if (!RunLoginWindow(UsersWithArchive())) {
        // Leaving the login returns to the user who was signed in; the program ends only
        // when that user's archive cannot be opened again.
        if (Status closed = m.CloseDb(); !closed) ShowFailure(QStringLiteral("SaveFailed"), closed);
        if (previous.isEmpty() || !SignInAgain(previous)) return false;
    }

    run(hooks.buildAddressBook);
    if (hooks.showUserName) hooks.showUserName(session().CurUserName);
    OpenMailTables();
    run(hooks.enableTimers);
    return true;
}

void NewUser(const UserCommandHooks &hooks)
{
    run(hooks.closeAllWindows);
    run(hooks.stopTimers);
    const QString created = RunNewUserWindow();
    if (!created.isEmpty()) {
        // The new user is signed in now: the address book takes their columns.
        run(hooks.buildAddressBook);
        if (hooks.showUserName) hooks.showUserName(created);
    }
    run(hooks.enableTimers);
}

void ModifyPassword()
{
    TPassWordFrm form;
    ApplyLanguage(&form);
    form.exec();
}

void installSignInHooks(StartUpHooks &hooks)
{
    hooks.newUserWindow = RunNewUserWindow;
    hooks.loginWindow = RunLoginWindow;
}

} // namespace tessarin
