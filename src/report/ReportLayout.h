// ReportLayout: what a report prints, as a layout file ("*.frf") holds it. A report is a
// page set-up and four bands, top to bottom:
//   title   printed once, at the top of the first page
//   header  the captions of the columns, at the top of every page (only with columns)
//   record  printed for every row of the data: one line of columns, or free objects, or both
//   footer  at the bottom of every page: free objects, then the footer text
// Texts may hold expressions in square brackets, evaluated per row (see ReportExpression.h).
//
// Lengths are millimetres; font sizes are points. Functions return a Status instead of
// throwing; a layout that fails to load is left unchanged.
#pragma once

#include "storage/Status.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QString>

namespace tessarin::report
{

// The font every built-in layout uses: it holds the Chinese characters and Latin ones.
inline constexpr const char *kDefaultFontFamily = "WenQuanYi Micro Hei";

struct ReportFont {
    QString family = QString::fromLatin1(kDefaultFontFamily);
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;

    QFont toQFont() const;
    bool operator==(const ReportFont &) const = default;
};

enum class ObjectKind {
    Text,     // plain text, word-wrapped in its rectangle
    RichText, // a rich-text area; a function of the program may fill it
};

// A free object of a band: a label, a field or a memo filled by the program (by its name).
struct ReportObject {
    QString name;
    ObjectKind kind = ObjectKind::Text;
    QString text;
    QRectF rect; // within its band; the height is the least height
    ReportFont font;
    Qt::Alignment align = Qt::AlignLeft;
    bool stretch = false; // grows with its content, across pages when it must

    bool operator==(const ReportObject &) const = default;
};

// A column of the record line, bound to a field of the data.
struct ReportColumn {
    QString caption;
    QString field;
    double width = 25;
    Qt::Alignment align = Qt::AlignLeft;
    // Shown texts of stored values ("1" -> "约会"; booleans as "true"/"false").
    QHash<QString, QString> values;

    bool operator==(const ReportColumn &) const = default;
};

struct ReportLayout {
    QString name;   // the report's name ("RptAddrBook")
    QString source; // the kind of data it prints ("AddrBook", "Task", "NoteBook")

    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{15, 15, 15, 15};

    QString title;
    ReportFont titleFont{QString::fromLatin1(kDefaultFontFamily), 16, true};
    Qt::Alignment titleAlign = Qt::AlignHCenter;

    ReportFont headerFont{QString::fromLatin1(kDefaultFontFamily), 10, true};
    ReportFont recordFont;
    QList<ReportColumn> columns;
    QList<ReportObject> recordObjects;
    bool recordNewPage = false; // every record after the first starts a page

    QString footer; // "[PAGE#]" is the page number, "[TOTALPAGES#]" the number of pages
    ReportFont footerFont{QString::fromLatin1(kDefaultFontFamily), 9};
    Qt::Alignment footerAlign = Qt::AlignHCenter;
    QList<ReportObject> footerObjects;

    bool operator==(const ReportLayout &) const = default;

    // The object of the record or footer band with that name (case-insensitive), or null.
    ReportObject *object(const QString &objectName);
};

// The layout file format, a JSON document:
//   format         "Tessarin report layout"   (anything else is not a layout file)
//   version        1
//   name, source   texts
//   page           {size: "A4"|"A5"|"Letter"|..., orientation: "portrait"|"landscape",
//                   margins: [left, top, right, bottom]}
//   title          {text, font, align}
//   header         {font}
//   record         {font, newPage, columns: [{caption, field, width, align, values}], objects: [...]}
//   footer         {text, font, align, objects: [...]}
// A font is {family, size, bold, italic, underline}; an align is "left", "center" or
// "right"; an object is {name, kind: "text"|"rich", text, x, y, width, height, font, align,
// stretch}. Members left out take their defaults; unknown members are ignored.
Status parseLayout(const QByteArray &bytes, ReportLayout *layout);
QByteArray layoutBytes(const ReportLayout &layout);

// Reads a layout file. Errors name the file.
Status loadLayoutFile(const QString &path, ReportLayout *layout);
// Writes a layout file whole or not at all (a failed save keeps the former file).
Status saveLayoutFile(const QString &path, const ReportLayout &layout);

} // namespace tessarin::report
