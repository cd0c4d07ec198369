/*
 * Converts between colours and note values in integer arithmetic. The Hls* functions build
 * components from luminance, hue and saturation with piecewise-linear ramps. The Decode* functions
 * go the other way: the channel is hue div 16 and the velocity is the luminance halved, and greys
 * and hues past the last channel fall back to the rules' anti-colour channel. DecodeNote computes
 * the hue in one division, while DecodeNoteExtended and HueOf go through readHue. No function
 * keeps state between calls.
 */
#include "colour/ColourModel.h"

#include "colour/HueArithmetic.h"

#include <algorithm>

namespace lumisona::colour {

namespace {

std::uint8_t channelWithFallback(int hue, const ColourRules& rules)
{
    // Hue 250 gives 15. Hue 256 gives 16, and hue -20 gives -1, which becomes 255 as a byte; both
    // of these fall back to the anti-colour channel.
    const auto channel = static_cast<std::uint8_t>(hue / 16);
    return channel < 16 ? channel : static_cast<std::uint8_t>(rules.antiColourHue() / 16);
}

// Wide enough that no int input can overflow; callers pass bytes, but the functions are public.
struct HlsInputs {
    std::int64_t luminance;
    std::int64_t hue;
    std::int64_t saturation;
};

HlsInputs prepare(int luminance, int hue, int saturation)
{
    const std::int64_t l = luminance;
    // The remainder keeps the hue's sign, and the saturation is clamped against the luminance
    // before any ramp uses it.
    return {l, hue % 240, clampSaturation<std::int64_t>(l, saturation)};
}

std::int64_t pos(std::int64_t x) { return x > 0 ? x : 0; }

int component(std::int64_t base, std::int64_t t, std::int64_t saturation)
{
    // t runs over -40..40, so t * s / 20 moves the base by up to twice the saturation, truncated
    // toward zero.
    return static_cast<int>(std::clamp<std::int64_t>(base + t * saturation / 20, 0, 255));
}

} // namespace

int MaxOf3(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return std::max({a, b, c}); }

int MinOf3(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return std::min({a, b, c}); }

int LuminanceOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return (MaxOf3(r, g, b) + MinOf3(r, g, b)) / 2; }

int SaturationOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return (MaxOf3(r, g, b) - MinOf3(r, g, b)) / 2; }

int HueOf(std::uint8_t r, std::uint8_t g, std::uint8_t b, const ColourRules& rules)
{
    const HueReading reading = readHue(r, g, b);
    return reading.saturation == 0 ? rules.antiColourHue() : reading.hue;
}

int HlsRed(int luminance, int hue, int saturation)
{
    const auto [l, h, s] = prepare(luminance, hue, saturation);
    // Red is highest (l + s) for hues 0..40 and 200..240, falls to l - s over 40..80 and climbs
    // back over 160..200. Green and blue have the same shape turned by 80 and 160.
    return component(l + s, -pos(h - 40) + pos(h - 80) + pos(h - 160) - pos(h - 200), s);
}

int HlsGreen(int luminance, int hue, int saturation)
{
    const auto [l, h, s] = prepare(luminance, hue, saturation);
    return component(l - s, pos(h) - pos(h - 40) - pos(h - 120) + pos(h - 160), s);
}

int HlsBlue(int luminance, int hue, int saturation)
{
    const auto [l, h, s] = prepare(luminance, hue, saturation);
    return component(l - s, pos(h - 80) - pos(h - 120) - pos(h - 200) + pos(h - 240), s);
}

std::uint32_t HlsToColour(int luminance, std::uint8_t hueIndex, std::uint8_t saturation)
{
    const int l = static_cast<std::uint8_t>(luminance);
    // With luminance 168 and saturation 64, hueIndex 1 gives hue 15, so red is 232, green is 104 +
    // 15 * 64 / 20 = 152 and blue is 104. hueIndex 8 gives hue 120, which decodes as channel 7.
    const int hue = hueIndex * 15;
    return core::colourvalue::fromComponents(static_cast<std::uint8_t>(HlsRed(l, hue, saturation)),
                                             static_cast<std::uint8_t>(HlsGreen(l, hue, saturation)),
                                             static_cast<std::uint8_t>(HlsBlue(l, hue, saturation)));
}

