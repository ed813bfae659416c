/*
 * Switches the interface language: stores the name, closes tool windows, reloads the language file
 * and Qt translations, retranslates open windows and, with a user signed in, moves the data
 * module's tables to the new language. The main window takes part through hooks it installs, and
 * an unset hook is skipped. Table errors are gathered and shown once, after the whole switch.
 */
#include "ui/LanguageChoice.h"

#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/Settings.h"
#include "storage/datamod.h"
#include "ui/Messages.h"
#include "ui/QtTranslations.h"
#include "ui/Translate.h"

#include <QApplication>
#include <QMdiArea>

namespace tessarin
{

namespace
{

MainWindowLanguageHooks &hooks()
{
    static MainWindowLanguageHooks instance;
    return instance;
}

void closeToolWindows()
{
    if (hooks().closeToolWindows) {
        hooks().closeToolWindows();
        return;
    }
    // Without the hook, every multiple-document area of every top-level window closes its
    // sub-windows.
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QMdiArea *area : top->findChildren<QMdiArea *>())
            area->closeAllSubWindows();
}

// Keeps the first error of a sequence of table operations.
struct FirstError {
    Status status;
    void operator()(const Status &s)
    {
        // Only the first failure is kept, so the message names the earliest cause.
        if (status.ok() && !s.ok()) status = s;
    }
};

std::function<Status(Tdm &)> &fieldDefinitionsHook()
{
    static std::function<Status(Tdm &)> instance;
    return instance;
}

Status switchLanguageTables(Tdm &d)
{
    FirstError result;
    result(d.UAddrFld.CloseTable());
    result(d.AddrFld.CloseTable());
    result(d.IoItem.CloseTable());
    // The three tables are closed first, so none stays open on a member of the old language.
    d.setLanguageMembers(session().isChinese());
    if (fieldDefinitionsHook()) result(fieldDefinitionsHook()(d));
    return result.status;
}

} // namespace

void setMainWindowLanguageHooks(MainWindowLanguageHooks newHooks)
{
    hooks() = std::move(newHooks);
}

void setFieldDefinitionsHook(std::function<Status(Tdm &)> hook)
{
    fieldDefinitionsHook() = std::move(hook);
}

void ApplyLanguageChoice(const QString &name)
{
    session().LangName = name;
    SetSysStr(QStringLiteral("language"), name);
    closeToolWindows();
    ApplyLanguageToAllForms();
}

void ApplyLanguageToAllForms()
{
    FirstError result;
    if (hasDm() && dm().AddrFld.Active()) result(dm().AddrFld.CloseTable());
    OpenLangFile(session().LangName + QStringLiteral(".ini"));
    UseQtTranslations(session().LangName);
    TranslateForms(openForms());
    if (hasDm() && !session().CurUserName.isEmpty()) result(switchLanguageTables(dm()));
    if (!result.status.ok()) ShowMsg(result.status.message());
    if (hooks().refresh) hooks().refresh();
}

} // namespace tessarin
