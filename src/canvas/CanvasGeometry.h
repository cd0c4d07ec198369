#pragma once

namespace lumisona::canvas {

// Mapping of pointer positions onto canvas pixels.
namespace canvasgeometry {

// Keeps a point on non-negative columns and inside rows 0..height - 2 (never the settings
// row): where the tools that stay in the note rows may reach.
void keepInNoteRows(int& x, int& y, int canvasHeight);

// The magnified area: the zoom frame's edges in scroll-box coordinates, the magnifier's
// ratios (2..25) and the canvas scroll position.
struct ZoomFrame {
    int left = 0;
    int top = 0;
    int horizontalRatio = 2;
    int verticalRatio = 2;
    int scrollPosition = 0;
};

// Maps two points of the magnifier's picture onto the canvas, in place.
void to1(const ZoomFrame& frame, int& x1, int& y1, int& x2, int& y2);
int to1y(const ZoomFrame& frame, int y);

} // namespace canvasgeometry

} // namespace lumisona::canvas
