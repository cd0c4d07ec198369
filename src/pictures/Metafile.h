#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

namespace lumisona::pictures {

// Windows metafiles, our own small codec: enough to keep a score as a metafile and to
// open the common ones. Writing puts the picture in as one bitmap record, so our own
// metafiles open again pixel for pixel. Reading draws the bitmap records and the common
// drawing records (pens, brushes, lines, polylines, polygons, rectangles, ellipses) with
// QPainter; other records are passed over; every record's length is checked.

// A length in pixels as the enhanced metafile's frame has it: hundredths of a millimetre at
// 96 dots an inch.
std::int32_t metafileFrame(int pixels);

// An enhanced metafile (.emf).
QByteArray writeEnhancedMetafile(const QImage& picture);
// An old-format metafile (.wmf); empty when the picture is too large for its 16-bit sizes.
QByteArray writeOldMetafile(const QImage& picture);

// Whether the bytes begin like an enhanced or an old-format metafile.
bool looksLikeMetafile(const QByteArray& bytes);
// The picture a metafile draws; a null image and `error` (the reason, in the program's
// words) when it cannot be read.
QImage readMetafile(const QByteArray& bytes, QString& error);

} // namespace lumisona::pictures
