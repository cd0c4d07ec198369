#pragma once

// What the hue of every colour must be, wherever the program runs: a fingerprint of the hue
// readings of all 2^24 colours, taken from the hue computed in x87 extended precision (as
// pictures have always been read), and that computation itself where the processor has it.
// Plain C++: the portable check is built with it for other processors.

#include "colour/HueArithmetic.h"

#include <cfloat>
#include <cstdint>

namespace lumisona::testing {

// FNV-1a over luminance, saturation and hue (hue only where the saturation is not 0) of every
// colour 0x000000..0xffffff, red varying fastest.
inline std::uint64_t hueFingerprint()
{
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](int value) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (static_cast<std::uint32_t>(value) >> shift) & 0xffu;
            hash *= 1099511628211ull;
        }
    };
    for (std::uint32_t value = 0; value < (1u << 24); ++value) {
        const colour::HueReading reading =
            colour::readHue(static_cast<std::uint8_t>(value & 0xffu), static_cast<std::uint8_t>((value >> 8) & 0xffu),
                            static_cast<std::uint8_t>(value >> 16));
        mix(reading.luminance);
        mix(reading.saturation);
        if (reading.saturation != 0)
            mix(reading.hue);
    }
    return hash;
}

// Taken on x86-64 from the extended-precision hue below.
constexpr std::uint64_t PinnedHueFingerprint = 0xdcc53235ad06d700ull;

#if LDBL_MANT_DIG == 64
constexpr bool HasExtendedPrecision = true;
// The hue as earlier versions computed it, step by step in x87 extended precision.
inline int extendedPrecisionHue(int sector, int middleAboveMinimum, int saturation)
{
    const long double q = 20.0L / saturation;
    const long double x = q * middleAboveMinimum;
    const long double hue = sector % 2 == 1 ? (sector - 1) * 40 + x : sector * 40 - x;
    return static_cast<int>(hue);
}
#else
constexpr bool HasExtendedPrecision = false;
inline int extendedPrecisionHue(int, int, int) { return 0; }
#endif

} // namespace lumisona::testing
