// The main window's fixed tables, shared by the file that builds the window (MainBuild.cpp)
// and the files that give it its behaviour (MAIN.cpp, MainTray.cpp).
#pragma once

#include <QString>
#include <QStringList>

namespace tessarin::mainform
{

inline const char *const kFormClass = "tessarinFormClass";
inline const QString kOptionsGroup = QStringLiteral("000");

inline const QString kTaskFrm = QStringLiteral("TTaskFrm");
inline const QString kAddrBookFrm = QStringLiteral("TAddrBookFrm");
inline const QString kNoteFrm = QStringLiteral("TNoteFrm");
inline const QString kZipCodeFrm = QStringLiteral("TZipCodeFrm");
inline const QString kComTelFrm = QStringLiteral("TComTelFrm");
inline const QString kTaskItemFrm = QStringLiteral("TTaskItemFrm");
inline const QString kSetOptionFrm = QStringLiteral("TSetOptionFrm");

// The checkable options kept in the placement file, with their tick on a first start.
struct Option {
    const char *name;
    bool checkedAtFirst;
};
inline constexpr Option kOptions[] = {
    {"mnRestoreLogin", false}, {"mnBootLogin", false}, {"mnUseInnerMail", false}, {"mnTaskSound", true},
    {"mnMailSound", true},     {"mnHourSound", false}, {"mnShowCaption", true},   {"mnShowGraph", true},
};

// The toolbar in order: button, the action it shows, and the user's setting that shows it
// (none: always hidden).
struct ToolbarButton {
    const char *button;
    const char *action;
    const char *setting;
};
inline constexpr ToolbarButton kToolbar[] = {
    {"tbTask", "btnTask", "tbTask"},        {"tbAddr", "btnAddrBook", "tbAddr"},
    {"tbNote", "btnNoteBook", "tbNote"},    {"tbIoBook", "btnAccount", "tbIoBook"},
    {"tbStock", "btnStock", "tbStock"},     {"tbMail", "btnEmail", "tbMail"},
    {"tbFavorite", "btnFavorite", nullptr},
};

inline constexpr int kPanelWidths[6] = {300, 100, 75, 75, 95, 50};
inline constexpr int kPanelMinimum = 60; // the first panel: status texts

inline const QStringList kWeekDayNames = {
    QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"), QStringLiteral("星期四"),
    QStringLiteral("星期五"), QStringLiteral("星期六"), QStringLiteral("星期日")};

// The icon of each action: the icon theme's standard name (none: the program's own mark
// only) and the program's own drawing, res/<name>.svg.
struct ActionIcon {
    const char *action;
    const char *theme;
    const char *bundled;
};
inline constexpr ActionIcon kActionIcons[] = {
    {"mnSwapUser", "system-users", "switch-user"},
    {"mnModiPass", "dialog-password", "password"},
    {"mnNewUser", "contact-new", "new-user"},
    {"mnBackDB", "document-save", "backup"},
    {"mnRestoreDB", "document-revert", "restore"},
    {"mnExit", "application-exit", "exit"},
    {"Action1", "window-close", "close-all"},
    {"Action2", "window-new", "open-all"},
    {"btnComtel", "call-start", "telephone"},
    {"btnZipcode", nullptr, "zipcode"},
    {"mnUpdateOut", "document-send", "sync-out"},
    {"mnUpdateIn", "document-open", "sync-in"},
    {"mnDavSync", "view-refresh", "sync-in"},
    {"mnDavAccount", "preferences-system-network", "options"},
    {"mnDavLog", "text-x-generic", "notes"},
    {"mnOption", "preferences-system", "options"},
    {"mnContent", "help-contents", "help"},
    {"mnKeyWord", "help-browser", "help-index"},
    {"mnFullText", "edit-find", "find"},
    {"mnTipOfDay", "dialog-information", "tip"},
    {"mnAbout", "help-about", "about"},
    {"btnTask", "x-office-calendar", "calendar"},
    {"btnAddrBook", "x-office-address-book", "address-book"},
    {"btnNoteBook", "accessories-text-editor", "notes"},
    {"btnAccount", "accessories-calculator", "accounts"},
    {"btnStock", "x-office-spreadsheet", "stocks"},
    {"btnEmail", "internet-mail", "mail"},
    {"btnFavorite", "user-bookmarks", "favorites"},
    {"pmOpenClose", nullptr, "show-hide"},
    {"pmEmail", "internet-mail", "mail"},
    {"pmAboutPIM", "help-about", "about"},
    {"pmAddCalc", "appointment-new", "new-task"},
    {"pmAddNote", "document-new", "new-note"},
    {"pmNewMail", "mail-message-new", "mail"},
    {"pmGoCalc", "x-office-calendar", "calendar"},
    {"pmSwap", "system-users", "switch-user"},
    {"pmSeekCard", "x-office-address-book", "address-book"},
    {"pmPrompt", "appointment-soon", "task"},
    {"pmExit", "application-exit", "exit"},
    {"EditCut1", "edit-cut", "cut"},
    {"EditCopy1", "edit-copy", "copy"},
    {"EditPaste1", "edit-paste", "paste"},
    {"EditSelectAll1", "edit-select-all", "select-all"},
    {"EditUndo1", "edit-undo", "undo"},
    {"SearchFind1", "edit-find", "find"},
    {"SearchFindNext1", nullptr, "find-next"},
};

// What serves a command: a window class or a command another module registers, or a
// module that is not part of this program. A command whose window or command is not
// registered is disabled, with a hint that says why.
enum class ServedBy { Form, Command, OtherEdition };
struct CommandSource {
    const char *action;
    ServedBy by;
    const char *name; // the window class or the registered command
};
inline constexpr CommandSource kCommandSources[] = {
    {"btnTask", ServedBy::Form, "TTaskFrm"},           {"pmGoCalc", ServedBy::Form, "TTaskFrm"},
    {"pmAddCalc", ServedBy::Form, "TTaskItemFrm"},     {"btnAddrBook", ServedBy::Form, "TAddrBookFrm"},
    {"pmSeekCard", ServedBy::Form, "TAddrBookFrm"},    {"btnNoteBook", ServedBy::Form, "TNoteFrm"},
    {"pmAddNote", ServedBy::Form, "TNoteFrm"},         {"btnComtel", ServedBy::Form, "TComTelFrm"},
    {"btnZipcode", ServedBy::Form, "TZipCodeFrm"},     {"mnOption", ServedBy::Form, "TSetOptionFrm"},
    {"mnBackDB", ServedBy::Command, "mnBackDB"},       {"mnRestoreDB", ServedBy::Command, "mnRestoreDB"},
    {"mnUpdateOut", ServedBy::Command, "mnUpdateOut"}, {"mnUpdateIn", ServedBy::Command, "mnUpdateIn"},
    {"mnDavSync", ServedBy::Command, "mnDavSync"},     {"mnDavAccount", ServedBy::Command, "mnDavAccount"},
    {"mnDavLog", ServedBy::Command, "mnDavLog"},       {"pmPrompt", ServedBy::Command, "pmPrompt"},
    {"btnAccount", ServedBy::OtherEdition, nullptr},   {"btnStock", ServedBy::OtherEdition, nullptr},
    {"btnEmail", ServedBy::OtherEdition, nullptr},     {"btnFavorite", ServedBy::OtherEdition, nullptr},
    {"pmEmail", ServedBy::OtherEdition, nullptr},      {"pmNewMail", ServedBy::OtherEdition, nullptr},
};

} // namespace tessarin::mainform
