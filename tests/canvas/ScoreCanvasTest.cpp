#include "canvas/ScoreCanvas.h"
#include "core/ColourValue.h"

#include <gtest/gtest.h>

namespace lumisona::canvas {

TEST(ScoreCanvas, StartsAtDesignSizeInBlack)
{
    ScoreCanvas canvas;
    EXPECT_EQ(canvas.width(), 725);
    EXPECT_EQ(canvas.height(), 129);
    EXPECT_EQ(canvas.GetPixel(0, 0), 0u);
    EXPECT_EQ(canvas.GetPixel(724, 128), 0u);
}

TEST(ScoreCanvas, PixelsKeepColourValuesAndRedIsTheLowByte)
{
    ScoreCanvas canvas;
    canvas.SetPixel(10, 20, 0x000000FFu); // pure red
    canvas.SetPixel(11, 20, 0x00FF0000u); // pure blue
    EXPECT_EQ(qRed(canvas.image().pixel(10, 20)), 255);
    EXPECT_EQ(qBlue(canvas.image().pixel(11, 20)), 255);
    EXPECT_EQ(canvas.GetPixel(10, 20), 0x000000FFu);
    EXPECT_EQ(canvas.GetPixel(11, 20), 0x00FF0000u);
}

TEST(ScoreCanvas, OutsideThePictureReadsInvalidAndWritesNothing)
{
    struct Case {
        int column, row;
    };
    const Case outside[] = {{-1, 0}, {0, -1}, {725, 0}, {0, 129}, {100000, 5}, {-100000, -3}};
    ScoreCanvas canvas;
    const QImage before = canvas.image().copy();
    for (const Case& c : outside) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        EXPECT_EQ(canvas.GetPixel(c.column, c.row), ScoreCanvas::InvalidColour);
        canvas.SetPixel(c.column, c.row, 0x123456);
    }
    EXPECT_EQ(canvas.image(), before);
}

TEST(ScoreCanvas, RowsMapToNotes)
{
    const std::pair<int, int> rowToNote[] = {{0, 127}, {60, 67}, {127, 0}};
    for (auto [row, note] : rowToNote) {
        EXPECT_EQ(ScoreCanvas::noteOfRow(row), note);
        EXPECT_EQ(ScoreCanvas::rowOfNote(note), row);
    }
}

TEST(ScoreCanvas, EmptyMeansExactlyTheBackgroundColour)
{
    ScoreCanvas canvas;
    canvas.setBackgroundColour(0xFFFFFF);
    canvas.fill(0xFFFFFF);
    canvas.SetPixel(3, 3, 0xFFFFFE);
    canvas.SetPixel(4, 3, 0);
    EXPECT_TRUE(canvas.isEmpty(2, 3));
    EXPECT_FALSE(canvas.isEmpty(3, 3));
    EXPECT_FALSE(canvas.isEmpty(4, 3)) << "black is a pixel like any other on a white background";
}

TEST(ScoreCanvas, WidthChangesKeepContentAndFillNewColumns)
{
    ScoreCanvas canvas;
    canvas.SetPixel(724, 128, 0xABCDEF);
    canvas.setWidth(825, 0);
    EXPECT_EQ(canvas.width(), 825);
    EXPECT_EQ(canvas.GetPixel(724, 128), 0xABCDEFu);
    EXPECT_EQ(canvas.GetPixel(800, 5), 0u);
    canvas.setWidth(725);
    EXPECT_EQ(canvas.GetPixel(724, 128), 0xABCDEFu);
    EXPECT_EQ(canvas.GetPixel(800, 5), ScoreCanvas::InvalidColour);
}

// Growing a few columns at a time (drawing past the end) grows in room made ahead: no copy
// after the first step. A picture taken before (an undo step) never changes with the canvas,
// and columns shown again after a shrink are the new columns' colour, not what was there.
TEST(ScoreCanvas, GrowingStepByStepKeepsPicturesTakenBeforeAsTheyWere)
{
    ScoreCanvas canvas(1000);
    canvas.SetPixel(999, 3, 0x123456);
    canvas.setWidth(1003, 0x0000FF);
    const int room = canvas.capacity();
    EXPECT_GE(room, 1500);
    const uchar* memory = canvas.image().constBits();
    for (int width = 1006; width <= 1400; width += 3) {
        ASSERT_TRUE(canvas.setWidth(width, 0x0000FF));
        EXPECT_EQ(canvas.image().constBits(), memory) << width;
        EXPECT_EQ(canvas.GetPixel(width - 1, 128), 0x0000FFu) << width;
    }
    EXPECT_EQ(canvas.capacity(), room);
    EXPECT_EQ(canvas.GetPixel(999, 3), 0x123456u);

    const int shown = canvas.width();
    const QImage undoStep = canvas.image(); // shares the pixels, as the undo ring does
    canvas.SetPixel(5, 5, 0xABCDEF);        // the canvas detaches: the step keeps its pixels
    canvas.setWidth(1410, 0x00FF00);
    canvas.SetPixel(1405, 7, 0xABCDEF);
    EXPECT_EQ(core::colourvalue::fromRgb(undoStep.pixel(5, 5)), 0u);
    EXPECT_EQ(undoStep.width(), shown);

    const QImage before = canvas.image();
    canvas.setWidth(1412, 0x00FF00); // shared: grown elsewhere, the shared picture untouched
    EXPECT_NE(canvas.image().constBits(), before.constBits());
    EXPECT_EQ(before.width(), 1410);
    EXPECT_EQ(core::colourvalue::fromRgb(before.pixel(1405, 7)), 0xABCDEFu);

    canvas.setWidth(1100);
    canvas.setWidth(1200, 0x00FF00);
    EXPECT_EQ(canvas.GetPixel(1150, 3), 0x00FF00u);
    EXPECT_EQ(canvas.GetPixel(999, 3), 0x123456u);
}

} // namespace lumisona::canvas
