#include "colour/ColourModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace lumisona::colour {

using namespace colour;

namespace {

// Collects failures of a large sweep without a gtest assertion per colour, which would make the
// sweep too slow for the sanitizer build; reports the count and the first few.
class SweepFailures {
public:
    template <typename Describe>
    void check(bool ok, Describe describe)
    {
        if (ok)
            return;
        if (m_count++ < 10)
            m_first << describe() << "\n";
    }
    ::testing::AssertionResult result() const
    {
        if (m_count == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << m_count << " failures, first:\n" << m_first.str();
    }

private:
    long m_count = 0;
    std::ostringstream m_first;
};

// The effective saturation: what is left after keeping L +/- S inside 0..240.
int effectiveSaturation(int luminance, int saturation)
{
    if (luminance > 240)
        return 240 - luminance;
    return std::min({saturation, luminance, 240 - luminance});
}

// At effective saturation 1 the built colour is too coarse for some hues to survive.
int channelReadAtSaturationOne(int channel)
{
    switch (channel) {
    case 0:
    case 14:
        return 15;
    case 4:
        return 3;
    case 9:
        return 10;
    case 10:
        return 11;
    default:
        return channel;
    }
}

} // namespace

// Every colour value, through every decoder: they must agree with each other and stay in
// their ranges. The values themselves are pinned against the colour rules' tables in
// ColourModelTest; here a grey is the only colour whose reading is known without them.
TEST(ColourSweepTest, EveryColourReadsAsAChannelAndVelocity)
{
    constexpr int antiChannel = 8; // not a default, so a fallback is visible
    const ColourRules rules{antiChannel};
    SweepFailures failures;
    for (std::uint32_t value = 0; value < (1u << 24); ++value) {
        const int r = core::colourvalue::red(value), g = core::colourvalue::green(value),
                  b = core::colourvalue::blue(value);
        const NoteColour note = DecodeNote(value, rules);
        const int lastLuminance = note.luminance;
        const int lastSaturation = note.saturation;
        const NoteColourHls hls = DecodeNoteHls(value, rules);
        const std::uint8_t hueChannel = HueChannel(value, rules);
        const int fallback = hueChannel < 16 ? hueChannel : antiChannel - 1;
        // Above luminance 240 the saturation goes negative and a grey gets a hue of its own.
        const bool grey = r == g && g == b && r <= 240;

        const bool ok = note.channel < 16 && note.channel == fallback && hls.channel == note.channel &&
                        note.velocity == hls.luminance / 2 && lastLuminance == hls.luminance && hls.saturation <= 127 &&
                        lastSaturation <= hls.saturation && (lastSaturation != 0 || note.channel == antiChannel - 1) &&
                        (!grey || (hls.luminance == r && hls.saturation == 0 && note.channel == antiChannel - 1));
        failures.check(ok, [&] {
            std::ostringstream out;
            out << "(" << r << ", " << g << ", " << b << "): channel " << int(note.channel) << " velocity "
                << int(note.velocity) << " hue channel " << int(hueChannel) << "; hls " << int(hls.luminance) << "/"
                << int(hls.saturation) << "/" << int(hls.channel) << "; last " << lastLuminance << "/"
                << lastSaturation;
            return out.str();
        });
    }
    EXPECT_TRUE(failures.result());
}

TEST(ColourSweepTest, TheIntegerDecodeEqualsTheExtendedPrecisionOneForEveryColour)
{
    for (const int antiChannel : {1, 16}) {
        const ColourRules rules{antiChannel};
        SweepFailures failures;
        for (std::uint32_t value = 0; value < (1u << 24); ++value) {
            const NoteColour fast = DecodeNote(value, rules);
            const NoteColour extended = DecodeNoteExtended(value, rules);
            failures.check(fast.channel == extended.channel && fast.velocity == extended.velocity &&
                               fast.luminance == extended.luminance && fast.saturation == extended.saturation,
                           [&] {
                               std::ostringstream out;
                               out << std::hex << value << std::dec << ": " << int(fast.channel) << "/"
                                   << int(fast.velocity) << " against " << int(extended.channel) << "/"
                                   << int(extended.velocity);
                               return out.str();
                           });
        }
        EXPECT_TRUE(failures.result()) << "anti-colour channel " << antiChannel;
    }
}

TEST(ColourSweepTest, ChannelColoursRoundTripAtEverySliderSetting)
{
    for (const int antiChannel : {1, 16}) {
        const ColourRules rules{antiChannel};
        SweepFailures failures;
        for (int channel = 0; channel < 16; ++channel) {
            for (int luminance = 0; luminance <= 240; ++luminance) {
                for (int saturation = 0; saturation <= 120; ++saturation) {
                    const std::uint32_t built =
                        HlsToColour(luminance, std::uint8_t(channel + 1), std::uint8_t(saturation));
                    const NoteColour note = DecodeNote(built, rules);
                    const int effective = effectiveSaturation(luminance, saturation);
                    const int expected = effective >= 2   ? channel
                                         : effective == 0 ? antiChannel - 1
                                                          : channelReadAtSaturationOne(channel);
                    failures.check(note.channel == expected && note.velocity == luminance / 2, [&] {
                        std::ostringstream out;
                        out << "channel " << channel << " L " << luminance << " S " << saturation << " read as "
                            << int(note.channel) << " velocity " << int(note.velocity) << ", expected " << expected;
                        return out.str();
                    });
                }
            }
        }
        EXPECT_TRUE(failures.result()) << "anti-colour channel " << antiChannel;
    }
}

} // namespace lumisona::colour
