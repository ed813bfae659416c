#include "ui/QtTranslations.h"

#include "platform/LangFile.h"
#include "ui/Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace tessarin
{

namespace
{

// Texts of Qt's that its catalogues leave out, from the language file's section "QtTexts":
// the kinds the file dialogs' type column names (a folder above all). Other texts go on to
// Qt's catalogue.
class MissingQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        const auto is = [sourceText](const char *text) { return qstrcmp(sourceText, text) == 0; };
        if (is("Folder")) return GetLangStr(QStringLiteral("QtTexts"), QStringLiteral("Folder"));
        if (is("Drive")) return GetLangStr(QStringLiteral("QtTexts"), QStringLiteral("Drive"));
        if (is("Shortcut") || is("Alias"))
            return GetLangStr(QStringLiteral("QtTexts"), QStringLiteral("Shortcut"));
        if (is("File")) return GetLangStr(QStringLiteral("QtTexts"), QStringLiteral("File"));
        if (is("%1 File")) return GetLangStr(QStringLiteral("QtTexts"), QStringLiteral("SuffixFile"));
        return {};
    }
    bool isEmpty() const override { return false; }
};

} // namespace

QString QtTranslationLocale(const QString &langName)
{
    if (langName == QStringLiteral("中文(中国)")) return QStringLiteral("zh_CN");
    if (langName == QStringLiteral("中文(繁體)")) return QStringLiteral("zh_TW");
    return {};
}

bool UseQtTranslations(const QString &langName)
{
    // Installed once: it reads whichever language file is active.
    static QPointer<MissingQtTexts> missing;
    if (!missing) {
        missing = new MissingQtTexts(QCoreApplication::instance());
        QCoreApplication::installTranslator(missing);
    }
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
