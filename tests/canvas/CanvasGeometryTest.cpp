/*
 * Tests the canvas geometry helpers: clamping a point into the note rows and to the right of
 * column 0, and mapping magnifier coordinates back to canvas coordinates through a ZoomFrame.
 */
#include "canvas/CanvasGeometry.h"
#include "canvas/ScoreCanvas.h"

#include <gtest/gtest.h>

namespace lumisona::canvas {

using namespace canvasgeometry;

TEST(CanvasGeometry, APointIsKeptInTheNoteRowsAndRightOfTheLeftEdge)
{
    struct Case {
        int x, y, expectX, expectY;
    };
    // The clamp works on each axis separately: y 200 or 128 drops to 127, the last row the cases
    // allow at ScoreCanvas::Height, and any negative x or y rises to 0.
    const Case cases[] = {
        {10, 200, 10, 127}, {-5, 40, 0, 40}, {-1, -1, 0, 0}, {900, 128, 900, 127}, {3, 127, 3, 127},
    };
    for (const Case& c : cases) {
        int x = c.x, y = c.y;
        keepInNoteRows(x, y, ScoreCanvas::Height);
        EXPECT_EQ(x, c.expectX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.expectY) << c.x << "," << c.y;
    }
}

TEST(CanvasGeometry, MagnifierPointsMapThroughTheZoomFrame)
{
    const ZoomFrame frame{/*left*/ 30, /*top*/ 20, /*h*/ 4, /*v*/ 3, /*scroll*/ 100};
    int x1 = 0, y1 = 0, x2 = 7, y2 = 11;
    // As the expectations show, each coordinate is divided by its zoom factor and then offset: x
    // by left plus scroll, y by top, so x2 = 7 gives 7 / 4 = 1, plus 30 + 100, which is 131.
    to1(frame, x1, y1, x2, y2);
    EXPECT_EQ(x1, 130);
    EXPECT_EQ(y1, 20);
    EXPECT_EQ(x2, 131); // 7 div 4 = 1
    EXPECT_EQ(y2, 23);  // 11 div 3 = 3
    EXPECT_EQ(to1y(frame, -2), 20) << "division truncates toward zero";
}

} // namespace lumisona::canvas
