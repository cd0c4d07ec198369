/*
 * Tests MagnifierGeometry on a 725 x 129 canvas. aim chooses a horizontal and a vertical ratio and
 * a frame from a dragged rectangle, and the caption says whether the two ratios are equal.
 * setHorizontalRatio resizes the frame about its centre and keeps it on the canvas. toCanvas maps
 * a point of the magnified picture back to a canvas pixel.
 */
#include "draw/MagnifierGeometry.h"

#include <gtest/gtest.h>

namespace lumisona::draw {

namespace {

const QSize Canvas(725, 129);

} // namespace

TEST(MagnifierGeometry, AimingSetsTheRatiosFromTheDraggedRectangle)
{
    struct Case {
        QRect dragged;
        int horizontal, vertical;
        QSize frame;
        const char* caption;
    };
    // In each case the ratio times the frame side stays near 345 by 310: 5 x 69 and 10 x 31, 8 x
    // 43 and 7 x 44, 3 x 115 and 3 x 103. Only equal ratios give the proportional caption.
    const Case cases[] = {
        {QRect(100, 20, 69, 31), 5, 10, {69, 31}, "Lupa - Desproporcionada"},
        {QRect(100, 20, 40, 40), 8, 7, {43, 44}, "Lupa - Desproporcionada"},
        {QRect(100, 20, 100, 100), 3, 3, {115, 103}, "Lupa - Proporcional"},
    };
    for (const Case& c : cases) {
        MagnifierGeometry g;
        g.aim(c.dragged, Canvas);
        EXPECT_EQ(g.horizontalRatio(), c.horizontal);
        EXPECT_EQ(g.verticalRatio(), c.vertical);
        EXPECT_EQ(g.frame().size(), c.frame);
        EXPECT_EQ(g.caption(), QString::fromLatin1(c.caption));
    }
}

TEST(MagnifierGeometry, TheFrameKeepsItsCentreAndStaysOnTheCanvas)
{
    MagnifierGeometry g;
    g.aim(QRect(100, 20, 40, 40), Canvas);
    const QPoint centre = g.frame().center();
    // Ratio 10 gives a width of 34 (340 columns), with the centre kept within one pixel.
    g.setHorizontalRatio(10, Canvas);
    EXPECT_EQ(g.frame().width(), 34);
    EXPECT_LE(std::abs(g.frame().center().x() - centre.x()), 1);

    MagnifierGeometry edge;
    edge.aim(QRect(0, 0, 40, 40), Canvas);
    edge.setHorizontalRatio(2, Canvas); // 172 columns around a centre at 20: raised until it fits
    EXPECT_GE(edge.frame().left(), 0);
    EXPECT_GT(edge.horizontalRatio(), 2);
}

TEST(MagnifierGeometry, PicturePointsMapOntoCanvasPixels)
{
    MagnifierGeometry g;
    // 5 x 69 is 345 and 5 x 62 is 310.
    g.aim(QRect(200, 40, 69, 62), Canvas); // ratios 5 and 5
    ASSERT_EQ(g.horizontalRatio(), 5);
    ASSERT_EQ(g.verticalRatio(), 5);
    // Picture points are divided by the ratio and added to the frame's top left: 10 and 14 map to
    // 2, and 15 maps to 3.
    EXPECT_EQ(g.toCanvas({10, 10}), g.frame().topLeft() + QPoint(2, 2));
    EXPECT_EQ(g.toCanvas({14, 14}), g.frame().topLeft() + QPoint(2, 2));
    EXPECT_EQ(g.toCanvas({15, 15}), g.frame().topLeft() + QPoint(3, 3));
}

} // namespace lumisona::draw
