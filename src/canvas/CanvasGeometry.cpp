/*
 * Clamps pointer points into the note rows and maps magnifier-picture coordinates back onto canvas
 * pixels by dividing by the zoom ratios and adding the frame's offsets.
 */
#include "canvas/CanvasGeometry.h"

#include <algorithm>

namespace lumisona::canvas {

void canvasgeometry::keepInNoteRows(int& x, int& y, int canvasHeight)
{
    x = std::max(x, 0);
    y = std::max(y, 0);
    y = std::min(y, canvasHeight - 2);
}

int canvasgeometry::to1y(const ZoomFrame& frame, int y) { return y / frame.verticalRatio + frame.top; }

void canvasgeometry::to1(const ZoomFrame& frame, int& x1, int& y1, int& x2, int& y2)
{
    // Only columns add the scroll position; the division truncates, so x 7 at ratio 2 with left 3
    // and scroll 100 gives 106.
    const auto column = [&](int x) { return x / frame.horizontalRatio + frame.left + frame.scrollPosition; };
    x1 = column(x1);
    x2 = column(x2);
    y1 = to1y(frame, y1);
    y2 = to1y(frame, y2);
}

} // namespace lumisona::canvas
