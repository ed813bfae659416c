#include "app/Wiring.h"

#include "accounts/AccountEvents.h"
#include "addressbook/AddrBookEvents.h"
#include "addressbook/AddrFieldDefs.h"
#include "addressbook/windows/AddressBookWindows.h"
#include "app/BackData.h"
#include "app/MAIN.h"
#include "app/RestoreData.h"
#include "app/StartUp.h"
#include "app/UserCommands.h"
#include "mail/MailEvents.h"
#include "notebook/windows/NotebookWindows.h"
#include "options/windows/OptionsWindows.h"
#include "scheduler/windows/ReminderTick.h"
#include "scheduler/windows/SchedulerWindows.h"
#include "storage/Settings.h"
#include "storage/datamod.h"
#include "sync/windows/DavSyncRun.h"
#include "sync/windows/SyncWindows.h"
#include "ui/FormRegistry.h"
#include "ui/LanguageChoice.h"
#include "ui/TipOfDay.h"

namespace tessarin
{

void wireDataModule(Tdm &dm)
{
    installSettingsStore(&dm.sysdef, &dm.SysQry);
    installAddrBookEvents(dm.AddrBook);
    installFixSaveEvents(dm.FixSave);
    installArtListEvents(dm.ArtList);
    installCabCondEvents(dm.MailCAB, dm.CabCond);
    setFieldDefinitionsHook(SetAddrFld);
    RegisterCommand(QStringLiteral("CreateAddrBookFromUAddrFld"), BuildAddressBook);
    installReminders();
    // The first tick exports first when the user asked for it at start-up; an export that a
    // change of user cancelled ends that tick. Ticks that fall inside a server sync wait for
    // the next one, so the reminders never change the schedule under it. Each tick then
    // starts a server sync when one is due (the first tick of each user, then the interval).
    RegisterReminderPass([](ReminderTick tick) {
        if (DavSyncBusy()) return;
        if (tick == ReminderTick::StartUp && !RunStartUpExport()) return;
        TaskTimerTimer(tick);
        DavSyncTick();
    });
}

void unwireDataModule()
{
    installSettingsStore(nullptr, nullptr);
}

void wireStartUpWindows(StartUpHooks &hooks)
{
    RegisterAddressBookWindows();
    RegisterSchedulerWindows();
    RegisterNotebookWindows();
    RegisterOptionsWindows();
    RegisterSyncWindows();
    installSignInHooks(hooks);
    installMainWindowHooks(hooks);
    RegisterCommand(QStringLiteral("mnBackDB"), RunBackDataForm);
    RegisterCommand(QStringLiteral("mnRestoreDB"), RestoreData);
    hooks.showTipOfDay = [] { ShowTipOfDay(); };
}

} // namespace tessarin
