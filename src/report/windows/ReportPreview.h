// TReportPreviewFrm: the preview of a prepared report, page by page, with printing, PDF
// export, paging and zoom. Its texts come from the language section "ReportPreviewFrm".
#pragma once

#include "report/Report.h"
#include "ui/TaForm.h"

#include <QPrinter>

class QAction;
class QLabel;
class QPrintPreviewWidget;
class QToolBar;

namespace tessarin::report
{

class TReportPreviewFrm : public TaForm
{
    Q_OBJECT
public:
    // The report must outlive the window.
    explicit TReportPreviewFrm(const Report &report, QWidget *parent = nullptr);

    QToolBar *ToolBar;
    QAction *btnPrint;
    QAction *btnPdf;
    QAction *btnFirst;
    QAction *btnPrior;
    QAction *btnNext;
    QAction *btnLast;
    QAction *btnZoomIn;
    QAction *btnZoomOut;
    QAction *btnFitWidth;
    QAction *btnWholePage;
    QAction *btnClose;
    QLabel *outPage;
    QPrintPreviewWidget *PreviewBox;

    int pageCount() const;
    int currentPage() const;

public Q_SLOTS:
    void btnPrintClick();
    void btnPdfClick();
    void PreviewBoxPaintRequested(QPrinter *printer);
    void PreviewBoxPreviewChanged();

private:
    QAction *addTool(const char *name, const QString &text);
    void showPage(int page);

    const Report &m_report;
    QPrinter m_printer;
};

} // namespace tessarin::report
