/*
 * Draws each list picture as a 48-pixel rounded tile, in a hue derived from an index, with a glyph
 * centred on it. The three public functions only choose the index and the glyph.
 */
#include "addressbook/windows/PlacePictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tessarin
{

namespace
{

// The abbreviations of the provinces in the order of the shipped Province table.
const QString kDirections = QStringLiteral("↑●→↓↗↖↙");
const QString kAbbreviations =
    QStringLiteral("京津冀晋蒙辽吉黑沪苏浙皖闽赣鲁豫鄂湘粤桂琼渝川黔滇藏陕甘青宁新台港澳");
constexpr int kSize = 48;

QIcon tile(int index, const QString &glyph)
{
    // Golden-angle steps keep neighbouring numbers far apart in hue.
    const QColor colour = QColor::fromHsv((index * 137) % 360, 150, 200);
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(2, 2, kSize - 4, kSize - 4), 9, 9);
    painter.fillPath(shape, colour);
    painter.setPen(QPen(colour.darker(140), 1.5));
    painter.drawPath(shape);
    QFont font;
    font.setBold(true);
    font.setPixelSize(26);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

} // namespace

QIcon ProvincePicture(int iconIndex)
{
    // Indexes from 1 to the length of the abbreviation string get that character, so 1 gives the
    // first one; 0, negatives and larger numbers show as digits.
    const bool named = iconIndex >= 1 && iconIndex <= kAbbreviations.size();
    return tile(iconIndex, named ? kAbbreviations.at(iconIndex - 1) : QString::number(iconIndex));
}

QIcon RegionPicture(int index)
{
    // Region n uses tile index 5n+2, so region 0 gets hue (2*137)%360 = 274. An index past the
    // arrows draws a tile with no glyph.
    return tile(index * 5 + 2, index >= 0 && index < kDirections.size() ? kDirections.at(index) : QString());
}

QIcon DistrictPicture(int index, const QString &name)
{
    // An empty name gives a tile without a glyph.
    return tile(index * 3 + 1, name.left(1));
}

} // namespace tessarin