// The channel as the hue decides it, without the hue's roundings: the hue is base +/- 20 m / s
// truncated toward zero, which is one integer division of the whole expression over s. Where
// the roundings move a hue by one, it never crosses a channel's edge: the results equal the
// hue's for every colour (a test goes through all of them).
NoteColour DecodeNote(std::uint32_t colour, const ColourRules& rules)
{
    const std::uint8_t r = core::colourvalue::red(colour), g = core::colourvalue::green(colour),
                       b = core::colourvalue::blue(colour);
    const int maximum = std::max({r, g, b}), minimum = std::min({r, g, b});
    const int luminance = (maximum + minimum) / 2;
    const int saturation = clampSaturation(luminance, (maximum - minimum) / 2);
    // Luminance is at most 255, so the velocity stays in 0..127.
    const auto velocity = static_cast<std::uint8_t>(luminance / 2);
    if (saturation == 0)
        return {channelWithFallback(rules.antiColourHue(), rules), velocity, luminance, saturation};
    // Pure red (255, 0, 0) gives luminance 127 and a saturation clamped to 113. It falls in sector
    // 6 with the middle component 0 above the minimum, so the hue is 240 * 113 / 113 = 240, the
    // channel is 15 and the velocity is 63.
    const int middleAboveMinimum = r + g + b - maximum - 2 * minimum;
    const int sector = sectorOf(r, g, b, minimum);
    // The base is the sixth's start for odd (rising) sectors and its end for even ones, scaled by
    // s so that one division at the end gives the hue. 64 bits hold base * s and 20 m exactly.
    const std::int64_t base = std::int64_t(sector % 2 == 1 ? sector - 1 : sector) * 40 * saturation;
    const std::int64_t turn = std::int64_t(20) * middleAboveMinimum;
    const auto hue = static_cast<int>((sector % 2 == 1 ? base + turn : base - turn) / saturation);
    return {channelWithFallback(hue, rules), velocity, luminance, saturation};
}

NoteColour DecodeNoteExtended(std::uint32_t colour, const ColourRules& rules)
{
    const std::uint8_t r = core::colourvalue::red(colour), g = core::colourvalue::green(colour),
                       b = core::colourvalue::blue(colour);
    const HueReading reading = readHue(r, g, b);
    const int hue = reading.saturation == 0 ? rules.antiColourHue() : reading.hue; // as HueOf
    const auto velocity = static_cast<std::uint8_t>(reading.luminance / 2);
    return {channelWithFallback(hue, rules), velocity, reading.luminance, reading.saturation};
}

NoteColourHls DecodeNoteHls(std::uint32_t colour, const ColourRules& rules)
{
    const std::uint8_t r = core::colourvalue::red(colour), g = core::colourvalue::green(colour),
                       b = core::colourvalue::blue(colour);
    // These two are unclamped and cut to a byte, while the channel comes through HueOf and so
    // through the clamped saturation.
    const auto luminance = static_cast<std::uint8_t>(LuminanceOf(r, g, b));
    const auto saturation = static_cast<std::uint8_t>(SaturationOf(r, g, b));
    return {luminance, saturation, channelWithFallback(HueOf(r, g, b, rules), rules)};
}

std::uint8_t HueChannel(std::uint32_t colour, const ColourRules& rules)
{
    // A hue of -20 truncates to -1 here and becomes 255 in the byte.
    return static_cast<std::uint8_t>(HueOf(core::colourvalue::red(colour), core::colourvalue::green(colour),
                                           core::colourvalue::blue(colour), rules) /
                                     16);
}

} // namespace lumisona::colour
