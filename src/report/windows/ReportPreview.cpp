/*
 * The preview window builds a toolbar of text-only actions and a QPrintPreviewWidget that draws
 * onto the window's own high-resolution printer. Whenever the widget rebuilds its pages it emits
 * paintRequested, and the report renders onto the printer it is given. previewChanged and the
 * paging actions both refresh the page label and enable or disable the paging actions. Print and
 * PDF hand the report to PrintReport and ExportReportPdf, which show their own failures. The
 * report is held by reference only, so it must stay alive as long as the window.
 */
#include "report/windows/ReportPreview.h"

#include "report/ReportLog.h"
#include "report/windows/RunReport.h"
#include "ui/Translate.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace tessarin::report
{

TReportPreviewFrm::TReportPreviewFrm(const Report &report, QWidget *parent)
    : TaForm(parent), m_report(report), m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("ReportPreviewFrm"));
    setWindowTitle(QStringLiteral("Preview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnPrint = addTool("btnPrint", QStringLiteral("Print"));
    btnPdf = addTool("btnPdf", QStringLiteral("PDF"));
    ToolBar->addSeparator();
    btnFirst = addTool("btnFirst", QStringLiteral("|<"));
    btnPrior = addTool("btnPrior", QStringLiteral("<"));
    outPage = new QLabel(ToolBar);
    outPage->setObjectName(QStringLiteral("outPage"));
    outPage->setMinimumWidth(70);
    outPage->setAlignment(Qt::AlignCenter);
    ToolBar->addWidget(outPage);
    btnNext = addTool("btnNext", QStringLiteral(">"));
    btnLast = addTool("btnLast", QStringLiteral(">|"));
    ToolBar->addSeparator();
    btnZoomIn = addTool("btnZoomIn", QStringLiteral("+"));
    btnZoomOut = addTool("btnZoomOut", QStringLiteral("-"));
    btnFitWidth = addTool("btnFitWidth", QStringLiteral("Width"));
    btnWholePage = addTool("btnWholePage", QStringLiteral("Page"));
    ToolBar->addSeparator();
    btnClose = addTool("btnClose", QStringLiteral("Close"));

    // The report sets up the printer's page before the preview widget is given that printer, so
    // the first pages already have the report's orientation and size.
    report.setUpPage(m_printer);
    PreviewBox = new QPrintPreviewWidget(&m_printer, this);
    PreviewBox->setObjectName(QStringLiteral("PreviewBox"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(PreviewBox, 1);

    connect(PreviewBox, &QPrintPreviewWidget::paintRequested, this,
            &TReportPreviewFrm::PreviewBoxPaintRequested);
    connect(PreviewBox, &QPrintPreviewWidget::previewChanged, this,
            &TReportPreviewFrm::PreviewBoxPreviewChanged);
    connect(btnPrint, &QAction::triggered, this, &TReportPreviewFrm::btnPrintClick);
    connect(btnPdf, &QAction::triggered, this, &TReportPreviewFrm::btnPdfClick);
    // Each paging action goes through showPage, which also refreshes the label and buttons at
    // once.
    connect(btnFirst, &QAction::triggered, this, [this] { showPage(1); });
    // Prior and Next only ever move one page from the current one; at the ends they are disabled
    // by PreviewBoxPreviewChanged.
    connect(btnPrior, &QAction::triggered, this, [this] { showPage(currentPage() - 1); });
    connect(btnNext, &QAction::triggered, this, [this] { showPage(currentPage() + 1); });
    connect(btnLast, &QAction::triggered, this, [this] { showPage(pageCount()); });
    connect(btnZoomIn, &QAction::triggered, this, [this] { PreviewBox->zoomIn(); });
    connect(btnZoomOut, &QAction::triggered, this, [this] { PreviewBox->zoomOut(); });
    connect(btnFitWidth, &QAction::triggered, this, [this] { PreviewBox->fitToWidth(); });
    connect(btnWholePage, &QAction::triggered, this, [this] { PreviewBox->fitInView(); });
    connect(btnClose, &QAction::triggered, this, &QDialog::accept);

    // Without a primary screen, a 1024 × 768 area is assumed. The window takes four fifths of the
    // width and nine tenths of the height, so 1920 × 1040 gives 1536 × 936.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableSize() : QSize(1024, 768);
    resize(available.width() * 4 / 5, available.height() * 9 / 10);
    ApplyLanguage(this);
    // updatePreview comes last, once every control exists; it makes the widget emit
    // paintRequested, which runs the first render.
    PreviewBox->updatePreview();
}

QAction *TReportPreviewFrm::addTool(const char *name, const QString &text)
{
    QAction *action = ToolBar->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Sets the page and refreshes the label and buttons immediately, without waiting on a signal.
void TReportPreviewFrm::showPage(int page)
{
    PreviewBox->setCurrentPage(page);
    PreviewBoxPreviewChanged();
}

int TReportPreviewFrm::pageCount() const
{
    return PreviewBox->pageCount();
}

int TReportPreviewFrm::currentPage() const
{
    return PreviewBox->currentPage();
}

// The preview widget calls this with its own printer each time it lays out its pages. Whatever
// render draws becomes the preview's pages.
void TReportPreviewFrm::PreviewBoxPaintRequested(QPrinter *printer)
{
    // Nobody acted yet: the preview shows what could be painted, the log says why not more.
    if (Status s = m_report.render(*printer); !s) qCWarning(lcReport) << "preview:" << s.message();
}

// The label reads "current / count". First and Prior are enabled only past page 1, and Next and
// Last only before the last page, so "1 / 1" disables all four.
void TReportPreviewFrm::PreviewBoxPreviewChanged()
{
    outPage->setText(QStringLiteral("%1 / %2").arg(currentPage()).arg(pageCount()));
    btnFirst->setEnabled(currentPage() > 1);
    btnPrior->setEnabled(currentPage() > 1);
    btnNext->setEnabled(currentPage() < pageCount());
    btnLast->setEnabled(currentPage() < pageCount());
}

// Printing uses a fresh printer and the print dialog, not the preview's printer.
void TReportPreviewFrm::btnPrintClick()
{
    (void)PrintReport(m_report, this); // shown to the user already
}

// No path is given, so ExportReportPdf asks the user for the target file.
void TReportPreviewFrm::btnPdfClick()
{
    (void)ExportReportPdf(m_report); // shown to the user already
}

} // namespace tessarin::report
