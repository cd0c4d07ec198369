#include "colour/HueArithmetic.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace lumisona::colour {

namespace {

// An unsigned 128-bit integer in two halves: not every compiler has a wider integer type
// (32-bit x86 has none), and these few operations are all the roundings need.
struct Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

constexpr Wide wide(std::uint64_t value) { return {0, value}; }

int bitLength(Wide v) { return static_cast<int>(v.high != 0 ? 64 + std::bit_width(v.high) : std::bit_width(v.low)); }

bool isZero(Wide v) { return v.high == 0 && v.low == 0; }

bool less(Wide a, Wide b) { return a.high != b.high ? a.high < b.high : a.low < b.low; }

// 0 <= n < 128 for both shifts.
Wide shiftLeft(Wide v, int n)
{
    if (n == 0)
        return v;
    if (n >= 64)
        return {v.low << (n - 64), 0};
    return {(v.high << n) | (v.low >> (64 - n)), v.low << n};
}

Wide shiftRight(Wide v, int n)
{
    if (n == 0)
        return v;
    if (n >= 64)
        return {0, v.high >> (n - 64)};
    return {v.high >> n, (v.low >> n) | (v.high << (64 - n))};
}

// v mod 2^n, 0 <= n < 128.
Wide lowBits(Wide v, int n)
{
    if (n >= 64)
        return {n == 64 ? 0 : v.high & ((std::uint64_t{1} << (n - 64)) - 1), v.low};
    return {0, n == 0 ? 0 : v.low & ((std::uint64_t{1} << n) - 1)};
}

Wide add(Wide a, Wide b)
{
    const std::uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

// a >= b.
Wide subtract(Wide a, Wide b) { return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low}; }

Wide multiply(std::uint64_t a, std::uint32_t b)
{
    const std::uint64_t low = (a & 0xffffffffu) * b;
    const std::uint64_t high = (a >> 32) * b;
    return add(Wide{high >> 32, high << 32}, wide(low));
}

// Divides by a small number (below 2^32), rounding down, in 32-bit steps; remainder < divisor.
Wide divide(Wide v, std::uint32_t divisor, std::uint64_t& remainder)
{
    std::uint64_t rest = 0;
    std::uint64_t parts[4] = {v.high >> 32, v.high & 0xffffffffu, v.low >> 32, v.low & 0xffffffffu};
    for (std::uint64_t& part : parts) {
        const std::uint64_t current = (rest << 32) | part;
        part = current / divisor;
        rest = current % divisor;
    }
    remainder = rest;
    return {(parts[0] << 32) | parts[1], (parts[2] << 32) | parts[3]};
}

// A number as x87 extended precision holds it: significand × 2^exponent, with the
// significand's top bit set (or 0 for zero).
struct Extended {
    bool negative = false;
    std::uint64_t significand = 0;
    int exponent = 0;
};

// The exact number ±v × 2^exponent rounded to 64 significant bits, to nearest, ties to even.
Extended rounded(bool negative, Wide v, int exponent)
{
    if (isZero(v))
        return {negative, 0, 0};
    const int length = bitLength(v);
    if (length <= 64)
        return {negative, shiftLeft(v, 64 - length).low, exponent - (64 - length)};
    const int dropped = length - 64;
    std::uint64_t significand = shiftRight(v, dropped).low;
    const Wide rest = lowBits(v, dropped);
    const Wide half = shiftLeft(wide(1), dropped - 1);
    if (less(half, rest) || (!less(rest, half) && (significand & 1) != 0)) {
        ++significand;
        if (significand == 0) { // carried into a 65th bit: 2^64 is 2^63 × 2
            significand = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    return {negative, significand, exponent + dropped};
}

// 20 / divisor rounded (divisor 1..255). The quotient is taken to far more bits than are kept
// and a remainder left over marks the lowest bit, so the rounding sees whether anything was
// beyond the bits it drops.
Extended twentyOver(int divisor)
{
    constexpr int scale = 100;
    std::uint64_t remainder = 0;
    const Wide quotient = divide(shiftLeft(wide(20), scale), static_cast<std::uint32_t>(std::abs(divisor)), remainder);
    Wide marked = shiftLeft(quotient, 1);
    marked.low |= remainder != 0 ? 1 : 0;
    return rounded(divisor < 0, marked, -scale - 1);
}

Extended times(Extended x, int factor)
{
    return rounded(x.negative, multiply(x.significand, static_cast<std::uint32_t>(factor)), x.exponent);
}

// base + x, base a whole number 0..255 and |x| below 2^16 (so its exponent is negative).
Extended plus(int base, Extended x)
{
    const int shift = -x.exponent;
    const Wide scaledBase = shiftLeft(wide(static_cast<std::uint64_t>(base)), shift);
    const Wide magnitude = wide(x.significand);
    if (!x.negative)
        return rounded(false, add(scaledBase, magnitude), x.exponent);
    if (less(scaledBase, magnitude))
        return rounded(true, subtract(magnitude, scaledBase), x.exponent);
    return rounded(false, subtract(scaledBase, magnitude), x.exponent);
}

// The whole part, toward zero.
int wholePart(Extended x)
{
    const int shift = -x.exponent;
    const std::uint64_t whole = shift >= 64 ? 0 : x.significand >> shift;
    const int magnitude = static_cast<int>(whole);
    return x.negative ? -magnitude : magnitude;
}

} // namespace

int sectorOf(std::uint8_t r, std::uint8_t g, std::uint8_t b, int minimum) noexcept
{
    const int maximum = std::max({r, g, b});
    int sector = 0;
    if (minimum == b)
        sector = r == maximum ? 1 : 2;
    if (minimum == r)
        sector = g == maximum ? 3 : 4;
    if (minimum == g)
        sector = b == maximum ? 5 : 6;
    return sector;
}

int hueInSector(int sector, int middleAboveMinimum, int saturation) noexcept
{
    const bool rising = sector % 2 == 1;
    const int base = rising ? (sector - 1) * 40 : sector * 40;
    const int turn = 20 * middleAboveMinimum;
    // Not a whole number: no rounding step can carry the hue across one, and the whole part
    // of the exact quotient is the answer (integer division also truncates toward zero).
    if (turn % saturation != 0)
        return (base * saturation + (rising ? turn : -turn)) / saturation;
    const Extended x = times(twentyOver(saturation), middleAboveMinimum);
    return wholePart(plus(base, rising ? x : Extended{!x.negative, x.significand, x.exponent}));
}

HueReading readHue(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept
{
    const int maximum = std::max({r, g, b});
    const int minimum = std::min({r, g, b});
    HueReading reading;
    reading.luminance = (maximum + minimum) / 2;
    reading.saturation = clampSaturation(reading.luminance, (maximum - minimum) / 2);
    if (reading.saturation != 0) {
        const int middleAboveMinimum = r + g + b - maximum - 2 * minimum;
        reading.hue = hueInSector(sectorOf(r, g, b, minimum), middleAboveMinimum, reading.saturation);
    }
    return reading;
}

} // namespace lumisona::colour
