#pragma once

#include <cstdint>

namespace lumisona::core {

// a × b / c rounded down, for a 64-bit a and 32-bit b and c (c > 0), as if the product were
// held exactly: without a 128-bit integer type, which not every processor's compiler has.
// The remainder a × b - quotient × c is 0..c-1. The quotient must fit in 64 bits (ticks and
// microseconds of a stream do). Any thread.
struct ScaledQuotient {
    std::int64_t quotient = 0;
    std::uint64_t remainder = 0;
};

constexpr ScaledQuotient scaledFloorDivision(std::int64_t a, std::uint32_t b, std::uint32_t c) noexcept
{
    // a = whole × c + part with 0 <= part < c; then a × b = whole × b × c + part × b, and
    // part × b stays below 2^64.
    const std::int64_t divisor = c;
    std::int64_t whole = a / divisor;
    if (a % divisor < 0)
        --whole;
    const std::uint64_t part = static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(whole) * c;
    const std::uint64_t scaledPart = part * b;
    // Summed without a sign, so that a partial product outside the range of a signed 64-bit
    // integer wraps back into it when the whole quotient fits.
    const std::uint64_t quotient = static_cast<std::uint64_t>(whole) * b + scaledPart / c;
    return {static_cast<std::int64_t>(quotient), scaledPart % c};
}

// a × b / c rounded up.
constexpr std::int64_t scaledCeilDivision(std::int64_t a, std::uint32_t b, std::uint32_t c) noexcept
{
    const ScaledQuotient floor = scaledFloorDivision(a, b, c);
    return floor.quotient + (floor.remainder != 0 ? 1 : 0);
}

} // namespace lumisona::core
