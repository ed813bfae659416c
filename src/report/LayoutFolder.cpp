/*
 * Derives layout folders and report names from the session's active language and loads the
 * fallback layouts compiled into resources. The layout folder is appPath() + "language/" +
 * LangName + "/", with English when no language is set. Built-in layouts are searched in three
 * resource folders ordered by the active language. listLayouts reads the folder, layoutPath only
 * composes a path, and ensureLayoutFolder creates the folder.
 */
#include "report/LayoutFolder.h"

#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessarin::report
{

namespace
{

const QString kExtension = QStringLiteral(".frf");

// The folders of the built-in layouts (resources under :/report/), the active language's first.
QStringList builtInFolders()
{
    const QString &lang = session().LangName;
    // E.g. a traditional Chinese language searches zh_TW, then zh_CN, then English; any
    // non-Chinese language starts with English.
    if (!session().isChinese())
        return {QStringLiteral("English"), QStringLiteral("zh_CN"), QStringLiteral("zh_TW")};
    if (lang.contains(u'繁'))
        return {QStringLiteral("zh_TW"), QStringLiteral("zh_CN"), QStringLiteral("English")};
    return {QStringLiteral("zh_CN"), QStringLiteral("zh_TW"), QStringLiteral("English")};
}

} // namespace

QString taskListReportName()
{
    return session().isChinese() ? QStringLiteral("RptTaskList") : QStringLiteral("RptTaskListEn");
}

QString addrBookReportName()
{
    return session().isChinese() ? QStringLiteral("RptAddrBook") : QStringLiteral("RptAddrBooken");
}

QString layoutFolder()
{
    // With no language chosen yet, the English folder is used.
    const QString lang = session().LangName.isEmpty() ? QStringLiteral("English") : session().LangName;
    return appPath() + QStringLiteral("language/") + lang + u'/';
}

Status ensureLayoutFolder()
{
    if (QDir().mkpath(layoutFolder())) return {};
    return Status::error(GetLangStr(QStringLiteral("RptFileUnwritable")).arg(layoutFolder()));
}

std::optional<ReportLayout> builtInLayout(const QString &name)
{
    for (const QString &folder : builtInFolders()) {
        QFile file(QStringLiteral(":/report/") + folder + u'/' + name + kExtension);
        ReportLayout layout;
        // A resource that is missing or fails to parse moves the search on to the next language.
        if (file.open(QIODevice::ReadOnly) && parseLayout(file.readAll(), &layout)) return layout;
    }
    return std::nullopt;
}

QList<LayoutFile> listLayouts(const QString &source)
{
    QList<LayoutFile> files;
    const QDir folder(layoutFolder());
    const QFileInfoList entries =
        folder.entryInfoList({QStringLiteral("*") + kExtension}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!source.isEmpty()) {
            QFile file(entry.filePath());
            ReportLayout layout;
            // A file is dropped only when it parses and names a different source, case ignored; a
            // layout with no source is kept for every source.
            if (file.open(QIODevice::ReadOnly) && parseLayout(file.readAll(), &layout) &&
                !layout.source.isEmpty() && layout.source.compare(source, Qt::CaseInsensitive) != 0)
                continue;
        }
        // completeBaseName keeps inner dots: "Week.v2.frf" is listed as "Week.v2".
        files.append({entry.completeBaseName(), entry.filePath()});
    }
    return files;
}

QString layoutPath(const QString &title)
{
    const QString t = title.trimmed();
    // Checked after trimming, so "  Week " names "Week.frf", while "..", ".hidden", "sub/x" and
    // "a\b" all give "".
    if (t.isEmpty() || t.contains(u'/') || t.contains(u'\\') || t.startsWith(u'.') || t.contains(QChar(0)))
        return {};
    return layoutFolder() + t + kExtension;
}

} // namespace tessarin::report
