// Qt's own texts (message box buttons, file dialogs, the context menu of text boxes, print
// dialogs) in the interface language: Qt's translation catalogues for 简体 and 繁體, from
// the system's Qt translations folder. The few texts those catalogues lack (the file
// dialogs' "Folder") come from the language file's section "QtTexts".
#pragma once

#include <QString>

namespace tessarin
{

// Installs the catalogue of the language named `langName` ("中文(中国)", "中文(繁體)"), or
// none for any other language; replaces the one installed before. The language's locale
// becomes the default, so that calendars made afterwards name months and weekdays in it. False when the
// language has a catalogue but it could not be loaded (Qt's texts then stay English).
bool UseQtTranslations(const QString &langName);

// The locale name of a language's Qt catalogue ("zh_CN", "zh_TW"), or "" for none.
QString QtTranslationLocale(const QString &langName);

} // namespace tessarin
