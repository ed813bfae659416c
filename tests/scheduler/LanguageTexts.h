// The recurrence texts of the shipped language files (data/language, UTF-8 in the
// repository, GBK once staged), read the way the program reads its language file.
#pragma once

#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "scheduler/RecurrenceTexts.h"

#include <QFile>

namespace tessarin::test
{

inline LangFile shippedLanguageFile(const QString &name)
{
    QFile file(QStringLiteral(TESSARIN_LANGUAGE_DIR "/") + name + QStringLiteral(".ini"));
    if (!file.open(QIODevice::ReadOnly)) qFatal("no language file %s", qPrintable(file.fileName()));
    return LangFile::parse(toGbk(QString::fromUtf8(file.readAll())));
}

inline RecurrenceTexts shippedTexts(const QString &name)
{
    const LangFile file = shippedLanguageFile(name);
    return RecurrenceTexts::fromLookup(
        [&file](const QString &section, const QString &key) { return file.text(section, key); });
}

inline const QString Chinese = QStringLiteral("中文(中国)");
inline const QString English = QStringLiteral("English");
inline const QString Traditional = QStringLiteral("中文(繁體)");

} // namespace tessarin::test
