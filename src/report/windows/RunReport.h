// What the windows call to print: preview, print or PDF of a report, the designer, and the
// drop-down of saved layouts. Every failure is shown to the user and returned.
#pragma once

#include "report/Report.h"

#include <functional>

class QDialog;
class QMenu;
class QPrinter;
class QWidget;

namespace tessarin::report
{

enum class ReportMode { Preview, Print, Pdf };

// Prepares the report (telling the user when a damaged layout was replaced by the built-in
// one), then shows the preview, prints through the print dialog, or writes a PDF file to
// pdfPath (or to a file the user picks when pdfPath is "").
Status RunReport(const ReportRequest &request, ReportMode mode, QWidget *parent = nullptr,
                 const QString &pdfPath = {});

// Asks for a printer and prints a prepared report. A cancel is no error.
Status PrintReport(const Report &report, QWidget *parent);
// Writes a prepared report as PDF to `path`, or to a file the user picks when `path` is ""
// (a cancel is no error).
Status ExportReportPdf(const Report &report, const QString &path = {});

// Opens the designer on the request's layout. Layouts it saves go into the layout folder.
// Returns the saved file's path, or "" when nothing was saved.
QString DesignReport(const ReportRequest &request, QWidget *parent = nullptr);

// Fills a drop-down with the layout files of the layout folder made for `source`, each
// shown by its file name without ".frf"; choosing one calls `chosen` with its path.
void fillLayoutMenu(QMenu *menu, const QString &source,
                    const std::function<void(const QString &path)> &chosen);

// Tests: called with the printer instead of the print dialog (true: print), and with the
// preview or designer instead of running it modally.
using PrintDialogHook = std::function<bool(QPrinter &printer)>;
void setPrintDialogHook(PrintDialogHook hook);
using ReportDialogHook = std::function<void(QDialog &dialog)>;
void setReportDialogHook(ReportDialogHook hook);
// Runs a report dialog modally, or hands it to the hook.
void execReportDialog(QDialog &dialog);

} // namespace tessarin::report
