/*
 * Tests the area edits on a ScoreCanvas: mirroring a rectangle across time or pitch, either
 * replacing the points or OR-ing them onto the area; copying an area into a QImage and cutting it
 * back to the background colour; stamping an image by AND or by stretched replacement; and the
 * share of points per channel in an area.
 */
#include "draw/AreaEdits.h"
#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace lumisona::draw {

namespace {

// The four colours have disjoint bits, so an OR or AND result shows which points were combined.
constexpr std::uint32_t A = 0x000000F0, B = 0x0000F000, C = 0x00F00000, D = 0x00F0F0F0;

} // namespace

TEST(AreaEdits, AHorizontalMirrorReversesTimeInEveryRow)
{
    canvas::ScoreCanvas canvas;
    const std::uint32_t row[] = {A, B, C, D};
    for (int y = 10; y < 13; ++y)
        for (int x = 0; x < 4; ++x)
            canvas.SetPixel(20 + x, y, row[x]);
    // The third argument picks the horizontal mirror and the fourth replaces the points, so each
    // row now holds D, C, B, A.
    areaedits::mirror(canvas, QRect(20, 10, 4, 3), true, true);
    for (int y = 10; y < 13; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(canvas.GetPixel(20 + x, y), row[3 - x]) << x << "," << y;

    areaedits::mirror(canvas, QRect(30, 10, 1, 3), true, true);  // one column wide: unchanged
    // After the first mirror, column 20 holds D in all three rows, so reversing its pitch leaves D
    // at row 10.
    areaedits::mirror(canvas, QRect(20, 10, 1, 3), false, true); // vertical: pitch reversed
    EXPECT_EQ(canvas.GetPixel(20, 10), D);
}

TEST(AreaEdits, WithoutPasteOverTheMirrorIsOredOntoTheArea)
{
    canvas::ScoreCanvas canvas;
    canvas.SetPixel(0, 0, A);
    canvas.SetPixel(1, 0, B);
    // Without paste over, each point is OR-ed with its mirror image, so both points become A | B.
    areaedits::mirror(canvas, QRect(0, 0, 2, 1), true, false);
    EXPECT_EQ(canvas.GetPixel(0, 0), A | B);
    EXPECT_EQ(canvas.GetPixel(1, 0), A | B);
}

TEST(AreaEdits, CopyAndCut)
{
    canvas::ScoreCanvas canvas;
    canvas.setBackgroundColour(D);
    canvas.SetPixel(5, 6, A);
    // The area starts at 4,5, so canvas point 5,6 is image point 1,1.
    const QImage copied = areaedits::copy(canvas, QRect(4, 5, 5, 5));
    EXPECT_EQ(copied.size(), QSize(5, 5));
    EXPECT_EQ(copied.pixel(1, 1), core::colourvalue::toRgb(A));
    // A cut fills the area with the background colour D. Column 9 is 4 + 5, just outside.
    areaedits::cut(canvas, QRect(4, 5, 5, 5));
    EXPECT_EQ(canvas.GetPixel(5, 6), D);
    EXPECT_EQ(canvas.GetPixel(9, 6), 0u) << "the right edge is not part of the area";
}

TEST(AreaEdits, StampingReplacesOrCombines)
{
    canvas::ScoreCanvas canvas;
    QImage stamp(2, 1, QImage::Format_RGB32);
    stamp.setPixel(0, 0, core::colourvalue::toRgb(0x00FFFFFF));
    stamp.setPixel(1, 0, core::colourvalue::toRgb(0));
    canvas.SetPixel(10, 10, A);
    canvas.SetPixel(11, 10, A);
    // Without replacing, each stamp point is AND-ed with the canvas point.
    areaedits::stamp(canvas, stamp, QRect(10, 10, 2, 1), false);
    EXPECT_EQ(canvas.GetPixel(10, 10), A) << "white AND A";
    EXPECT_EQ(canvas.GetPixel(11, 10), 0u) << "black AND A";
    // Replacing with stretching: the 2 x 1 stamp fills a 4 x 2 area, each stamp point covering 2 x
    // 2 points, so 11,11 is white and 13,11 is black.
    areaedits::stamp(canvas, stamp, QRect(10, 10, 4, 2), true); // stretched
    EXPECT_EQ(canvas.GetPixel(11, 11), 0x00FFFFFFu);
    EXPECT_EQ(canvas.GetPixel(13, 11), 0u);
}

TEST(AreaEdits, StatisticsGiveEachChannelsShare)
{
    // The C locale makes the decimal separator a point in the expected strings.
    QLocale::setDefault(QLocale::c());
    canvas::ScoreCanvas canvas;
    const QStringList empty = areaedits::statistics(canvas, QRect(0, 0, 4, 2), colour::ColourRules{16});
    ASSERT_EQ(empty.size(), 16);
    EXPECT_EQ(empty.first(), QStringLiteral("Canal 1 :0.00 %"));
    EXPECT_EQ(empty.last(), QStringLiteral("Canal 16 :0.00 %"));

    canvas.SetPixel(0, 0, colour::HlsToColour(120, 3, 120)); // channel 3
    const QStringList one = areaedits::statistics(canvas, QRect(0, 0, 4, 2), colour::ColourRules{16});
    // The 4 x 2 area has eight positions, and one point on channel 3 is 1/8, or 12.50 %.
    EXPECT_EQ(one[2], QStringLiteral("Canal 3 :12.50 %")) << "one point of eight positions";
}

} // namespace lumisona::draw
