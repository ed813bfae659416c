/*
 * Converts a ReportLayout to and from the JSON of a layout file. parseLayout checks the format
 * mark and version, then builds a fresh layout from the defaults. Its readers (fontFrom,
 * lengthFrom, alignFrom, objectsFrom, columnsFrom) each fall back to a default when a member is
 * missing or has the wrong type. The finished layout is copied to the caller only once every
 * member is read. layoutBytes writes the same members with the matching writers, and
 * loadLayoutFile and saveLayoutFile add file access and messages for the user.
 */
#include "report/ReportLayout.h"

#include "platform/LangFile.h"
#include "report/ReportLog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace tessarin::report
{

namespace
{

const QString kFormat = QStringLiteral("Tessarin report layout");
// Written into every saved file; parseLayout accepts any version of 1 or more.
constexpr int kVersion = 1;

// Layout files that a person edits may hold anything: every reader below checks the type
// and falls back to the default, and parseLayout rejects only what is no layout at all.

QString alignName(Qt::Alignment align)
{
    // Only the horizontal part is written, and center wins. AlignHCenter | AlignVCenter gives
    // "center", while justify, or no horizontal flag at all, gives "left".
    if (align & Qt::AlignHCenter) return QStringLiteral("center");
    if (align & Qt::AlignRight) return QStringLiteral("right");
    return QStringLiteral("left");
}

Qt::Alignment alignFrom(const QJsonValue &value, Qt::Alignment fallback)
{
    // Lower-cased, so "Center" reads as center. A missing or unknown value keeps the fallback.
    const QString name = value.toString().toLower();
    if (name == u"center") return Qt::AlignHCenter;
    if (name == u"right") return Qt::AlignRight;
    if (name == u"left") return Qt::AlignLeft;
    return fallback;
}

QJsonObject fontJson(const ReportFont &font)
{
    return {{QStringLiteral("family"), font.family},
            {QStringLiteral("size"), font.size},
            {QStringLiteral("bold"), font.bold},
            {QStringLiteral("italic"), font.italic},
            {QStringLiteral("underline"), font.underline}};
}

ReportFont fontFrom(const QJsonValue &value, const ReportFont &fallback)
{
    const QJsonObject o = value.toObject();
    ReportFont font = fallback;
    // A missing, non-text or blank family keeps the fallback family rather than an empty one.
    if (o.value(u"family").isString() && !o.value(u"family").toString().trimmed().isEmpty())
        font.family = o.value(u"family").toString();
    // A missing or non-number size reads as 0 and is refused. Only sizes from 4 to 144 points
    // replace the fallback, so 200 keeps 10.
    const double size = o.value(u"size").toDouble(0);
    if (size >= 4 && size <= 144) font.size = size;
    // toBool with the current value as default keeps the fallback when the member is missing or
    // not a boolean.
    font.bold = o.value(u"bold").toBool(font.bold);
    font.italic = o.value(u"italic").toBool(font.italic);
    font.underline = o.value(u"underline").toBool(font.underline);
    return font;
}

double lengthFrom(const QJsonValue &value, double fallback)
{
    // Accepts 0 to 2000 mm inclusive. Negative, larger or non-number values give the fallback, so
    // an object width of -5 becomes 50.
    const double v = value.toDouble(fallback);
    return v >= 0 && v <= 2000 ? v : fallback;
}

QJsonObject objectJson(const ReportObject &object)
{
    return {{QStringLiteral("name"), object.name},
            {QStringLiteral("kind"),
             object.kind == ObjectKind::RichText ? QStringLiteral("rich") : QStringLiteral("text")},
            {QStringLiteral("text"), object.text},
            {QStringLiteral("x"), object.rect.x()},
            {QStringLiteral("y"), object.rect.y()},
            {QStringLiteral("width"), object.rect.width()},
            {QStringLiteral("height"), object.rect.height()},
            {QStringLiteral("font"), fontJson(object.font)},
            {QStringLiteral("align"), alignName(object.align)},
            {QStringLiteral("stretch"), object.stretch}};
}

QList<ReportObject> objectsFrom(const QJsonValue &value, const ReportFont &bandFont)
{
    QList<ReportObject> objects;
    for (const QJsonValue &item : value.toArray()) {
        const QJsonObject o = item.toObject();
        ReportObject object;
        object.name = o.value(u"name").toString();
        // Any kind other than exactly "rich", including a missing one, reads as plain text.
        object.kind = o.value(u"kind").toString() == u"rich" ? ObjectKind::RichText : ObjectKind::Text;
        object.text = o.value(u"text").toString();
        // An object with no position or size becomes a 50 by 6 mm rectangle at the band's top
        // left.
        object.rect = QRectF(lengthFrom(o.value(u"x"), 0), lengthFrom(o.value(u"y"), 0),
                             lengthFrom(o.value(u"width"), 50), lengthFrom(o.value(u"height"), 6));
        // Objects inherit the band's font, so an object without a font member prints in the band
        // font read from the file.
        object.font = fontFrom(o.value(u"font"), bandFont);
        object.align = alignFrom(o.value(u"align"), Qt::AlignLeft);
        object.stretch = o.value(u"stretch").toBool(false);
        objects.append(object);
    }
    return objects;
}

QJsonObject columnJson(const ReportColumn &column)
{
    QJsonObject o{{QStringLiteral("caption"), column.caption},
                  {QStringLiteral("field"), column.field},
                  {QStringLiteral("width"), column.width},
                  {QStringLiteral("align"), alignName(column.align)}};
    // The values member is written only when there are mappings; reading a missing member gives an
    // empty map.
    if (!column.values.isEmpty()) {
        QJsonObject values;
        for (auto it = column.values.cbegin(); it != column.values.cend(); ++it)
            values.insert(it.key(), it.value());
        o.insert(QStringLiteral("values"), values);
    }
    return o;
}

QList<ReportColumn> columnsFrom(const QJsonValue &value)
{
    QList<ReportColumn> columns;
    for (const QJsonValue &item : value.toArray()) {
        const QJsonObject o = item.toObject();
        ReportColumn column;
        column.caption = o.value(u"caption").toString();
        column.field = o.value(u"field").toString();
        // A missing or out-of-range width keeps the column default of 25 mm.
        column.width = lengthFrom(o.value(u"width"), column.width);
        column.align = alignFrom(o.value(u"align"), Qt::AlignLeft);
        const QJsonObject values = o.value(u"values").toObject();
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            column.values.insert(it.key(), it.value().toString());
        columns.append(column);
    }
    return columns;
}

QString pageSizeName(QPageSize::PageSizeId id)
{
    // Qt's key for the size, which pageSizeFrom matches back without regard to case.
    return QPageSize::key(id);
}

QPageSize::PageSizeId pageSizeFrom(const QJsonValue &value)
{
    const QString wanted = value.toString();
    // Only these six sizes are read. Any other name, including one pageSizeName wrote for another
    // size, falls back to A4.
    for (QPageSize::PageSizeId id :
         {QPageSize::A4, QPageSize::A5, QPageSize::A3, QPageSize::B5, QPageSize::Letter, QPageSize::Legal}) {
        if (QPageSize::key(id).compare(wanted, Qt::CaseInsensitive) == 0) return id;
    }
    return QPageSize::A4;
}

} // namespace

QFont ReportFont::toQFont() const
{
    QFont font(family);
    font.setPointSizeF(size);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

ReportObject *ReportLayout::object(const QString &objectName)
{
    // The record band is searched before the footer, so a name found in both returns the record
    // object. The pointer points into the band's list and lasts only while that list is unchanged.
    for (QList<ReportObject> *band : {&recordObjects, &footerObjects}) {
        for (ReportObject &o : *band) {
            if (o.name.compare(objectName, Qt::CaseInsensitive) == 0) return &o;
        }
    }
    return nullptr;
}

Status parseLayout(const QByteArray &bytes, ReportLayout *layout)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Rejects bytes that are not JSON or whose top level is not an object. The short error text is
    // replaced by loadLayoutFile's message.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcReport) << "layout is no JSON object:" << error.errorString() << "at byte"
                            << error.offset;
        return Status::error(QStringLiteral("syntax"));
    }
    const QJsonObject root = document.object();
    // The format mark must match exactly, case included; a missing version reads as 0 and is
    // refused.
    if (root.value(u"format").toString() != kFormat || root.value(u"version").toInt() < 1) {
        qCWarning(lcReport) << "layout lacks the format mark or version";
        return Status::error(QStringLiteral("format"));
    }
    // Built in a local copy from the defaults; *layout is assigned only at the end, so the early
    // returns leave it unchanged.
    ReportLayout l;
    l.name = root.value(u"name").toString();
    l.source = root.value(u"source").toString();

    const QJsonObject page = root.value(u"page").toObject();
    l.pageSize = pageSizeFrom(page.value(u"size"));
    // Any orientation other than "landscape", including a missing one, is portrait.
    l.orientation = page.value(u"orientation").toString() == u"landscape" ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait;
    const QJsonArray margins = page.value(u"margins").toArray();
    // A margins array of any other length keeps the default 15 mm margins. Inside a four-value
    // array, each bad value becomes 15 on its own.
    if (margins.size() == 4) {
        l.margins = QMarginsF(lengthFrom(margins[0], 15), lengthFrom(margins[1], 15),
                              lengthFrom(margins[2], 15), lengthFrom(margins[3], 15));
    }

    const QJsonObject title = root.value(u"title").toObject();
    l.title = title.value(u"text").toString();
    // The fallback is the layout's default title font, 16-point bold, so the file's font replaces
    // only the members it gives.
    l.titleFont = fontFrom(title.value(u"font"), l.titleFont);
    l.titleAlign = alignFrom(title.value(u"align"), l.titleAlign);

    l.headerFont = fontFrom(root.value(u"header").toObject().value(u"font"), l.headerFont);

    const QJsonObject record = root.value(u"record").toObject();
    l.recordFont = fontFrom(record.value(u"font"), l.recordFont);
    l.recordNewPage = record.value(u"newPage").toBool(false);
    l.columns = columnsFrom(record.value(u"columns"));
    // Read after recordFont so that the objects inherit the record font taken from the file.
    l.recordObjects = objectsFrom(record.value(u"objects"), l.recordFont);

    const QJsonObject footer = root.value(u"footer").toObject();
    l.footer = footer.value(u"text").toString();
    l.footerFont = fontFrom(footer.value(u"font"), l.footerFont);
    l.footerAlign = alignFrom(footer.value(u"align"), l.footerAlign);
    // Read after footerFont for the same reason: footer objects inherit the footer font from the
    // file.
    l.footerObjects = objectsFrom(footer.value(u"objects"), l.footerFont);

    *layout = l;
    return {};
}

