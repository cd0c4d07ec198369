/*
 * Tests the selection state behind the channel, velocity and saturation sliders. Each case starts
 * from a started-up selection whose rules read greys as channel 16. It then sets slider positions
 * directly and calls an apply method, which recomputes the current colour, channel and velocity
 * and the numbers shown beside the sliders. Further cases cover the saturation floor and loading a
 * picked colour back into every slider.
 */
#include "canvas/ColourSelection.h"
#include "colour/ColourModel.h"

#include <gtest/gtest.h>

namespace lumisona::canvas {

namespace {

// Packs red into the low byte and blue into bits 16 to 23, so rgb(240, 90, 0) matches the colour
// values the selection produces.
std::uint32_t rgb(int r, int g, int b) { return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16; }

// Greys read as channel 16, the default preference.
const colour::ColourRules Rules{16};

ColourSelection startedUp()
{
    ColourSelection c;
    // Rules lives at namespace scope, so the pointer stays valid in the copy that is returned.
    c.rules = &Rules;
    c.startUp();
    return c;
}

} // namespace

TEST(ColourSelection, StartupGivesChannelZeroVelocitySixty)
{
    ColourSelection c = startedUp();
    // Position 120 on both sliders gives velocity 60 (half the position) and saturation 120.
    // Channel 0 is shown as number 1, and its full-saturation colour is (240, 90, 0).
    EXPECT_EQ(c.velocityPosition, 120);
    EXPECT_EQ(c.saturationPosition, 120);
    EXPECT_EQ(c.currentColour, rgb(240, 90, 0));
    EXPECT_EQ(c.currentChannel, 0);
    EXPECT_EQ(c.currentVelocity, 60);
    EXPECT_EQ(c.channelNumber, 1);
    EXPECT_EQ(c.velocityNumber, 60);
    EXPECT_EQ(c.saturationNumber, 120);
}

TEST(ColourSelection, SliderMovesFollowTheLuminanceSaturationRules)
{
    struct Case {
        const char* what;
        bool moveVelocity;
        int velocity, saturation;
        int expectVelocity, expectSaturation;
    };
    // When velocity plus saturation passes 240, the slider not being moved gives way. Velocity 200
    // pushes saturation 100 down to 40, and saturation 120 pulls velocity 200 down to 120. In the
    // low cases saturation comes back up to 120: velocity 50 with 30, and velocity 0 with 100.
    const Case cases[] = {
        {"velocity 200 with saturation 100", true, 200, 100, 200, 40},
        {"velocity 50 with saturation 30", true, 50, 30, 50, 120},
        {"saturation 120 with velocity 200", false, 200, 120, 120, 120},
        {"velocity 0 (the third rule raises S again)", true, 0, 100, 0, 120},
        {"velocity 240", true, 240, 100, 240, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        ColourSelection c = startedUp();
        c.velocityPosition = t.velocity;
        c.saturationPosition = t.saturation;
        t.moveVelocity ? c.applyVelocity() : c.applySaturation();
        EXPECT_EQ(c.velocityPosition, t.expectVelocity);
        EXPECT_EQ(c.saturationPosition, t.expectSaturation);
        // The velocity number is always half its position, so position 200 reads 100, while the
        // saturation number equals its position.
        EXPECT_EQ(c.velocityNumber, t.expectVelocity / 2);
        EXPECT_EQ(c.saturationNumber, t.expectSaturation);
    }
}

TEST(ColourSelection, BlackIsSilenceOnTheAntiColourChannel)
{
    ColourSelection c = startedUp();
    // With velocity 0 the colour is black, whatever channel slider 4 says. Black decodes to the
    // anti-colour channel of the rules, 16, which is held as 15.
    c.channelPosition = 4;
    c.velocityPosition = 0;
    c.applyVelocity();
    EXPECT_EQ(c.currentColour, 0u);
    EXPECT_EQ(c.currentVelocity, 0);
    EXPECT_EQ(c.currentChannel, 15);
    EXPECT_EQ(c.channelNumber, 16);
}

TEST(ColourSelection, ChannelSliderPicksTheHue)
{
    ColourSelection c = startedUp();
    for (int ch = 0; ch <= 15; ++ch) {
        c.channelPosition = ch;
        c.applyChannel();
        EXPECT_EQ(c.currentChannel, ch);
        EXPECT_EQ(c.channelNumber, ch + 1);
        EXPECT_EQ(c.currentVelocity, 60);
    }
}

TEST(ColourSelection, SaturationFloorKeepsAHue)
{
    ColourSelection c = startedUp();
    c.saturationPosition = 3;
    c.setSaturationMinimum(6);
    EXPECT_EQ(c.saturationPosition, 6);
    // 236 + 6 = 242, so the rule would lower saturation to 240 - 236 = 4. The floor of 6 wins.
    c.velocityPosition = 236; // V + S > 240 would ask for S = 4
    c.applyVelocity();
    EXPECT_EQ(c.saturationPosition, 6) << "the slider cannot go below its minimum";
    c.setSaturationMinimum(0);
    EXPECT_EQ(c.saturationPosition, 6) << "lowering the floor does not move the slider";
}

// The colour-pick tool: the sliders take the picked colour's channel, brightness and
// saturation, whatever else was decoded meanwhile.
TEST(ColourSelection, APickedColourSetsEverySlider)
{
    ColourSelection c = startedUp();
    // Hue index 6 builds a colour of channel 5, since channel c is built with index c + 1.
    const std::uint32_t picked = colour::HlsToColour(100, 6, 77);
    (void)colour::DecodeNote(colour::HlsToColour(200, 2, 10), Rules); // another decode in between
    c.pickColour(picked);
    EXPECT_EQ(c.currentChannel, 5);
    // The sliders take the picked colour's own decode: velocity position is twice the decoded
    // velocity. Saturation only has to come within 1 of the 77 the colour was built with.
    EXPECT_EQ(c.velocityPosition, 2 * colour::DecodeNote(picked, Rules).velocity);
    EXPECT_EQ(c.saturationPosition, colour::DecodeNote(picked, Rules).saturation);
    EXPECT_NEAR(c.saturationPosition, 77, 1);
    EXPECT_EQ(c.currentColour, picked);
}

} // namespace lumisona::canvas
