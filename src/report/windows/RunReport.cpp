/*
 * Runs reports for the windows. RunReport prepares a report in its own scope, shows any notice or
 * failure, then, depending on the mode, opens the preview window, prints through PrintReport or
 * writes a PDF through ExportReportPdf. Two function-local hooks can replace the print dialog and
 * the modal run of a dialog; while a hook is empty, the real dialog runs. DesignReport also makes
 * sure the layout folder exists and returns the path the designer saved to. fillLayoutMenu turns
 * the listed layout files into menu actions.
 */
#include "report/windows/RunReport.h"

#include "platform/LangFile.h"
#include "report/LayoutFolder.h"
#include "report/windows/ReportDesigner.h"
#include "report/windows/ReportPreview.h"
#include "ui/Messages.h"

#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>

namespace tessarin::report
{

namespace
{

// A function-local static exists from its first use, whichever file calls first; an empty
// std::function means no hook is set.
PrintDialogHook &printDialogHook()
{
    static PrintDialogHook hook;
    return hook;
}

ReportDialogHook &reportDialogHook()
{
    static ReportDialogHook hook;
    return hook;
}

// Shows a failure where the user acted and hands it on.
Status shown(const Status &status)
{
    // Only a failure is shown; the status is returned unchanged, so callers can show and hand it
    // on in one step.
    if (!status) ShowMsg(status.message());
    return status;
}

// Prepares a report; a replaced layout is explained before the report runs.
Status prepared(Report &report, const ReportRequest &request)
{
    const Status s = report.prepare(request);
    if (!report.notice().isEmpty()) ShowMsg(report.notice());
    // A failure whose text equals the notice is not shown a second time.
    if (!s && s.message() != report.notice()) ShowMsg(s.message());
    return s;
}

} // namespace

void setPrintDialogHook(PrintDialogHook hook)
{
    printDialogHook() = std::move(hook);
}

void setReportDialogHook(ReportDialogHook hook)
{
    reportDialogHook() = std::move(hook);
}

void execReportDialog(QDialog &dialog)
{
    if (reportDialogHook())
        reportDialogHook()(dialog);
    else
        dialog.exec();
}

Status PrintReport(const Report &report, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    report.setUpPage(printer);
    // The document name is the layout title, or the layout name when the title is empty.
    printer.setDocName(report.layout().title.isEmpty() ? report.layout().name : report.layout().title);
    bool accepted = false;
    if (printDialogHook()) {
        accepted = printDialogHook()(printer);
    } else {
        QPrintDialog dialog(&printer, parent);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    // A cancelled dialog returns an empty Status, so nothing is shown.
    if (!accepted) return {};
    return shown(report.render(printer));
}

Status ExportReportPdf(const Report &report, const QString &path)
{
    QString target = path;
    if (target.isEmpty()) {
        const QString initial =
            report.layout().title.isEmpty() ? report.layout().name : report.layout().title;
        // The suggested file name is the title, or else the name, plus ".pdf": a title "Contacts"
        // suggests "Contacts.pdf".
        target = AskOpenFile(initial + QStringLiteral(".pdf"), GetLangStr(QStringLiteral("RptSavePdf")),
                             GetLangStr(QStringLiteral("RptPdfFile")), QStringLiteral("pdf"));
        if (target.isEmpty()) return {};
        // A name picked without the extension gets it appended, so "list" becomes "list.pdf",
        // while "LIST.PDF" stays as it is.
        if (!target.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) target += QStringLiteral(".pdf");
    }
    return shown(report.exportPdf(target));
}

Status RunReport(const ReportRequest &request, ReportMode mode, QWidget *parent, const QString &pdfPath)
{
    Report report;
    if (Status s = prepared(report, request); !s) return s;
    switch (mode) {
    case ReportMode::Preview: {
        // The preview holds the report by reference; both live in this block, and the dialog has
        // been run before the report goes.
        TReportPreviewFrm preview(report, parent);
        execReportDialog(preview);
        return {};
    }
    case ReportMode::Print:
        return PrintReport(report, parent);
    case ReportMode::Pdf:
        return ExportReportPdf(report, pdfPath);
    }
    return {};
}

QString DesignReport(const ReportRequest &request, QWidget *parent)
{
    Report report;
    if (!prepared(report, request)) return {};
    // The designer saves into the layout folder, so the folder must exist before it opens; a
    // failure is shown and nothing is saved.
    if (!shown(ensureLayoutFolder())) return {};
    TReportDesignFrm designer(report.layout(), request, parent);
    execReportDialog(designer);
    return designer.savedPath();
}

void fillLayoutMenu(QMenu *menu, const QString &source,
                    const std::function<void(const QString &path)> &chosen)
{
    // clear drops the actions of a previous fill, so refilling does not stack entries.
    menu->clear();
    for (const LayoutFile &file : listLayouts(source)) {
        QAction *action = menu->addAction(file.title);
        const QString path = file.path;
        // Each action captures its own copy of the path; with the menu as context, the connection
        // ends when the menu goes.
        QObject::connect(action, &QAction::triggered, menu, [chosen, path] { chosen(path); });
    }
}

} // namespace tessarin::report
