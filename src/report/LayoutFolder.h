// Where layouts come from. Each language has a layout folder, appPath() + "language/" +
// LangName + "/", holding its "*.frf" files: the shipped layouts of its reports and those
// the user saved from the designer. The shipped layouts are also built into the program,
// so that a report still prints when its file is missing or damaged.
#pragma once

#include "report/ReportLayout.h"

#include <QList>
#include <optional>

namespace tessarin::report
{

// The names of the reports of the windows, for the active language.
QString taskListReportName(); // "RptTaskList", or "RptTaskListEn" for a language that is not Chinese
QString addrBookReportName(); // "RptAddrBook", or "RptAddrBooken"
inline QString noteBookReportName()
{
    return QStringLiteral("NoteBook");
}

// The active language's layout folder, with a trailing "/".
QString layoutFolder();
// Creates the layout folder when it is missing.
Status ensureLayoutFolder();

// The built-in layout of a report: the active language's one, else any language's.
std::optional<ReportLayout> builtInLayout(const QString &name);

struct LayoutFile {
    QString title; // the file name without ".frf", as the drop-downs show it
    QString path;
};
// The layout files of the layout folder, sorted by title. With a source, files made for
// another kind of data are left out (a file that cannot be read stays in the list, so
// that choosing it explains the fault).
QList<LayoutFile> listLayouts(const QString &source = {});

// The path of a layout file named `title` in the layout folder, or "" when the title is
// no plain file name (separators, "..", empty).
QString layoutPath(const QString &title);

} // namespace tessarin::report
