/*
 * Checks, lays out and outputs reports. prepare binds the request's data and functions, then picks
 * a layout: an explicit path, else a file named after the report in the layout folder, else the
 * built-in layout, keeping a notice when a file had to be replaced. use copies the layout, applies
 * the request's object texts and checks every column field and expression against the data. render
 * paginates onto any paged device, and exportPdf renders to a temporary file that is renamed when
 * complete. render fails with RptNoData until a prepare has bound data.
 */
#include "report/Report.h"

#include "platform/LangFile.h"
#include "report/LayoutFolder.h"
#include "report/ReportLog.h"
#include "report/ReportPages.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>

namespace tessarin::report
{

namespace
{

// Every text of a layout that may hold expressions.
QStringList layoutTexts(const ReportLayout &layout)
{
    QStringList texts{layout.title, layout.footer};
    for (const ReportObject &o : layout.recordObjects)
        texts.append(o.text);
    for (const ReportObject &o : layout.footerObjects)
        texts.append(o.text);
    for (const ReportColumn &c : layout.columns)
        texts.append(c.caption);
    return texts;
}

} // namespace

Status Report::check(const ReportLayout &layout) const
{
    // Columns are checked before expressions, so an unknown field is reported first; the first
    // failure ends the check.
    for (const ReportColumn &c : layout.columns) {
        if (m_data->fieldIndex(c.field) < 0)
            return Status::error(GetLangStr(QStringLiteral("RptUnknownName")).arg(c.field));
    }
    for (const QString &text : layoutTexts(layout)) {
        if (Status s = checkText(text, *m_data, m_functions); !s) return s;
    }
    return {};
}

Status Report::use(const ReportLayout &layout, const ReportRequest &request)
{
    m_layout = layout;
    for (auto it = request.objectTexts.cbegin(); it != request.objectTexts.cend(); ++it) {
        // Texts for object names the layout does not hold are ignored.
        if (ReportObject *o = m_layout.object(it.key())) o->text = it.value();
    }
    // Checked after the overrides, so replaced texts are checked as well.
    return check(m_layout);
}

Status Report::prepare(const ReportLayout &layout, const ReportRequest &request)
{
    if (!request.data) return Status::error(GetLangStr(QStringLiteral("RptNoData")));
    // Replaces data bound by an earlier prepare.
    m_data.emplace(*request.data, request.rows);
    m_functions = request.functions;
    m_notice.clear();
    return use(layout, request);
}

Status Report::prepare(const ReportRequest &request)
{
    if (!request.data) return Status::error(GetLangStr(QStringLiteral("RptNoData")));
    m_data.emplace(*request.data, request.rows);
    m_functions = request.functions;
    // Cleared so a notice from an earlier prepare does not carry over.
    m_notice.clear();

    QString path = request.layoutPath;
    if (path.isEmpty()) {
        const QString named = layoutPath(request.name);
        // A named file is tried only when it exists; a title layoutPath refuses goes straight to
        // the built-in layout.
        if (!named.isEmpty() && QFileInfo::exists(named)) path = named;
    }
    if (!path.isEmpty()) {
        ReportLayout layout;
        Status s = loadLayoutFile(path, &layout);
        // A file that loads but fails the check is replaced just like one that cannot be read.
        if (s) s = use(layout, request);
        if (s) return s;
        qCWarning(lcReport) << "layout" << path << "replaced by the built-in one:" << s.message();
        // The reason is kept for the caller, and the built-in layout is tried next.
        m_notice = s.message() + u'\n' + GetLangStr(QStringLiteral("RptUseBuiltIn"));
    }
    // With no report name, the built-in is looked up by the file's base name: a path ending in
    // "Week.frf" looks for built-in "Week".
    const QString name = request.name.isEmpty() ? QFileInfo(path).completeBaseName() : request.name;
    const std::optional<ReportLayout> builtIn = builtInLayout(name);
    if (!builtIn) {
        // When both fail, the file's reason is reported rather than the missing built-in.
        if (!m_notice.isEmpty()) return Status::error(m_notice);
        return Status::error(GetLangStr(QStringLiteral("RptNoLayout")).arg(name));
    }
    return use(*builtIn, request);
}

void Report::setUpPage(QPagedPaintDevice &device) const
{
    device.setPageLayout(QPageLayout(QPageSize(m_layout.pageSize), m_layout.orientation, m_layout.margins,
                                     QPageLayout::Millimeter));
}

Status Report::render(QPagedPaintDevice &device, int *pageCount) const
{
    if (!m_data) return Status::error(GetLangStr(QStringLiteral("RptNoData")));
    setUpPage(device);
    // Taken after the page layout is set, in device pixels at its logical DPI, so pagination
    // measures the same area the painter draws on.
    const QRectF area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const std::vector<ReportPage> pages = paginate(m_layout, *m_data, m_functions, device, area.size());
    QPainter painter;
    if (!painter.begin(&device)) return Status::error(GetLangStr(QStringLiteral("RptOutputFailed")));
    for (size_t i = 0; i < pages.size(); ++i) {
        // A new page is started only between pages, never before the first.
        if (i > 0 && !device.newPage()) return Status::error(GetLangStr(QStringLiteral("RptOutputFailed")));
        // Page numbers given to paintPage start at 1, along with the total.
        paintPage(painter, pages[i], int(i) + 1, int(pages.size()));
    }
    if (!painter.end()) return Status::error(GetLangStr(QStringLiteral("RptOutputFailed")));
    // The page count is written only when every page was output.
    if (pageCount) *pageCount = int(pages.size());
    return {};
}

Status Report::exportPdf(const QString &path, int *pageCount) const
{
    // Written beside the target and renamed when complete, so a failed export keeps an
    // earlier file whole.
    const QString partial = path + QStringLiteral(".part");
    {
        // The inner scope destroys the writer before the rename, so the PDF is finished on disk
        // first.
        QPdfWriter writer(partial);
        // 300 dots per inch, so render's pixel area is the page's paint rectangle at that
        // resolution.
        writer.setResolution(300);
        writer.setTitle(m_layout.title.isEmpty() ? m_layout.name : m_layout.title);
        writer.setCreator(QStringLiteral("Tessarin"));
        if (Status s = render(writer, pageCount); !s) {
            QFile::remove(partial);
            // Both failure paths give the same message, naming the target rather than the partial
            // file.
            return Status::error(GetLangStr(QStringLiteral("RptPdfFailed")).arg(path));
        }
    }
    // On POSIX, rename replaces an existing target in one step, so readers see either the old file
    // or the new one.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(partial);
        return Status::error(GetLangStr(QStringLiteral("RptPdfFailed")).arg(path));
    }
    return {};
}

} // namespace tessarin::report
