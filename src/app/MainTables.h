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
inline constexpr int kPanelSpare = 463; // what the panels after the first take of the window's width

inline const QStringList kWeekDayNames = {
    QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"), QStringLiteral("星期四"),
    QStringLiteral("星期五"), QStringLiteral("星期六"), QStringLiteral("星期日")};

} // namespace tessarin::mainform
