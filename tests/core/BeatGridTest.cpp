#include "core/BeatGrid.h"

#include <gtest/gtest.h>

namespace lumisona::core {

// A beat is a quarter note as the MIDI writer writes it: D²/720 columns.
TEST(BeatGrid, ABeatIsAQuarterNoteOfTheScoresDivision)
{
    struct Case {
        std::uint32_t division;
        double columnsPerBeat;
        int fifthBeatColumn;
    } cases[] = {
        {120, 20.0, 80}, {0, 20.0, 80},                    // a division of 0 counts as the default
        {96, 12.8, 51},  {480, 320.0, 1280}, {24, 1.0, 4}, // at least a column
        {12, 1.0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.division);
        const BeatGrid grid = BeatGrid::forDivision(c.division, 4);
        EXPECT_DOUBLE_EQ(grid.columnsPerBeat, c.columnsPerBeat);
        EXPECT_EQ(grid.columnOf(4), c.fifthBeatColumn);
    }
}

TEST(BeatGrid, PlacesAndSnapsFollowTheBeatsAndTheirParts)
{
    const BeatGrid fourFour = BeatGrid::forDivision(120, 4);
    struct Case {
        int column;
        const char* place;
        int snapBeat, snapHalf, snapQuarter;
    } cases[] = {
        {0, "1:1:0", 0, 0, 0},     {9, "1:1:9", 0, 10, 10},    {10, "1:1:10", 0, 10, 10}, {19, "1:1:19", 20, 20, 20},
        {20, "1:2:0", 20, 20, 20}, {79, "1:4:19", 80, 80, 80}, {80, "2:1:0", 80, 80, 80}, {163, "3:1:3", 160, 160, 165},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(fourFour.placeText(c.column), QString::fromLatin1(c.place));
        EXPECT_EQ(fourFour.snap(c.column), c.snapBeat);
        EXPECT_EQ(fourFour.snap(c.column, 2), c.snapHalf);
        EXPECT_EQ(fourFour.snap(c.column, 4), c.snapQuarter);
    }
    // Beats of a fractional number of columns: every column belongs to the beat it is in.
    const BeatGrid threeFour = BeatGrid::forDivision(96, 3);
    EXPECT_EQ(threeFour.placeText(37), QStringLiteral("1:3:11"));
    EXPECT_EQ(threeFour.placeText(38), QStringLiteral("2:1:0"));
    for (int column = 0; column < 2000; ++column) {
        const long beat = threeFour.beatAt(column);
        ASSERT_LE(threeFour.columnOf(beat), column);
        ASSERT_GT(threeFour.columnOf(beat + 1), column);
    }
}

} // namespace lumisona::core
