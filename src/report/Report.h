// Report: one run of a report over data, ready to be painted onto a printer, the preview
// or a PDF file. A window fills a ReportRequest (the report's name, its data, the memo
// texts and functions of the program) and prepares it; the report windows then show,
// print or export it.
#pragma once

#include "report/ReportData.h"
#include "report/ReportExpression.h"
#include "report/ReportLayout.h"

#include <optional>

class QPagedPaintDevice;

namespace tessarin::report
{

struct ReportRequest {
    // The report: its layout is the file name + ".frf" of the layout folder when that
    // exists, else the built-in layout of that name.
    QString name;
    // A layout file chosen instead (from a drop-down); "" for the named report's.
    QString layoutPath;
    TDataSet *data = nullptr;
    ReportData::Rows rows = ReportData::Rows::All;
    ReportFunctions functions;
    // Texts of memo objects filled by the program, by object name ("memo4").
    QHash<QString, QString> objectTexts;
};

class Report
{
public:
    // Loads the layout the request names and checks it against the data and functions. A
    // layout file that cannot be read, or names fields or functions that are not there, is
    // replaced by the built-in layout of the report, and notice() says why. Fails when no
    // layout can print the data.
    Status prepare(const ReportRequest &request);
    // Uses the given layout (the designer's preview); no built-in replaces it.
    Status prepare(const ReportLayout &layout, const ReportRequest &request);

    // A message for the user about a replaced layout ("" when none was replaced).
    const QString &notice() const { return m_notice; }
    const ReportLayout &layout() const { return m_layout; }

    // Gives the device the layout's paper, orientation and margins.
    void setUpPage(QPagedPaintDevice &device) const;
    // Sets the device up, lays the report out for it and paints every page. pageCount,
    // when given, receives the number of pages.
    Status render(QPagedPaintDevice &device, int *pageCount = nullptr) const;
    // Writes the report as a PDF file.
    Status exportPdf(const QString &path, int *pageCount = nullptr) const;

private:
    Status check(const ReportLayout &layout) const;
    Status use(const ReportLayout &layout, const ReportRequest &request);

    ReportLayout m_layout;
    std::optional<ReportData> m_data;
    ReportFunctions m_functions;
    QString m_notice;
};

} // namespace tessarin::report
