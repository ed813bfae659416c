/*
 * Lays a report out into pages of positioned items in device dots, then paints one page from those
 * items. A Paginator measures the column widths and the footer height first, because each new page
 * takes its records' bottom limit from the footer height. It then walks the data rows, adding a
 * table row and a band of free objects for each row. The running position m_y, the page's body top
 * and its bottom limit are shared by every placing step, and startPage resets them whenever a row
 * or object does not fit. Rich-text areas are held as shared QTextDocuments, and each page keeps
 * only the height from which its slice starts. Page numbers are filled in at paint time, when the
 * page count is known.
 */
#include "report/ReportPages.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace tessarin::report
{

namespace
{

// Spacings in millimetres, turned into dots by mm() at each use.
constexpr double kCellPadMm = 1.0;
constexpr double kTitleGapMm = 4.0;
constexpr double kFooterGapMm = 3.0;
constexpr double kRecordGapMm = 4.0;
// A rich-text slice is drawn this much inside its cut: the line boxes that Qt tests
// against the clip run a little past the line bottoms that choose the cut.
constexpr double kSliceInsetMm = 0.15;

// The bottom of the last line of `document` that ends after `from` and at or above
// `limit`; `limit` when no line does (a line taller than a page is cut).
double lineBreakBefore(const QTextDocument &document, double from, double limit)
{
    // The search starts at `from`, so a line that ends at or above it never counts and each cut
    // moves down. For example, with from 0, limit 100 and line bottoms 40, 80 and 120, the result
    // is 80.
    double best = from;
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        const double top = layout->blockBoundingRect(block).top();
        // A block that starts below the limit can hold no line that fits.
        if (!lines || top > limit) continue;
        for (int i = 0; i < lines->lineCount(); ++i) {
            // Line rectangles are relative to their block, so the block's top is added.
            const double bottom = top + lines->lineAt(i).rect().bottom();
            if (bottom <= limit && bottom > best) best = bottom;
        }
    }
    // When no whole line fits, as with a single 120-high line and a limit of 100, the cut falls at
    // 100, inside the line.
    return best > from ? best : limit;
}

// A record object evaluated for one row, with its place in the band (dots) after the
// objects above it have grown.
struct PlacedObject {
    const ReportObject *object = nullptr;
    QString text;
    // Shared with the page items, so every slice of a split area paints from one laid-out
    // document.
    std::shared_ptr<QTextDocument> document;
    // Band position in dots, already shifted by the growth of the objects above.
    double y = 0;
    // Height in dots: the designed height, or more when the object stretches.
    double height = 0;
};

// Each instance lays out one report for one device, and run() gives its pages away.
class Paginator
{
public:
    // Both axes use the vertical logical DPI; at 300 DPI, one millimetre is about 11.81 dots.
    Paginator(const ReportLayout &layout, const ReportData &data, const ReportFunctions &functions,
              QPaintDevice &device, const QSizeF &area)
        : m_layout(layout), m_data(data), m_functions(functions), m_device(device), m_area(area),
          m_dotsPerMm(device.logicalDpiY() / 25.4)
    {
        // Both values must be ready before run(), because startPage places captions with the
        // column widths and takes the page bottom from the footer height.
        layOutColumns();
        m_footerHeight = footerHeight();
    }

    std::vector<ReportPage> run()
    {
        // A first page is always started, so even a report with no rows has one page with its
        // title and footer.
        startPage();
        for (int row = 0; row < m_data.rowCount(); ++row) {
            if (row > 0 && m_layout.recordNewPage) startPage();
            // A row can have both a table line and a band of free objects; the band goes below the
            // table line.
            if (!m_layout.columns.isEmpty()) placeColumnsRow(row);
            if (!m_layout.recordObjects.isEmpty()) placeObjects(row);
        }
        // The pages are moved out, so run() is meant to be called once.
        return std::move(m_pages);
    }

private:
    double mm(double v) const { return v * m_dotsPerMm; }
    ReportPage &page() { return m_pages.back(); }
    // Captions and title lie above m_bodyTop, so only records move m_y past it.
    bool pageHasRecords() const { return m_y > m_bodyTop; }

    // Row -1 is used for the title and footer, which belong to no record.
    ExpressionContext context(int row) const { return {&m_data, row, &m_functions}; }

    double textHeight(const QString &text, const QFont &font, double width) const
    {
        const QFontMetricsF metrics(font, &m_device);
        // Empty text still takes one line's height, so an empty cell keeps the row's height.
        if (text.isEmpty()) return metrics.height();
        // The 1e9 height lets wrapping run with no vertical limit.
        return metrics.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap, text).height();
    }

    void addText(const QRectF &rect, const QString &text, const QFont &font, Qt::Alignment align,
                 bool pageNumbers = false)
    {
        // Empty text adds no item, but its space has already been counted by the caller.
        if (text.isEmpty()) return;
        PageItem item;
        item.rect = rect;
        item.text = text;
        item.font = font;
        // Every text is top-aligned and word-wrapped; only the horizontal alignment comes from the
        // caller.
        item.flags = int(align | Qt::AlignTop | Qt::TextWordWrap);
        item.pageNumbers = pageNumbers;
        page().items.push_back(std::move(item));
    }

    void addLine(double y, double widthMm, const QColor &color)
    {
        PageItem item;
        item.kind = PageItem::Kind::Line;
        // A line is stored as a zero-height rectangle across the full area width; its pen width is
        // given in mm.
        item.rect = QRectF(0, y, m_area.width(), 0);
        item.pen = QPen(color, mm(widthMm));
        page().items.push_back(std::move(item));
    }

    // Column widths scaled down when they are wider than the page.
    void layOutColumns()
    {
        // Columns wider than the page in total shrink proportionally; narrower ones are never
        // widened. At 10 dots/mm, widths of 100 and 150 mm give 2500 dots; on a 2000-dot area the
        // scale is 0.8, so the columns become 800 and 1200 dots wide at x 0 and 800.
        double total = 0;
        for (const ReportColumn &c : m_layout.columns)
            total += mm(c.width);
        const double scale = total > m_area.width() ? m_area.width() / total : 1.0;
        double x = 0;
        for (const ReportColumn &c : m_layout.columns) {
            m_columnX.append(x);
            m_columnWidth.append(mm(c.width) * scale);
            x += mm(c.width) * scale;
        }
    }

    double footerHeight() const
    {
        // Footer objects are measured from the footer's top by their rect bottoms, and the footer
        // text goes below them. At 10 dots/mm, objects ending at 10 mm plus a 40-dot text give 100
        // + 40 + 30 = 170 dots. A footer with no objects and no text reserves nothing, not even
        // the gap.
        double height = 0;
        for (const ReportObject &o : m_layout.footerObjects)
            height = std::max(height, mm(o.rect.bottom()));
        if (!m_layout.footer.isEmpty())
            height += textHeight(m_layout.footer, m_layout.footerFont.toQFont(), m_area.width());
        return height > 0 ? height + mm(kFooterGapMm) : 0;
    }

    void startPage()
    {
        m_pages.emplace_back();
        m_y = 0;
        // The title goes on the first page only, and its text may carry page-number markers.
        if (m_pages.size() == 1 && !m_layout.title.isEmpty()) {
            const QString title = evaluateText(m_layout.title, context(-1));
            const QFont font = m_layout.titleFont.toQFont();
            const double h = textHeight(title, font, m_area.width());
            addText(QRectF(0, 0, m_area.width(), h), title, font, m_layout.titleAlign, true);
            m_y = h + mm(kTitleGapMm);
        }
        if (!m_layout.columns.isEmpty()) placeCaptions();
        // The footer is placed at the area's bottom and does not move m_y.
        placeFooter();
        m_bodyTop = m_y;
        m_bottom = m_area.height() - m_footerHeight;
    }

    void placeCaptions()
    {
        const QFont font = m_layout.headerFont.toQFont();
        double height = 0;
        for (int i = 0; i < m_layout.columns.size(); ++i)
            height = std::max(height, textHeight(m_layout.columns[i].caption, font, cellWidth(i)));
        // The row is as tall as its tallest caption, plus padding above and below.
        height += 2 * mm(kCellPadMm);
        for (int i = 0; i < m_layout.columns.size(); ++i) {
            const ReportColumn &c = m_layout.columns[i];
            addText(cellRect(i, m_y, height), c.caption, font, c.align);
        }
        m_y += height;
        addLine(m_y, 0.3, Qt::black);
    }

    void placeFooter()
    {
        // The gap that footerHeight reserved lies at the top of the footer area.
        const double top = m_area.height() - m_footerHeight + mm(kFooterGapMm);
        const ExpressionContext ctx = context(-1);
        double textTop = top;
        for (const ReportObject &o : m_layout.footerObjects) {
            const QRectF r(mm(o.rect.x()), top + mm(o.rect.y()), mm(o.rect.width()), mm(o.rect.height()));
            addText(r, evaluateText(o.text, ctx), o.font.toQFont(), o.align, true);
            // Footer text starts below the lowest footer object, or at the footer top when there
            // are no objects.
            textTop = std::max(textTop, r.bottom());
        }
        if (!m_layout.footer.isEmpty()) {
            addText(QRectF(0, textTop, m_area.width(), m_area.height() - textTop),
                    evaluateText(m_layout.footer, ctx), m_layout.footerFont.toQFont(), m_layout.footerAlign,
                    true);
        }
    }

    // The cell width is at least one dot, so a column narrower than its padding still has a
    // positive wrap width.
    double cellWidth(int column) const { return std::max(1.0, m_columnWidth[column] - 2 * mm(kCellPadMm)); }
    QRectF cellRect(int column, double top, double height) const
    {
        return QRectF(m_columnX[column] + mm(kCellPadMm), top + mm(kCellPadMm), cellWidth(column),
                      height - 2 * mm(kCellPadMm));
    }

    QString columnText(const ReportColumn &column, int row) const
    {
        const int field = m_data.fieldIndex(column.field);
        const QString raw = m_data.text(row, field);
        // The column's value map is checked first on the raw text, so a mapping also overrides the
        // boolean display.
        const auto mapped = column.values.constFind(raw);
        if (mapped != column.values.cend()) return mapped.value();
        if (field >= 0 && m_data.fieldDef(field).kind == FieldKind::Boolean)
            return raw == u"true" ? QStringLiteral("√") : QString();
        return raw;
    }

    void placeColumnsRow(int row)
    {
        const QFont font = m_layout.recordFont.toQFont();
        QStringList texts;
        double height = 0;
        for (int i = 0; i < m_layout.columns.size(); ++i) {
            texts.append(columnText(m_layout.columns[i], row));
            height = std::max(height, textHeight(texts.last(), font, cellWidth(i)));
        }
        height += 2 * mm(kCellPadMm);
        // A page breaks only when it already holds records. A row taller than an empty page is
        // placed anyway and runs past the bottom.
        if (m_y + height > m_bottom && pageHasRecords()) startPage();
        for (int i = 0; i < m_layout.columns.size(); ++i)
            addText(cellRect(i, m_y, height), texts[i], font, m_layout.columns[i].align);
        m_y += height;
        addLine(m_y, 0.1, Qt::lightGray);
    }

    // Evaluates the record objects for a row; objects below one that grew move down by
    // its growth.
    std::vector<PlacedObject> evaluateObjects(int row, double *bandHeight) const
    {
        const ExpressionContext ctx = context(row);
        std::vector<PlacedObject> placed;
        for (const ReportObject &o : m_layout.recordObjects) {
            PlacedObject p;
            p.object = &o;
            const double width = mm(o.rect.width());
            double natural = 0;
            if (o.kind == ObjectKind::RichText) {
                p.document = std::make_shared<QTextDocument>();
                // With the device set, the document measures in the same dots that painting uses.
                p.document->documentLayout()->setPaintDevice(&m_device);
                p.document->setDefaultFont(o.font.toQFont());
                p.document->setDocumentMargin(0);
                fillDocument(*p.document, o.text, ctx);
                p.document->setTextWidth(width);
                natural = p.document->size().height();
            } else {
                p.text = evaluateText(o.text, ctx);
                natural = textHeight(p.text, o.font.toQFont(), width);
            }
            // Stretching only grows an object, never shrinks it. An object that does not stretch
            // keeps its designed height even when its text needs more.
            p.height = o.stretch ? std::max(mm(o.rect.height()), natural) : mm(o.rect.height());
            placed.push_back(std::move(p));
        }
        // placeObjects walks the objects top to bottom, and its page breaks depend on that order;
        // the stable sort keeps the designed order for equal tops.
        std::stable_sort(placed.begin(), placed.end(), [](const PlacedObject &a, const PlacedObject &b) {
            return a.object->rect.y() < b.object->rect.y();
        });
        *bandHeight = 0;
        for (PlacedObject &p : placed) {
            double shift = 0;
            for (const PlacedObject &above : placed) {
                if (above.object->rect.bottom() <= p.object->rect.y())
                    shift += above.height - mm(above.object->rect.height());
            }
            p.y = mm(p.object->rect.y()) + shift;
            *bandHeight = std::max(*bandHeight, p.y + p.height);
        }
        return placed;
    }

    void fillDocument(QTextDocument &document, const QString &text, const ExpressionContext &ctx) const
    {
        // A text that is a single call to a registered rich function lets that function fill the
        // document directly. Any other text is evaluated and loaded as HTML when it looks like
        // rich text.
        if (const std::optional<ReportCall> call = singleCall(text); call && call->isCall) {
            if (const ReportFunctions::RichFunction *fill = m_functions.rich(call->name)) {
                (*fill)(callArguments(*call, ctx), document);
                return;
            }
        }
        const QString value = evaluateText(text, ctx);
        if (Qt::mightBeRichText(value))
            document.setHtml(value);
        else
            document.setPlainText(value);
    }

    void placeObjects(int row)
    {
        double bandHeight = 0;
        std::vector<PlacedObject> placed = evaluateObjects(row, &bandHeight);
        // A fresh page takes the band at its body top with no gap. A 4 mm gap separates bands only
        // when there is no column table, and a band that will not fit starts a new page instead.
        if (pageHasRecords()) {
            const double gap = m_layout.columns.isEmpty() ? mm(kRecordGapMm) : 0;
            if (m_y + gap + bandHeight > m_bottom)
                startPage();
            else
                m_y += gap;
        }
        // Band coordinate y lands on the page at base + (y - offset); both move when a
        // page breaks inside the band.
        double base = m_y;
        // For example, with base 500 and m_bottom 1000, a stretching area at band y 100 that is
        // 900 high starts at 600. It is sliced at the last line ending within 400, say 380. The
        // other 520 go on the next page at m_y 150, so base becomes 670 and offset 1000, and an
        // object at band y 1020 then lands at 690.
        double offset = 0;
        double end = m_y;
        for (PlacedObject &p : placed) {
            const ReportObject &o = *p.object;
            double top = base + p.y - offset;
            // Only x and width come from here; each slice gets its own top.
            const QRectF columns(mm(o.rect.x()), 0, mm(o.rect.width()), 0);
            if (o.kind == ObjectKind::RichText && o.stretch) {
                double from = 0;
                double remaining = p.height;
                while (top + remaining > m_bottom && top < m_bottom) {
                    // The cut is measured in document coordinates: at most the space left between
                    // top and the page bottom, counted past `from`.
                    const double cut = lineBreakBefore(*p.document, from, from + (m_bottom - top));
                    addRich(columns, top, p.document, from, cut - from);
                    remaining -= cut - from;
                    from = cut;
                    startPage();
                    top = m_y;
                }
                addRich(columns, top, p.document, from, remaining);
                base = top + remaining;
                // The next objects are placed relative to the end of the last slice, not to the
                // band's start.
                offset = p.y + p.height;
                end = std::max(end, base);
                continue;
            }
            // Any other object moves whole to a new page, unless it already starts at the body
            // top. It then becomes the new reference, so the objects after it keep their distance
            // from it.
            if (top + p.height > m_bottom && top > m_bodyTop) {
                startPage();
                base = m_y;
                offset = p.y;
                top = m_y;
            }
            const QRectF r(columns.x(), top, columns.width(), p.height);
            // A rich area that does not stretch is shown from its document's top and cut off at
            // its fixed height.
            if (p.document)
                addRich(columns, top, p.document, 0, p.height);
            else
                addText(r, p.text, o.font.toQFont(), o.align);
            end = std::max(end, r.bottom());
        }
        // The next record goes below both the lowest item drawn and the band's end as mapped onto
        // this page.
        m_y = std::max(end, base + bandHeight - offset);
    }

    // `from` is the document height shown at the top of the item's rectangle.
    void addRich(const QRectF &columns, double top, const std::shared_ptr<QTextDocument> &document,
                 double from, double height)
    {
        PageItem item;
        item.kind = PageItem::Kind::Rich;
        item.rect = QRectF(columns.x(), top, columns.width(), height);
        item.document = document;
        item.from = from;
        page().items.push_back(std::move(item));
    }

    const ReportLayout &m_layout;
    const ReportData &m_data;
    const ReportFunctions &m_functions;
    QPaintDevice &m_device;
    QSizeF m_area;
    double m_dotsPerMm;
    // Column x positions and widths in dots, after scaling.
    QList<double> m_columnX;
    QList<double> m_columnWidth;
    double m_footerHeight = 0;
    std::vector<ReportPage> m_pages;
    double m_y = 0;       // where the next record goes
    double m_bodyTop = 0; // the first record's place on the page
    double m_bottom = 0;  // the records' limit (the footer's top)
};

} // namespace

