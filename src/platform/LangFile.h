// Language files: every text the user sees comes from the INI file of the active language
// in appPath() + "language/", read as GBK. Section and key names match without regard to
// letter case; "*|*" in a value is a line break. The active file is parsed once into a
// hash and kept until another file is opened. A missing key reads as the empty text.
#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace tessarin
{

// One parsed language file.
class LangFile
{
public:
    // Parses GBK bytes. Lines that are neither "[section]" nor "key=value" are skipped;
    // the first of two equal keys wins. A value enclosed in double quotes loses the
    // quotes and keeps its blanks, so texts that are joined with names can carry them.
    static LangFile parse(const QByteArray &gbkBytes);

    // The value with every "*|*" turned into a line break; "" when missing.
    QString text(const QString &section, const QString &key) const;
    bool contains(const QString &section, const QString &key) const;
    // Keys of a section in lower case (the tests compare files with it).
    QStringList keys(const QString &section) const;
    QStringList sections() const;

    // File name the file was read from ("" when it was not read from a file).
    QString fileName() const { return m_fileName; }

private:
    friend const LangFile &OpenLangFile(const QString &fileName);
    QHash<QString, QHash<QString, QString>> m_sections; // lower-case names
    QString m_fileName;
};

// The user's language name from the locale: "中文(中国)" for simplified Chinese,
// "中文(繁體)" for zh_TW, zh_HK, zh_MO and the traditional script, otherwise the
// English display name cut after its first ")" ("English (United States)"), which finds
// no file and so means English. The C locale gives "".
QString GetSystemLanguageName(const QLocale &locale);
QString GetSystemLanguageName();

// Reads appPath() + "language/" + fileName, or "English.ini" there when that file does
// not exist, and makes it the active file. When neither exists the active file is empty
// and every key reads as "". Returns the active file.
const LangFile &OpenLangFile(const QString &fileName);

// True once a file was opened (OpenLangFile, or the first GetLangStr).
bool LangFileLoaded();

// The active file; opens session().LangName + ".ini" when none is loaded yet.
const LangFile &ActiveLangFile();

// Text of key in section "Misc" of the active file.
QString GetLangStr(const QString &key);
// Text of key in the named section of the active file.
QString GetLangStr(const QString &section, const QString &key);

// Names of the files "*.ini" in appPath() + "language/", sorted.
QStringList ListLanguageFiles();

// Forgets the active file, so the next use opens session().LangName's file again.
void CloseLangFile();

} // namespace tessarin
