#pragma once

// Mapping of pointer positions onto canvas pixels.
namespace canvasgeometry {

// Drawing tools whose points are kept inside the note rows.
constexpr int NoTool = 255;
constexpr int LineTool = 4;
constexpr int MagnifierTool = 7;
constexpr int SelectionTool = 8;

// Keeps the line, magnifier and selection tools on non-negative columns and inside rows
// 0..height - 2 (never the settings row); other tools are left alone.
void Limitxy(int currentTool, int& x, int& y, int canvasHeight);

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
