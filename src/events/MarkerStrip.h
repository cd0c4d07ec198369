#pragma once

#include <QColor>
#include <QImage>

#include <cstdint>

namespace lumisona::events {

class SpecialEventList;

// The band below the canvas that shows where the special events are: one vertical line
// per event in the visible columns, in the colour of its kind, on silver.
namespace markerstrip {

constexpr int Height = 19;

QColor colourOf(std::uint8_t kind);

// Draws the markers of the columns after scrollPosition and before
// scrollPosition + visibleColumns into picture (x = (column - scrollPosition) x zoom, the
// canvas view's zoom).
void render(QImage& picture, const SpecialEventList& list, int scrollPosition, int visibleColumns, int zoom = 1);

} // namespace markerstrip

} // namespace lumisona::events
