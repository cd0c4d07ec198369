#pragma once

#include <cstdint>

namespace lumisona::colour {

// How the hue of a colour is read, in integer arithmetic only: the same result on every
// processor and with every compiler. Plain C++, no Qt, so that it can be built and checked
// for other processors on its own.
//
// Pictures have always been read with the hue of a colour computed as
//     q = 20 / s,  x = q * m,  hue = base + x  (or base - x),  then the whole part of hue,
// each step rounded to nearest (ties to even) to 64 significant bits, as x87 extended
// precision does (s the saturation, m how far the middle component is above the smallest,
// base the start or end of the colour's sixth of the hue circle). Where 20 m / s is not a
// whole number that is simply the whole part of the exact quotient; where it is one, the
// rounded steps may land just below or above it, so some hues read one lower or higher than
// the exact quotient says, and those are the hues the stored pictures mean. Both cases are
// computed here exactly, the second by carrying out the three roundings on integers.

// Keeps luminance +/- saturation inside 0..240. Near-white colours (luminance above 240) come
// out with a negative saturation, which deliberately gives them a hue instead of the
// anti-colour.
template <typename Int>
constexpr Int clampSaturation(Int luminance, Int saturation) noexcept
{
    if (luminance + saturation > 240)
        saturation = 240 - luminance;
    if (luminance - saturation < 0)
        saturation = luminance;
    return saturation;
}

// Sixths of the hue circle, counted 1..6 from red. On ties the later test wins, which is what
// makes pure red read as hue 240 and so decode back as the channel built with hue 240.
int sectorOf(std::uint8_t r, std::uint8_t g, std::uint8_t b, int minimum) noexcept;

// The hue in sector 1..6 of a colour whose middle component is middleAboveMinimum (0..255)
// above its smallest, at saturation -255..255 other than 0, with the roundings described above.
int hueInSector(int sector, int middleAboveMinimum, int saturation) noexcept;

struct HueReading {
    int luminance = 0;  // (largest + smallest component) / 2
    int saturation = 0; // half the components' spread, clamped as clampSaturation says
    int hue = 0;        // only when saturation is not 0; a grey has no hue of its own
};

// Any thread.
HueReading readHue(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept;

} // namespace lumisona::colour
