#include "ui/ColorValue.h"

#include <QApplication>
#include <QPalette>

namespace tessarin
{

namespace
{

// The palette roles that play the part of the system colours used as defaults.
QPalette::ColorRole systemColorRole(int index)
{
    switch (index) {
    case 5:
        return QPalette::Base; // window background
    case 8:
        return QPalette::Text; // window text
    case 13:
        return QPalette::Highlight; // selection
    case 15:
        return QPalette::Button; // button face
    case 24:
        return QPalette::ToolTipBase;
    default:
        return QPalette::Dark; // the work space (12) and the rest
    }
}

} // namespace

QColor colorFromValue(int value)
{
    const quint32 bits = quint32(value);
    if ((bits >> 24) == 0xFF) return QApplication::palette().color(systemColorRole(int(bits & 0xFF)));
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

int colorToValue(const QColor &color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

} // namespace tessarin
