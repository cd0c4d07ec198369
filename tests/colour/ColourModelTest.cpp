/*
 * Pins the colour model that turns packed RGB values into MIDI notes. It covers colour value
 * packing; the max, min, luminance and saturation helpers; the HLS component formulas that build
 * colours from luminance, hue index and saturation; and the decoders DecodeNote, DecodeNoteHls and
 * DecodeNoteExtended. Cases include every channel colour at full saturation, pure and near-white
 * colours whose hue falls outside the channel range, and the anti-colour channel set per
 * ColourRules object, to which greys and such hues fall back. Two tests decode on a second thread
 * and check that each result comes back in the returned value.
 */
#include "colour/ColourModel.h"

#include <QColor>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <thread>

namespace lumisona::colour {

using namespace colour;

namespace {

// Most cases assume the default preference: greys read as MIDI channel 16.
const ColourRules rules{16};

class ColourModelTest : public ::testing::Test {};

struct Rgb {
    int r, g, b;
    std::uint32_t value() const
    {
        // Casting to uint8_t keeps only the low byte of each component before packing.
        return core::colourvalue::fromComponents(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                                 static_cast<std::uint8_t>(b));
    }
};

::testing::AssertionResult sameRgb(std::uint32_t actual, Rgb expected)
{
    // Comparing packed values checks all three channels at once; on failure the components are
    // unpacked again so the message reads as RGB.
    if (actual == expected.value())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(core::colourvalue::red(actual)) << ", "
                                         << int(core::colourvalue::green(actual)) << ", "
                                         << int(core::colourvalue::blue(actual)) << "), expected (" << expected.r
                                         << ", " << expected.g << ", " << expected.b << ")";
}

} // namespace

TEST(ColourValueTest, ComponentsSitRedLowBlueHigh)
{
    const std::uint32_t value = core::colourvalue::fromComponents(0x12, 0x34, 0x56);
    // Red sits in the lowest byte and blue in the third: 0x12, 0x34, 0x56 packs as 0x00563412.
    // fromRgb drops the 0x80 alpha and swaps to this order.
    EXPECT_EQ(value, 0x00563412u);
    EXPECT_EQ(core::colourvalue::red(value), 0x12);
    EXPECT_EQ(core::colourvalue::green(value), 0x34);
    EXPECT_EQ(core::colourvalue::blue(value), 0x56);
    EXPECT_EQ(core::colourvalue::toRgb(value), qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(core::colourvalue::fromRgb(qRgba(0x12, 0x34, 0x56, 0x80)), value);
}

TEST(ColourValueTest, ExtremesLuminanceAndSaturation)
{
    struct Case {
        Rgb rgb;
        int max, min, luminance, saturation;
    };
    // The cases agree with luminance (max + min) / 2 and saturation (max - min) / 2, both
    // truncated: (1, 2, 3) gives 4 / 2 = 2 and 2 / 2 = 1; (255, 255, 254) gives 254 and 0; pure
    // red gives 127 and 127.
    const Case cases[] = {
        {{1, 2, 3}, 3, 1, 2, 1},         {{3, 2, 1}, 3, 1, 2, 1},           {{2, 3, 1}, 3, 1, 2, 1},
        {{5, 5, 1}, 5, 1, 3, 2},         {{0, 0, 0}, 0, 0, 0, 0},           {{255, 255, 254}, 255, 254, 254, 0},
        {{255, 0, 0}, 255, 0, 127, 127}, {{0, 254, 255}, 255, 0, 127, 127},
    };
    for (const Case& c : cases) {
        const auto r = std::uint8_t(c.rgb.r), g = std::uint8_t(c.rgb.g), b = std::uint8_t(c.rgb.b);
        SCOPED_TRACE(testing::Message() << "(" << c.rgb.r << ", " << c.rgb.g << ", " << c.rgb.b << ")");
        EXPECT_EQ(MaxOf3(r, g, b), c.max);
        EXPECT_EQ(MinOf3(r, g, b), c.min);
        EXPECT_EQ(LuminanceOf(r, g, b), c.luminance);
        EXPECT_EQ(SaturationOf(r, g, b), c.saturation);
    }
}

TEST_F(ColourModelTest, ChannelColoursAtFullSaturationRoundTrip)
{
    struct Case {
        int channel, builtHue, decodedHue;
        Rgb rgb;
    };
    const Case cases[] = {
        {0, 15, 15, {240, 90, 0}},     {1, 30, 30, {240, 180, 0}},    {2, 45, 45, {210, 240, 0}},
        {3, 60, 60, {120, 240, 0}},    {4, 75, 75, {30, 240, 0}},     {5, 90, 90, {0, 240, 60}},
        {6, 105, 105, {0, 240, 150}},  {7, 120, 120, {0, 240, 240}},  {8, 135, 135, {0, 150, 240}},
        {9, 150, 150, {0, 60, 240}},   {10, 165, 165, {30, 0, 240}},  {11, 180, 180, {120, 0, 240}},
        {12, 195, 195, {210, 0, 240}}, {13, 210, 210, {240, 0, 180}}, {14, 225, 225, {240, 0, 90}},
        {15, 240, 240, {240, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel);
        // Channel c is built with hue index c + 1, at luminance 120 and saturation 120. Its hue is
        // 15 * (c + 1) on the 0 to 240 scale, so channel 0 is hue 15 and (240, 90, 0). Every
        // channel decodes to velocity 60, half the luminance.
        const std::uint32_t built = HlsToColour(120, std::uint8_t(c.channel + 1), 120);
        EXPECT_TRUE(sameRgb(built, c.rgb));
        EXPECT_EQ(HlsRed(120, c.builtHue, 120), c.rgb.r);
        EXPECT_EQ(HlsGreen(120, c.builtHue, 120), c.rgb.g);
        EXPECT_EQ(HlsBlue(120, c.builtHue, 120), c.rgb.b);
        EXPECT_EQ(HueOf(std::uint8_t(c.rgb.r), std::uint8_t(c.rgb.g), std::uint8_t(c.rgb.b), rules), c.decodedHue);
        const NoteColour note = DecodeNote(built, rules);
        EXPECT_EQ(note.channel, c.channel);
        EXPECT_EQ(note.velocity, 60);
    }
}

TEST_F(ColourModelTest, EdgeColoursDecode)
{
    struct Case {
        Rgb rgb;
        int hue, hueChannel, channel, velocity, luminance, clampedSaturation, rawSaturation;
    };
    // The listed hue channels agree with the hue divided by 16, truncated toward zero and held in
    // a byte: 260 gives 16, -40 gives -2 and so 254, -10 gives 0. Velocity is half the luminance,
    // as 241 / 2 = 120 shows. Above luminance 240 the clamped saturation is 240 - L: white gives
    // 240 - 255 = -15.
    const Case cases[] = {
        // Pure red falls in the last sixth, so it reads as hue 240 like the colour of channel 15.
        {{255, 0, 0}, 240, 15, 15, 63, 127, 113, 127},
        // White keeps a (negative) saturation: a note on channel 10, not an anti-colour.
        {{255, 255, 255}, 160, 10, 10, 127, 255, -15, 0},
        {{0, 0, 255}, 160, 10, 10, 63, 127, 113, 127},
        {{0, 255, 0}, 80, 5, 5, 63, 127, 113, 127},
        {{255, 255, 0}, 45, 2, 2, 63, 127, 113, 127},
        // Greys and colours whose saturation clamps to 0 take the anti-colour hue.
        {{0, 0, 0}, 240, 15, 15, 0, 0, 0, 0},
        {{128, 128, 128}, 240, 15, 15, 64, 128, 0, 0},
        {{240, 240, 240}, 240, 15, 15, 120, 240, 0, 0},
        {{2, 1, 1}, 240, 15, 15, 0, 1, 0, 0},
        {{255, 225, 225}, 240, 15, 15, 120, 240, 0, 15},
        // 20 * 51 / 17 is exactly 60; extended precision lands just above it.
        {{248, 249, 197}, 19, 1, 1, 111, 223, 17, 26},
        // Near-whites: hues beyond 255 or below -15 fall back to the anti-colour channel,
        // small negative hues still read as channel 0.
        {{255, 227, 228}, 260, 16, 15, 120, 241, -1, 14},
        {{255, 229, 227}, -40, 254, 15, 120, 241, -1, 14},
        {{255, 230, 229}, -10, 0, 0, 121, 242, -2, 13},
    };
    // Every decoder is checked on the same colour. The extended-precision decode must match
    // DecodeNote's luminance and clamped saturation, while DecodeNoteHls reports the raw
    // saturation.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.rgb.r << ", " << c.rgb.g << ", " << c.rgb.b << ")");
        EXPECT_EQ(HueOf(std::uint8_t(c.rgb.r), std::uint8_t(c.rgb.g), std::uint8_t(c.rgb.b), rules), c.hue);
        EXPECT_EQ(HueChannel(c.rgb.value(), rules), c.hueChannel);

        const NoteColour note = DecodeNote(c.rgb.value(), rules);
        EXPECT_EQ(note.channel, c.channel);
        EXPECT_EQ(note.velocity, c.velocity);
        EXPECT_EQ(note.luminance, c.luminance);
        EXPECT_EQ(note.saturation, c.clampedSaturation);

        const NoteColourHls hls = DecodeNoteHls(c.rgb.value(), rules);
        EXPECT_EQ(hls.channel, c.channel);
        EXPECT_EQ(hls.luminance, c.luminance);
        EXPECT_EQ(hls.saturation, c.rawSaturation);
        const NoteColour extended = DecodeNoteExtended(c.rgb.value(), rules);
        EXPECT_EQ(extended.luminance, c.luminance);
        EXPECT_EQ(extended.saturation, c.clampedSaturation);
    }
}

TEST_F(ColourModelTest, BuiltColoursAtTheLuminanceEnds)
{
    // At luminance 0 and 240 the saturation has no room left on one side, so every hue index and
    // saturation builds plain black or grey 240.
    for (int hueIndex = 0; hueIndex < 256; ++hueIndex) {
        for (int saturation = 0; saturation < 256; ++saturation) {
            const auto k = std::uint8_t(hueIndex);
            const auto s = std::uint8_t(saturation);
            ASSERT_TRUE(sameRgb(HlsToColour(0, k, s), {0, 0, 0})) << "k " << hueIndex << " S " << saturation;
            ASSERT_TRUE(sameRgb(HlsToColour(240, k, s), {240, 240, 240})) << "k " << hueIndex << " S " << saturation;
        }
    }
}

TEST_F(ColourModelTest, HueIndexSixteenIsRed)
{
    // Across every luminance and saturation, index 16 builds exactly what index 0 builds.
    for (int luminance = 0; luminance < 256; ++luminance) {
        for (int saturation = 0; saturation < 256; ++saturation)
            ASSERT_EQ(HlsToColour(luminance, 16, std::uint8_t(saturation)),
                      HlsToColour(luminance, 0, std::uint8_t(saturation)))
                << "L " << luminance << " S " << saturation;
    }
}

TEST_F(ColourModelTest, BuiltColours)
{
    struct Case {
        int luminance, hueIndex, saturation;
        Rgb rgb;
    };
    // The 100/1/100 colour scales channel 0's (240, 90, 0) by 100 / 120. Luminances 376 and -136
    // both have low byte 120. Luminance 255 with hue index 8 gives (255, 240, 240).
    const Case cases[] = {
        {120, 1, 120, {240, 90, 0}},
        {100, 1, 100, {200, 75, 0}},
        // Only the low byte of the luminance counts.
        {120 + 256, 1, 120, {240, 90, 0}},
        {120 - 256, 1, 120, {240, 90, 0}},
        // Above 240 the clamp turns saturation 0 into -15, which still tints.
        {255, 8, 0, {255, 240, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "L " << c.luminance << " k " << c.hueIndex << " S " << c.saturation);
        EXPECT_TRUE(sameRgb(HlsToColour(c.luminance, std::uint8_t(c.hueIndex), std::uint8_t(c.saturation)), c.rgb));
    }
    // Decoding gives back the channel built with index 1, and velocity 100 / 2 = 50.
    const NoteColour note = DecodeNote(HlsToColour(100, 1, 100), rules);
    EXPECT_EQ(note.channel, 0);
    EXPECT_EQ(note.velocity, 50);
}

TEST(HlsComponentTest, ComponentsOfAnyCoordinates)
{
    struct Case {
        int luminance, hue, saturation;
        Rgb rgb;
    };
    // The hue wraps at 240, so 255 builds what hue 15 builds. A saturation above the room left is
    // clamped. At L 200, S 120 becomes 40, giving 200 +/- 40 as 240 and 160. At L 20, S becomes
    // 20, giving green 40 and the others 0. At L 250 the negative saturation pushes components
    // past 240, and they stop at 255.
    const Case cases[] = {
        {120, 40, 120, {240, 240, 0}},
        {120, 240, 120, {240, 0, 0}},
        {120, 255, 120, {240, 90, 0}},  // hue wraps at 240
        {120, -15, 60, {180, 60, 60}},  // a negative hue has no colour, only the spread
        {200, 0, 120, {240, 160, 160}}, // saturation clamped to 240 - L
        {20, 80, 120, {0, 40, 0}},      // saturation clamped to L
        {250, 0, 10, {240, 255, 255}},  // negative saturation above 240, components limited
        {120, 50, 7, {124, 127, 113}},  // -10 * 7 / 20 truncates toward zero
        {INT_MAX, INT_MIN, INT_MAX, {240, 255, 255}},
        {INT_MIN, INT_MAX, INT_MIN, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "L " << c.luminance << " H " << c.hue << " S " << c.saturation);
        EXPECT_EQ(HlsRed(c.luminance, c.hue, c.saturation), c.rgb.r);
        EXPECT_EQ(HlsGreen(c.luminance, c.hue, c.saturation), c.rgb.g);
        EXPECT_EQ(HlsBlue(c.luminance, c.hue, c.saturation), c.rgb.b);
    }
}

TEST(AntiColourTest, RulesNotSetReadGreysAsTheFirstChannel)
{
    const ColourRules unset;
    // Rules built without a channel read greys as hue 0, the first channel.
    EXPECT_EQ(unset.antiColourHue(), 0);
    EXPECT_EQ(DecodeNote(core::colourvalue::fromComponents(9, 9, 9), unset).channel, 0);
}

// Two scores with their own rules, side by side: each reads greys as its own channel.
TEST(AntiColourTest, EachScoresRulesAreItsOwn)
{
    // Two rules objects decode the same grey on two threads. Each gives its own channel minus one:
    // 3 reads as 2, 12 as 11.
    const ColourRules one{3}, other{12};
    const std::uint32_t grey = core::colourvalue::fromComponents(128, 128, 128);
    std::uint8_t fromOtherThread = 0;
    std::thread reader([&] { fromOtherThread = DecodeNote(grey, other).channel; });
    EXPECT_EQ(DecodeNote(grey, one).channel, 2);
    reader.join();
    EXPECT_EQ(fromOtherThread, 11);
}

TEST(AntiColourTest, ChannelSettingMovesGreysAndOutOfRangeHues)
{
    for (int channel = 1; channel <= 16; ++channel) {
        SCOPED_TRACE(testing::Message() << "anti-colour channel " << channel);
        const ColourRules rules{channel};
        // The anti-colour hue is (channel - 1) * 16, so channel 16 gives 240. Greys and the
        // near-whites with hue 260 or -40 follow the setting. HueChannel still reports the raw 16,
        // hue -10 stays channel 0, and white stays channel 10 whatever the setting.
        EXPECT_EQ(rules.antiColourHue(), (channel - 1) * 16);
        EXPECT_EQ(HueOf(128, 128, 128, rules), (channel - 1) * 16);
        for (const std::uint32_t colour :
             {core::colourvalue::fromComponents(0, 0, 0), core::colourvalue::fromComponents(128, 128, 128),
              core::colourvalue::fromComponents(255, 225, 225), core::colourvalue::fromComponents(255, 227, 228),
              core::colourvalue::fromComponents(255, 229, 227)})
            EXPECT_EQ(DecodeNote(colour, rules).channel, channel - 1);
        EXPECT_EQ(DecodeNoteHls(core::colourvalue::fromComponents(255, 227, 228), rules).channel, channel - 1);
        EXPECT_EQ(HueChannel(core::colourvalue::fromComponents(255, 227, 228), rules), 16);
        EXPECT_EQ(DecodeNote(core::colourvalue::fromComponents(255, 230, 229), rules).channel, 0);
        EXPECT_EQ(DecodeNote(core::colourvalue::fromComponents(255, 255, 255), rules).channel, 10);
    }
}

TEST(AntiColourTest, ChannelOutsideTheControlRangeTakesTheNearestEnd)
{
    const struct {
        int channel, hue;
    } cases[] = {{0, 0}, {-5, 0}, {INT_MIN, 0}, {17, 240}, {1000, 240}, {INT_MAX, 240}};
    for (const auto& c : cases) {
        const ColourRules rules{c.channel};
        EXPECT_EQ(rules.antiColourHue(), c.hue) << "channel " << c.channel;
        // Whatever the setting, black still decodes to a channel below 16.
        EXPECT_LT(DecodeNote(0, rules).channel, 16);
    }
}

// What a decode computed comes back with it, whatever thread decodes meanwhile (the colour-pick
// tool takes the saturation from it while the input thread decodes recorded notes).
TEST(DecodeTest, ADecodeGivesBackItsLuminanceAndSaturation)
{
    NoteColour white;
    // White's decode runs on another thread while yellow's runs here. Each NoteColour must still
    // hold its own luminance and saturation: 255 and -15 for white, 127 and 113 for yellow.
    std::thread input([&] { white = DecodeNote(core::colourvalue::fromComponents(255, 255, 255), rules); });
    const NoteColour yellow = DecodeNote(core::colourvalue::fromComponents(255, 255, 0), rules);
    input.join();
    EXPECT_EQ(white.saturation, -15);
    EXPECT_EQ(white.luminance, 255);
    EXPECT_EQ(yellow.saturation, 113);
    EXPECT_EQ(yellow.luminance, 127);
}

} // namespace lumisona::colour
