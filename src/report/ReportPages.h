// The pages of a report laid out for one paint device, and their painting. Pagination
// places every band in device dots within the device's paint area: the title on the first
// page, the column captions and the footer on every page, records where they fit, and a
// stretching rich-text area split across pages at line boundaries.
#pragma once

#include "report/ReportExpression.h"
#include "report/ReportLayout.h"

#include <QFont>
#include <QPen>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;
class QTextDocument;

namespace tessarin::report
{

struct PageItem {
    enum class Kind { Text, Rich, Line };
    Kind kind = Kind::Text;
    QRectF rect; // in dots within the paint area; a line runs from its top left to its top right
    QString text;
    QFont font;
    int flags = 0;
    bool pageNumbers = false; // [PAGE#] and [TOTALPAGES#] are filled in when painted
    std::shared_ptr<QTextDocument> document;
    double from = 0; // a rich item shows the document's part from this height down
    QPen pen;
};

struct ReportPage {
    std::vector<PageItem> items;
};

// Lays the report out for `device`, whose paint area is `area` dots large.
std::vector<ReportPage> paginate(const ReportLayout &layout, const ReportData &data,
                                 const ReportFunctions &functions, QPaintDevice &device, const QSizeF &area);

void paintPage(QPainter &painter, const ReportPage &page, int pageNumber, int pageCount);

} // namespace tessarin::report