std::vector<ReportPage> paginate(const ReportLayout &layout, const ReportData &data,
                                 const ReportFunctions &functions, QPaintDevice &device, const QSizeF &area)
{
    return Paginator(layout, data, functions, device, area).run();
}

// Items are painted in the order they were added; [PAGE#] and [TOTALPAGES#] are filled in here,
// because the page count is known only after pagination.
void paintPage(QPainter &painter, const ReportPage &page, int pageNumber, int pageCount)
{
    for (const PageItem &item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Text:
            painter.setFont(item.font);
            painter.setPen(Qt::black);
            painter.drawText(item.rect, item.flags,
                             item.pageNumbers ? withPageNumbers(item.text, pageNumber, pageCount)
                                              : item.text);
            break;
        case PageItem::Kind::Line:
            painter.setPen(item.pen);
            painter.drawLine(item.rect.topLeft(), item.rect.topRight());
            break;
        case PageItem::Kind::Rich: {
            // A line that only touches the slice belongs to the neighbouring page: drawn
            // clipped here, its text would still be in this page's content.
            const double inset = kSliceInsetMm * painter.device()->logicalDpiY() / 25.4;
            // save and restore keep this translation from moving the items painted after it.
            painter.save();
            // Shifting by -from puts document height `from` at the item's top, so the clip below
            // is given in document coordinates.
            painter.translate(item.rect.x(), item.rect.y() - item.from);
            item.document->drawContents(
                &painter, QRectF(0, item.from + inset, item.rect.width(), item.rect.height() - 2 * inset));
            painter.restore();
            break;
        }
        }
    }
}

} // namespace tessarin::report
