#include "ui/QtTranslations.h"

#include "ui/Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tessarin
{

QString QtTranslationLocale(const QString &langName)
{
    if (langName == QStringLiteral("中文(中国)")) return QStringLiteral("zh_CN");
    if (langName == QStringLiteral("中文(繁體)")) return QStringLiteral("zh_TW");
    return {};
}

bool UseQtTranslations(const QString &langName)
{
    static QTranslator *installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const QString locale = QtTranslationLocale(langName);
    // Month and weekday names of calendars and date boxes come from the default locale,
    // not from the catalogue: windows made from now on take the interface's.
    QLocale::setDefault(locale.isEmpty() ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                         : QLocale(locale));
    if (locale.isEmpty()) return true;
    auto *translator = new QTranslator;
    if (!translator->load(QStringLiteral("qt_") + locale,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qCWarning(logUi) << "Qt's translations for" << locale << "are not installed";
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace tessarin