QByteArray layoutBytes(const ReportLayout &l)
{
    QJsonArray columns;
    for (const ReportColumn &c : l.columns)
        columns.append(columnJson(c));
    QJsonArray recordObjects;
    for (const ReportObject &o : l.recordObjects)
        recordObjects.append(objectJson(o));
    QJsonArray footerObjects;
    for (const ReportObject &o : l.footerObjects)
        footerObjects.append(objectJson(o));

    const QJsonObject root{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("version"), kVersion},
        {QStringLiteral("name"), l.name},
        {QStringLiteral("source"), l.source},
        {QStringLiteral("page"),
         QJsonObject{{QStringLiteral("size"), pageSizeName(l.pageSize)},
                     {QStringLiteral("orientation"), l.orientation == QPageLayout::Landscape
                                                         ? QStringLiteral("landscape")
                                                         : QStringLiteral("portrait")},
                     {QStringLiteral("margins"),
                      QJsonArray{l.margins.left(), l.margins.top(), l.margins.right(), l.margins.bottom()}}}},
        {QStringLiteral("title"), QJsonObject{{QStringLiteral("text"), l.title},
                                              {QStringLiteral("font"), fontJson(l.titleFont)},
                                              {QStringLiteral("align"), alignName(l.titleAlign)}}},
        {QStringLiteral("header"), QJsonObject{{QStringLiteral("font"), fontJson(l.headerFont)}}},
        {QStringLiteral("record"), QJsonObject{{QStringLiteral("font"), fontJson(l.recordFont)},
                                               {QStringLiteral("newPage"), l.recordNewPage},
                                               {QStringLiteral("columns"), columns},
                                               {QStringLiteral("objects"), recordObjects}}},
        {QStringLiteral("footer"), QJsonObject{{QStringLiteral("text"), l.footer},
                                               {QStringLiteral("font"), fontJson(l.footerFont)},
                                               {QStringLiteral("align"), alignName(l.footerAlign)},
                                               {QStringLiteral("objects"), footerObjects}}},
    };
    // Indented output, so that a person can edit the file by hand.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Status loadLayoutFile(const QString &path, ReportLayout *layout)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcReport) << "cannot read layout" << path << file.errorString();
        return Status::error(GetLangStr(QStringLiteral("RptFileUnreadable")).arg(path));
    }
    // The message names the file instead of giving parseLayout's short error; the layout stays
    // unchanged.
    if (!parseLayout(file.readAll(), layout))
        return Status::error(GetLangStr(QStringLiteral("RptFileDamaged")).arg(path));
    return {};
}

Status saveLayoutFile(const QString &path, const ReportLayout &layout)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place of the target only on commit(). A
    // failure at open, write or commit therefore leaves the former file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(layoutBytes(layout)) < 0 || !file.commit()) {
        qCWarning(lcReport) << "cannot write layout" << path << file.errorString();
        return Status::error(GetLangStr(QStringLiteral("RptFileUnwritable")).arg(path));
    }
    return {};
}

} // namespace tessarin::report
