/*
 * Tests changeColours, which rewrites the canvas points matching a ColourChangeRule by channel,
 * luminance or both, and returns how many it changed. It can work inside a given rectangle.
 * colourOf builds a colour from luminance, channel and saturation through HlsToColour.
 */
#include "draw/ColourChange.h"
#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"

#include <gtest/gtest.h>

namespace lumisona::draw {

namespace {

std::uint32_t colourOf(int luminance, int channel, int saturation = 120)
{
    return colour::HlsToColour(luminance, std::uint8_t(channel), std::uint8_t(saturation));
}

} // namespace

TEST(ColourChange, ChangesThePointsThatMatchAsTheBoxesSay)
{
    struct Case {
        const char* what;
        ColourChangeRule rule;
        std::uint32_t point;
        std::uint32_t expected; // 0: unchanged
    };
    ColourChangeRule defaults; // tone only: channel 1 -> channel 1 at luminance 120
    ColourChangeRule both = defaults;
    both.matchLuminance = true; // luminance 120 exactly
    both.newChannel = 5;
    both.newLuminance = 60;
    ColourChangeRule neither = defaults;
    // With neither channel nor luminance to match, the rule matches nothing.
    neither.matchChannel = false;
    const Case cases[] = {
        {"channel 1, dim", defaults, colourOf(60, 1), colourOf(120, 1, 240)},
        {"channel 2 is another tone", defaults, colourOf(60, 2), 0},
        {"both: luminance 120 of channel 1", both, colourOf(120, 1), colourOf(60, 5, 240)},
        {"both: another luminance", both, colourOf(100, 1), 0},
        {"neither checked", neither, colourOf(120, 1), 0},
        {"black never changes", defaults, 0, 0},
    };
    for (const Case& c : cases) {
        canvas::ScoreCanvas canvas;
        canvas.SetPixel(20, 30, c.point);
        const int changed = changeColours(canvas, c.rule, colour::ColourRules{16});
        // An expected value of 0 stands for no change: a count of 0 and the point as it was.
        EXPECT_EQ(changed, c.expected ? 1 : 0) << c.what;
        EXPECT_EQ(canvas.GetPixel(20, 30), c.expected ? c.expected : c.point) << c.what;
    }
}

TEST(ColourChange, ALuminanceAbove240IsTakenAs240)
{
    canvas::ScoreCanvas canvas;
    const std::uint32_t bright = core::colourvalue::fromComponents(255, 250, 245); // luminance 250
    canvas.SetPixel(3, 3, bright);
    ColourChangeRule rule;
    rule.matchChannel = false;
    rule.matchLuminance = true;
    // The luminance of 250 is clamped to 240, so it matches. setLuminance is false, so 240 stays
    // and only the channel becomes 3.
    rule.luminance = 240;
    rule.setLuminance = false;
    rule.setChannel = true;
    rule.newChannel = 3;
    EXPECT_EQ(changeColours(canvas, rule, colour::ColourRules{16}), 1);
    EXPECT_EQ(canvas.GetPixel(3, 3), colourOf(240, 3, 240));
}

TEST(ColourChange, OnlyTheAreaChanges)
{
    canvas::ScoreCanvas canvas;
    canvas.SetPixel(5, 5, colourOf(60, 1));
    canvas.SetPixel(50, 5, colourOf(60, 1));
    // The rectangle holds 5,5 but not 50,5.
    EXPECT_EQ(changeColours(canvas, ColourChangeRule{}, colour::ColourRules{16}, QRect(0, 0, 10, 10)), 1);
    EXPECT_EQ(canvas.GetPixel(50, 5), colourOf(60, 1));
}

} // namespace lumisona::draw
