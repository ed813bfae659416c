// Colours as settings store them: the integer colour values of existing installations.
// A value from 0 to 0xFFFFFF is a colour mixed as 0xBBGGRR; a value with the top byte 0xFF
// names a system colour by its index in the low byte (ColorAppWorkSpace, the default of
// "MainWinColor", is such a value) and follows the desktop's palette.
#pragma once

#include <QColor>

namespace tessarin
{

constexpr int ColorAppWorkSpace = -16777204; // system colour 12, the work space behind windows

// The colour of a stored value; an unknown system colour reads as the work space colour.
QColor colorFromValue(int value);

// The stored value of a mixed colour.
int colorToValue(const QColor &color);

} // namespace tessarin
