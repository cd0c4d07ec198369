/*
 * Tests the undo ring using snapshots whose width, 700 + n, tells state n apart. Each stroke
 * replaces the canvas and takes a snapshot. undoAll and redoAll then step until the command is
 * disabled, recording which state each step restored. The expectations describe a ring with room
 * for five states. After enough strokes only the last five are reachable, and a snapshot taken
 * after an undo drops what could have been redone.
 */
#include "canvas/UndoRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumisona::canvas {

namespace {

// A snapshot marked by its width, so each state is told apart at a glance.
QImage state(int n)
{
    // The grey level n repeats the state number in the pixels, so a restore can also be checked by
    // colour, as the width test does.
    QImage img(700 + n, 129, QImage::Format_RGB32);
    img.fill(qRgb(n, n, n));
    return img;
}

int stateOf(const QImage& img) { return img.width() - 700; }

struct Ring {
    UndoRing ring;
    QImage canvas = state(0);
    Ring() { ring.reset(canvas); }
    void stroke(int n)
    {
        canvas = state(n);
        ring.takeSnapshot(canvas);
    }
    std::vector<int> undoAll()
    {
        std::vector<int> seen;
        // The enabled check comes first, so the loop ends as soon as the ring offers no further
        // step.
        while (ring.undoEnabled() && ring.undo(canvas))
            seen.push_back(stateOf(canvas));
        return seen;
    }
    std::vector<int> redoAll()
    {
        std::vector<int> seen;
        while (ring.redoEnabled() && ring.redo(canvas))
            seen.push_back(stateOf(canvas));
        return seen;
    }
};

} // namespace

TEST(UndoRing, BothCommandsStartDisabled)
{
    Ring r;
    EXPECT_FALSE(r.ring.undoEnabled());
    EXPECT_FALSE(r.ring.redoEnabled());
    EXPECT_FALSE(r.ring.undo(r.canvas));
    EXPECT_EQ(stateOf(r.canvas), 0);
}

TEST(UndoRing, OneStrokeUndoesToTheStartupPictureAndStopsThere)
{
    Ring r;
    r.stroke(1);
    EXPECT_EQ(r.undoAll(), std::vector<int>({0}));
    // Before any wrap, undo stops at the start-up picture, the first slot ever filled.
    EXPECT_FALSE(r.ring.undoEnabled()) << "the slots before the start-up picture were never filled";
    EXPECT_EQ(r.redoAll(), std::vector<int>({1}));
}

TEST(UndoRing, BeforeWrappingUndoStopsAtTheFirstSnapshot)
{
    Ring r;
    for (int n = 1; n <= 3; ++n)
        r.stroke(n);
    EXPECT_EQ(r.undoAll(), std::vector<int>({2, 1}));
    EXPECT_TRUE(r.ring.redoEnabled());
    EXPECT_EQ(r.redoAll(), std::vector<int>({2, 3}));
    EXPECT_FALSE(r.ring.redoEnabled());
}

TEST(UndoRing, AfterSixSnapshotsTheRingOffersFourStepsBack)
{
    Ring r;
    for (int n = 1; n <= 6; ++n)
        r.stroke(n);
    // Seven states, the start-up picture plus six strokes, have wrapped the five slots. The newest
    // state is in slot 1, and the oldest still held is in the slot after it.
    EXPECT_EQ(r.ring.currentSlot(), 1);
    EXPECT_EQ(r.ring.oldestSlot(), 2);
    EXPECT_EQ(r.ring.newestSlot(), 1);
    EXPECT_EQ(r.undoAll(), std::vector<int>({5, 4, 3, 2}));
    EXPECT_EQ(r.redoAll(), std::vector<int>({3, 4, 5, 6}));
}

TEST(UndoRing, ANewSnapshotAfterUndoDropsRedo)
{
    Ring r;
    r.stroke(1);
    r.stroke(2);
    ASSERT_TRUE(r.ring.undo(r.canvas));
    r.stroke(7);
    EXPECT_FALSE(r.ring.redoEnabled());
    EXPECT_EQ(r.undoAll(), std::vector<int>({1}));
}

TEST(UndoRing, SnapshotsRestoreTheirWidth)
{
    Ring r;
    r.stroke(1);
    r.stroke(40);
    ASSERT_TRUE(r.ring.undo(r.canvas));
    // Width 701 and grey (1, 1, 1) both identify state 1: undo restores the snapshot's size along
    // with its pixels.
    EXPECT_EQ(r.canvas.width(), 701);
    EXPECT_EQ(r.canvas.pixel(0, 128), qRgb(1, 1, 1));
}

TEST(UndoRing, ManyWrapsKeepTheLastFiveStates)
{
    Ring r;
    for (int n = 1; n <= 23; ++n)
        r.stroke(n);
    // Of 24 states only 19 to 23 remain, which gives four steps back from 23.
    EXPECT_EQ(r.undoAll(), std::vector<int>({22, 21, 20, 19}));
}

} // namespace lumisona::canvas
