/*
 * Keeps the active language file in one static ActiveFile and fills it lazily: ActiveLangFile()
 * and the GetLangStr() helpers open session().LangName's file on first use, OpenLangFile()
 * replaces it and CloseLangFile() empties it. Parsing turns GBK bytes into a hash from lower-cased
 * section names to hashes of lower-cased keys, so every lookup lower-cases its arguments the same
 * way.
 */
#include "platform/LangFile.h"

#include "platform/Gbk.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessarin
{

namespace
{

const QString kMisc = QStringLiteral("misc");
const QString kFallback = QStringLiteral("English.ini");

struct ActiveFile {
    LangFile file;
    // Kept apart from the contents, so an empty file left by a failed open still counts as loaded
    // and is not read again on every lookup.
    bool loaded = false;
};

ActiveFile &active()
{
    static ActiveFile instance;
    return instance;
}

QString languageFolder()
{
    return shippedPath() + QStringLiteral("language/");
}

} // namespace

LangFile LangFile::parse(const QByteArray &gbkBytes)
{
    LangFile result;
    QString section;
    bool inSection = false;
    const QString content = fromGbk(gbkBytes);
    // Splits on line feeds only; the trim then removes the carriage return of CRLF lines.
    for (QStringView line : QStringView(content).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A line that starts with "[" but lacks "]" turns sections off, so the keys after it
            // are skipped until the next valid header.
            inSection = close > 0;
            if (inSection) section = line.mid(1, close - 1).trimmed().toString().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines before any header, and lines with nothing before "=", are dropped.
        if (!inSection || eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toString().toLower();
        QStringView value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        QHash<QString, QString> &keys = result.m_sections[section];
        // Because names are lower-cased, "[A]" and "[a]" merge into one section, and the first
        // value for a key in either wins.
        if (!keys.contains(key))
            keys.insert(key, value.toString().replace(QStringLiteral("*|*"), QStringLiteral("\n")));
    }
    return result;
}

QString LangFile::text(const QString &section, const QString &key) const
{
    const auto s = m_sections.constFind(section.toLower());
    if (s == m_sections.cend()) return {};
    return s->value(key.toLower());
}

bool LangFile::contains(const QString &section, const QString &key) const
{
    const auto s = m_sections.constFind(section.toLower());
    return s != m_sections.cend() && s->contains(key.toLower());
}

QStringList LangFile::keys(const QString &section) const
{
    return m_sections.value(section.toLower()).keys();
}

QStringList LangFile::sections() const
{
    return m_sections.keys();
}

QString GetSystemLanguageName(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    if (language == QLocale::C || language == QLocale::AnyLanguage) return {};
    const QLocale::Territory territory = locale.territory();
    if (language == QLocale::Chinese) {
        const bool traditional = territory == QLocale::Taiwan || territory == QLocale::HongKong ||
                                 territory == QLocale::Macao ||
                                 locale.script() == QLocale::TraditionalChineseScript;
        return traditional ? QStringLiteral("中文(繁體)") : QStringLiteral("中文(中国)");
    }
    QString name = QLocale::languageToString(language);
    if (territory != QLocale::AnyTerritory)
        name += QStringLiteral(" (") + QLocale::territoryToString(territory) + u')';
    const qsizetype close = name.indexOf(u')');
    return close < 0 ? name : name.left(close + 1);
}

QString GetSystemLanguageName()
{
    return GetSystemLanguageName(QLocale::system());
}

const LangFile &OpenLangFile(const QString &fileName)
{
    ActiveFile &a = active();
    QString path = languageFolder() + fileName;
    if (fileName.isEmpty() || !QFileInfo::exists(path)) path = languageFolder() + kFallback;
    QFile file(path);
    a.file = file.open(QIODevice::ReadOnly) ? LangFile::parse(file.readAll()) : LangFile();
    // The name is kept only when a file was read; a failed open leaves an empty file and an empty
    // name, yet loaded is still set.
    if (file.isOpen()) a.file.m_fileName = QFileInfo(path).fileName();
    a.loaded = true;
    return a.file;
}

bool LangFileLoaded()
{
    return active().loaded;
}

const LangFile &ActiveLangFile()
{
    // Opening happens on the first lookup, so session().LangName must be set before any text is
    // read.
    if (!active().loaded) OpenLangFile(session().LangName + QStringLiteral(".ini"));
    return active().file;
}

QString GetLangStr(const QString &key)
{
    // Short form for the "misc" section; text() lower-cases both names.
    return ActiveLangFile().text(kMisc, key);
}

QString GetLangStr(const QString &section, const QString &key)
{
    return ActiveLangFile().text(section, key);
}

QStringList ListLanguageFiles()
{
    // Files only, sorted by name; a missing folder gives an empty list.
    return QDir(languageFolder()).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
}

void CloseLangFile()
{
    // Assigning a default ActiveFile clears loaded, so the next ActiveLangFile() opens the file
    // again.
    active() = ActiveFile();
}

} // namespace tessarin
