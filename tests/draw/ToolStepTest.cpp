/*
 * Tests the flood fill and the single-step tool drawing on small RGB32 pictures. Helpers build a
 * plain picture, list a colour's pixels in row order, list a square's points, and set up a step
 * that draws red on a blue background. Each test draws and then compares the resulting pixels with
 * exact expectations. The flood fill is also checked against a simple stack-based fill on random
 * pictures and on a long serpentine. Tool steps get a seeded generator so that spray results
 * repeat from run to run.
 */
#include "draw/ToolStep.h"
#include "draw/FloodFill.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lumisona::draw {

namespace {

// Full alpha is needed because pixel() on an RGB32 image reports 0xff alpha, so these constants
// compare equal to what is read back.
constexpr QRgb Black = 0xff000000;
constexpr QRgb Red = 0xffff0000;
constexpr QRgb Blue = 0xff0000ff;

QImage picture(int width = 40, int height = 30, QRgb colour = Black)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The pixels of a colour, row by row, for exact comparisons.
QList<QPoint> pixelsOf(const QImage& image, QRgb colour)
{
    QList<QPoint> points;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                points << QPoint(x, y);
    return points;
}

// Points come in the same row-by-row order that pixelsOf produces, so whole lists can be compared
// with EXPECT_EQ.
QList<QPoint> square(int left, int top, int size)
{
    QList<QPoint> points;
    for (int y = top; y < top + size; ++y)
        for (int x = left; x < left + size; ++x)
            points << QPoint(x, y);
    return points;
}

// The background is blue, so an eraser step shows up as blue pixels, apart from the red pen
// colour. The points a and b are the two ends of the drag.
ToolStepInput step(Tool tool, QPoint a, QPoint b, int width = 1)
{
    ToolStepInput s;
    s.tool = tool;
    s.options.lineWidth = width;
    s.colour = Red;
    s.background = Blue;
    s.a = a;
    s.b = b;
    return s;
}

} // namespace

// The wall at column 6 limits the fill to columns 0..5, which gives the rect (0,0,6,8). That area
// holds 48 pixels, less the one blue island, leaving 47 red.
TEST(FloodFill, FillsTheConnectedRegionOfTheSeedsColourOnly)
{
    QImage image = picture(12, 8);
    for (int y = 0; y < 8; ++y)
        image.setPixel(6, y, Blue); // a wall
    image.setPixel(2, 3, Blue);     // an island inside

    const QRect changed = floodFill(image, {1, 1}, Red);

    EXPECT_EQ(changed, QRect(0, 0, 6, 8));
    EXPECT_EQ(pixelsOf(image, Red).size(), 6 * 8 - 1);
    EXPECT_EQ(image.pixel(2, 3), Blue);
    EXPECT_EQ(image.pixel(7, 0), Black) << "the other side of the wall";
    EXPECT_TRUE(floodFill(image, {1, 1}, Red).isEmpty()) << "already that colour";
    EXPECT_TRUE(floodFill(image, {-1, 0}, Red).isEmpty());
}

// The seed is in the middle row, so the fill must spread both up and down the single open column
// to reach all 9 rows.
TEST(FloodFill, ReachesUpAndDownANarrowCorridorFromItsMiddle)
{
    QImage image = picture(3, 9);
    for (int y = 0; y < 9; ++y) {
        image.setPixel(0, y, Blue);
        image.setPixel(2, y, Blue);
    }
    floodFill(image, {1, 4}, Red);
    EXPECT_EQ(pixelsOf(image, Red).size(), 9);
}

