#pragma once

#include <cstdint>

namespace lumisona::core {

// A colour value as the program stores it everywhere (settings, canvas interface, files):
// 0x00BBGGRR. Qt's RGB32 pixel (QRgb) is 0xffRRGGBB. These are the only conversions
// between the two.
namespace colourvalue {

constexpr std::uint32_t fromComponents(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return std::uint32_t{red} | (std::uint32_t{green} << 8) | (std::uint32_t{blue} << 16);
}
constexpr std::uint8_t red(std::uint32_t value) { return static_cast<std::uint8_t>(value & 0xffu); }
constexpr std::uint8_t green(std::uint32_t value) { return static_cast<std::uint8_t>((value >> 8) & 0xffu); }
constexpr std::uint8_t blue(std::uint32_t value) { return static_cast<std::uint8_t>((value >> 16) & 0xffu); }

// To an opaque QRgb.
constexpr std::uint32_t toRgb(std::uint32_t value)
{
    return 0xff000000u | (std::uint32_t{red(value)} << 16) | (std::uint32_t{green(value)} << 8) | blue(value);
}
// From a QRgb; alpha is dropped.
constexpr std::uint32_t fromRgb(std::uint32_t rgb)
{
    return fromComponents(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                          static_cast<std::uint8_t>(rgb));
}

} // namespace colourvalue

} // namespace lumisona::core
