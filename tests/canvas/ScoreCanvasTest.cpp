#include "canvas/ScoreCanvas.h"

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

} // namespace lumisona::canvas