// Against the plainest fill there is, on random pictures of three colours.
TEST(FloodFill, AgreesWithAPlainBreadthFirstFill)
{
    // Only Black and Blue are drawn (random() % 2), so no pixel starts red. Marking each pixel red
    // before pushing it therefore keeps it from being queued twice. The vector is used as a stack,
    // and the order of visits does not change which pixels are filled.
    std::mt19937 random(2024);
    const QRgb colours[] = {Black, Blue, Red};
    for (int round = 0; round < 50; ++round) {
        QImage image = picture(60, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                image.setPixel(x, y, colours[random() % 2]);
        const QPoint seed(int(random() % 60), int(random() % 40));
        QImage expected = image;
        const QRgb target = expected.pixel(seed);
        std::vector<QPoint> queue{seed};
        expected.setPixel(seed, Red);
        while (!queue.empty()) {
            const QPoint p = queue.back();
            queue.pop_back();
            for (QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const QPoint n = p + d;
                if (expected.rect().contains(n) && expected.pixel(n) == target) {
                    expected.setPixel(n, Red);
                    queue.push_back(n);
                }
            }
        }
        floodFill(image, seed, Red);
        ASSERT_EQ(image, expected) << "round " << round;
    }
}

TEST(FloodFill, FollowsWindingPassagesWithoutRecursion)
{
    // A serpentine of 129 rows: every other row a wall with a gap at alternating ends.
    QImage image = picture(2000, 129);
    // Odd rows are walls. When (y / 2) is even the gap is at x = 1999, otherwise at x = 0, so the
    // only path winds across every open row. That path is far too deep for one recursive call per
    // pixel.
    for (int y = 1; y < 129; y += 2)
        for (int x = 0; x < 2000; ++x)
            if ((y / 2) % 2 == 0 ? x != 1999 : x != 0)
                image.setPixel(x, y, Blue);
    floodFill(image, {0, 0}, Red);
    EXPECT_EQ(image.pixel(0, 128), Red);
    EXPECT_EQ(pixelsOf(image, Black).size(), 0);
}

// An even width puts the extra pixel above and to the left of the pointer. For example, width 4 at
// x = 10 covers 8..11, and width 3 covers 9..11.
TEST(ToolStep, PointsAreWidthByWidthSquaresAroundThePointer)
{
    struct Case {
        int width;
        QPoint at;
        QList<QPoint> expected;
    };
    const Case cases[] = {
        {1, {10, 20}, {{10, 20}}},
        {3, {10, 20}, square(9, 19, 3)},
        {4, {10, 20}, square(8, 18, 4)},
    };
    for (const Case& c : cases) {
        QImage image = picture();
        std::mt19937 random(1);
        drawToolStep(image, step(Tool::Point, c.at, c.at, c.width), random);
        EXPECT_EQ(pixelsOf(image, Red), c.expected) << "width " << c.width;
    }
}

TEST(ToolStep, TheEraserPaintsTheBackground)
{
    QImage image = picture(20, 20, Red);
    std::mt19937 random(1);
    drawToolStep(image, step(Tool::Eraser, {5, 5}, {5, 5}, 2), random);
    EXPECT_EQ(pixelsOf(image, Blue), square(4, 4, 2));
}

TEST(ToolStep, ARectangleOutlinesItsBoxWithoutTheRightAndBottomEdges)
{
    QImage image = picture();
    std::mt19937 random(1);
    // The drag runs backwards, so the box is normalised to (4,3)..(11,7) and x = 12 and y = 8 are
    // left out. The outline is two rows of 8 pixels plus two columns over the 3 inner rows, giving
    // 22.
    const QRect changed = drawToolStep(image, step(Tool::Rectangle, {12, 8}, {4, 3}), random);
    EXPECT_EQ(changed, QRect(QPoint(4, 3), QPoint(11, 7)));
    const QList<QPoint> red = pixelsOf(image, Red);
    EXPECT_EQ(red.size(), 2 * 8 + 2 * 3);
    for (QPoint p : red)
        EXPECT_TRUE(p.x() == 4 || p.x() == 11 || p.y() == 3 || p.y() == 7) << p.x() << "," << p.y();
}

TEST(ToolStep, AFilledRectangleCoversItsBox)
{
    QImage image = picture();
    std::mt19937 random(1);
    ToolStepInput s = step(Tool::Rectangle, {4, 3}, {12, 8});
    s.options.fill = true;
    drawToolStep(image, s, random);
    // The filled box covers x 4..11 and y 3..7, which is 8 × 5 = 40 pixels.
    EXPECT_EQ(pixelsOf(image, Red).size(), 8 * 5);
}

TEST(ToolStep, ASineRunsOnePeriodLeftToRightOnly)
{
    QImage image = picture(60, 40);
    std::mt19937 random(1);
    // One period spans the 20 columns from 10 to 30, with an amplitude of 30 − 20 = 10 rows. It
    // reaches y = 30 at a quarter period and y = 10 at three quarters.
    drawToolStep(image, step(Tool::Sine, {10, 20}, {30, 30}), random);
    const QList<QPoint> red = pixelsOf(image, Red);
    EXPECT_EQ(red.size(), 20);
    EXPECT_TRUE(red.contains(QPoint(15, 30))) << "a quarter period at the full amplitude";
    EXPECT_TRUE(red.contains(QPoint(25, 10)));
    EXPECT_TRUE(red.contains(QPoint(30, 20)));

    QImage backwards = picture(60, 40);
    drawToolStep(backwards, step(Tool::Sine, {30, 20}, {10, 30}), random);
    EXPECT_TRUE(pixelsOf(backwards, Red).isEmpty()) << "a sine dragged right to left draws nothing";
}

TEST(ToolStep, ALineJoinsItsEnds)
{
    QImage image = picture();
    std::mt19937 random(1);
    drawToolStep(image, step(Tool::Line, {2, 2}, {20, 2}), random);
    const QList<QPoint> red = pixelsOf(image, Red);
    // Only columns 2..19 are required, so the test does not depend on whether the end column is
    // drawn.
    for (int x = 2; x < 20; ++x)
        EXPECT_TRUE(red.contains(QPoint(x, 2))) << x;
    for (QPoint p : red)
        EXPECT_EQ(p.y(), 2);
}

TEST(ToolStep, SprayDotsStayWithinItsDiameter)
{
    QImage image = picture(100, 100);
    std::mt19937 random(7);
    ToolStepInput s = step(Tool::Spray, {50, 50}, {50, 50});
    s.options.sprayDensity = 40;
    s.options.sprayDiameter = 10;
    drawToolStep(image, s, random);
    const QList<QPoint> red = pixelsOf(image, Red);
    EXPECT_FALSE(red.isEmpty());
    // The density bounds the number of dots; several dots can land on the same pixel, so there may
    // be fewer.
    EXPECT_LE(red.size(), 40);
    for (QPoint p : red)
        EXPECT_LE(std::hypot(p.x() - 50, p.y() - 50), 10.0);
}

TEST(ToolStep, ToolsThatDoNotDrawLeaveThePictureAlone)
{
    // These tools change nothing in a step: they return an empty rect and leave no red pixels.
    for (Tool tool : {Tool::Magnifier, Tool::Selection, Tool::Listen, Tool::PickColour, Tool::None}) {
        QImage image = picture();
        std::mt19937 random(1);
        EXPECT_TRUE(drawToolStep(image, step(tool, {1, 1}, {9, 9}, 3), random).isEmpty());
        EXPECT_TRUE(pixelsOf(image, Red).isEmpty());
    }
}

} // namespace lumisona::draw
