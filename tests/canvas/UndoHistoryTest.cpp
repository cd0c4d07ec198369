#include "canvas/UndoHistory.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace lumisona::canvas {

namespace {

constexpr int Rows = 129;

// A canvas and every picture it was, to compare each undo and redo with.
struct Drawing {
    UndoHistory history;
    QImage canvas;
    std::vector<QImage> states;
    explicit Drawing(int width = 725, UndoHistory h = UndoHistory())
        : history(std::move(h)), canvas(width, Rows, QImage::Format_RGB32)
    {
        canvas.fill(Qt::black);
        history.reset(canvas);
        states.push_back(canvas.copy());
    }
    // A short stroke: a few pixels in one row.
    void stroke(int n)
    {
        for (int x = 0; x < 5; ++x)
            canvas.setPixel((n * 7 + x) % canvas.width(), n % (Rows - 1), qRgb(n % 256, 40, 200));
        snapshot();
    }
    void snapshot()
    {
        history.takeSnapshot(canvas);
        states.push_back(canvas.copy());
    }
    // Undoes as far as it goes; the number of steps, each checked against the picture it had.
    int undoAll()
    {
        int steps = 0;
        std::size_t expected = states.size() - 1;
        while (history.undo(canvas)) {
            ++steps;
            EXPECT_EQ(canvas, states[--expected]) << "undo step " << steps;
        }
        return steps;
    }
    int redoAll(std::size_t from)
    {
        int steps = 0;
        while (history.redo(canvas)) {
            ++steps;
            EXPECT_EQ(canvas, states[from + std::size_t(steps)]) << "redo step " << steps;
        }
        return steps;
    }
};

} // namespace

TEST(UndoHistory, BothCommandsStartDisabled)
{
    Drawing d;
    EXPECT_FALSE(d.history.undoEnabled());
    EXPECT_FALSE(d.history.redoEnabled());
    EXPECT_FALSE(d.history.undo(d.canvas));
    EXPECT_EQ(d.canvas, d.states[0]);
}

TEST(UndoHistory, ReachesBackThroughEveryStepAndRedoesThemAll)
{
    Drawing d;
    for (int n = 1; n <= 300; ++n)
        d.stroke(n);
    EXPECT_EQ(d.undoAll(), 300);
    EXPECT_FALSE(d.history.undoEnabled());
    EXPECT_EQ(d.redoAll(0), 300);
    EXPECT_FALSE(d.history.redoEnabled());
}

TEST(UndoHistory, ANewSnapshotAfterUndoDropsRedo)
{
    Drawing d;
    d.stroke(1);
    d.stroke(2);
    const std::uint64_t undone = d.history.currentState();
    ASSERT_TRUE(d.history.undo(d.canvas));
    d.states.pop_back();
    d.stroke(7);
    EXPECT_FALSE(d.history.redoEnabled());
    EXPECT_FALSE(d.history.holds(undone));
    EXPECT_NE(d.history.currentState(), undone) << "a state's number is never given again";
    EXPECT_EQ(d.undoAll(), 2);
}

TEST(UndoHistory, ChangesOfSizeComeBackWithTheirPixels)
{
    Drawing d;
    d.stroke(1);
    d.canvas = d.canvas.copy(0, 0, 900, Rows); // grown: the new columns black
    d.canvas.fill(qRgb(9, 9, 9));
    d.snapshot();
    d.canvas = d.canvas.copy(0, 0, 400, Rows);
    d.snapshot();
    d.stroke(3);
    EXPECT_EQ(d.undoAll(), 4);
    EXPECT_EQ(d.redoAll(0), 4);
}

TEST(UndoHistory, TheOldestStepsGoPastTheStepLimit)
{
    Drawing d(725, UndoHistory(UndoHistory::DefaultBudgetBytes, 10));
    for (int n = 1; n <= 23; ++n)
        d.stroke(n);
    EXPECT_EQ(d.undoAll(), 10);
    EXPECT_EQ(d.canvas, d.states[13]);
}

// A stroke on a wide canvas costs its rectangle; whole-canvas changes fill the budget, and
// the oldest go to keep within it.
TEST(UndoHistory, StepsCostWhatTheyChangedAndStayWithinTheBudget)
{
    UndoHistory wide;
    QImage canvas(20000, Rows, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    wide.reset(canvas);
    for (int n = 1; n <= 100; ++n) {
        for (int x = 0; x < 5; ++x)
            canvas.setPixel(n * 150 + x, n, qRgb(n, 40, 200));
        wide.takeSnapshot(canvas);
    }
    // Each stroke: 5 pixels before and after.
    EXPECT_EQ(wide.bytesHeld(), std::size_t(100 * 5 * 4 * 2));
    for (int n = 100; n >= 1; --n) {
        ASSERT_EQ(canvas.pixel(n * 150, n), qRgb(n, 40, 200));
        ASSERT_TRUE(wide.undo(canvas));
        ASSERT_EQ(canvas.pixel(n * 150, n), qRgb(0, 0, 0));
    }

    constexpr std::size_t Budget = 5u << 20;
    Drawing d(2000, UndoHistory(Budget));
    for (int n = 1; n <= 8; ++n) {
        // Every pixel changes, to noise that does not pack.
        std::mt19937 noise{std::uint32_t(n)};
        for (int y = 0; y < Rows; ++y) {
            auto* row = reinterpret_cast<QRgb*>(d.canvas.scanLine(y));
            for (int x = 0; x < d.canvas.width(); ++x)
                row[x] = 0xFF000000u | (noise() & 0xFFFFFFu);
        }
        d.snapshot();
        EXPECT_LE(d.history.bytesHeld(), Budget);
    }
    const int kept = d.history.stepsBack();
    EXPECT_GE(kept, 1);
    EXPECT_LT(kept, 8) << "about 2 MB a step";
    EXPECT_EQ(d.undoAll(), kept);
    EXPECT_EQ(d.canvas, d.states[std::size_t(8 - kept)]);
}

} // namespace lumisona::canvas
