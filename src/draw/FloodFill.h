#pragma once

#include <QImage>
#include <QRect>

namespace lumisona::draw {

// Fills the 4-connected region of the seed's colour with newColour, scanline by scanline
// with an explicit stack (a canvas of 20000 x 129 pixels would overflow any recursion).
// The image must be Format_RGB32 or Format_ARGB32. Returns the rectangle that changed,
// empty when nothing did (a seed outside the image, or already of the new colour).
QRect floodFill(QImage& image, QPoint seed, QRgb newColour);

} // namespace lumisona::draw
