// What the RTF reader and writer agree on beyond RTF itself.
#pragma once

#include <QTextFormat>

namespace tessarin::RtfFormat
{

// RTF measures in twips (1/1440 inch); the document in pixels of 1/96 inch.
inline constexpr int TwipsPerPixel = 15;

// An image format property holding the picture's encoded bytes (PNG or JPEG) as read, so
// that writing it back keeps the picture as it was.
inline constexpr int PictureBytes = QTextFormat::UserProperty + 1;

} // namespace tessarin::RtfFormat
