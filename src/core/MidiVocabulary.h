#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The MIDI numbers the program speaks, by name. Channel messages take the channel
// (0..15) in their low nibble: midi::status(midi::ProgramChange, channel).
namespace lumisona::midi {

constexpr std::uint8_t NoteOff = 0x80;
constexpr std::uint8_t NoteOn = 0x90;
constexpr std::uint8_t PolyAfterTouch = 0xA0;
constexpr std::uint8_t ControlChange = 0xB0;
constexpr std::uint8_t ProgramChange = 0xC0;
constexpr std::uint8_t ChannelAfterTouch = 0xD0;
constexpr std::uint8_t PitchWheel = 0xE0;
constexpr std::uint8_t SystemExclusive = 0xF0;
constexpr std::uint8_t EndOfExclusive = 0xF7;

constexpr int Channels = 16;
constexpr int Notes = 128;
constexpr std::uint8_t DataMax = 127;

constexpr std::uint8_t status(std::uint8_t kind, int channel)
{
    return static_cast<std::uint8_t>(kind | (channel & 0x0F));
}
// What a status byte says: its kind (NoteOn, ControlChange, ...) and its channel.
constexpr std::uint8_t kindOf(std::uint32_t status) { return static_cast<std::uint8_t>(status & 0xF0); }
constexpr int channelOf(std::uint32_t status) { return int(status & 0x0F); }
// A status byte, as opposed to a data byte.
constexpr bool isStatus(std::uint32_t byte) { return (byte & 0xFF) >= 0x80; }
// A message of one of the sixteen channels (not a system message).
constexpr bool isChannelMessage(std::uint32_t status) { return isStatus(status) && (status & 0xFF) < 0xF0; }
constexpr bool isNoteOn(std::uint32_t status) { return kindOf(status) == NoteOn; }
// A short message as one word: status in the low byte, then the two data bytes.
constexpr std::uint32_t word(std::uint8_t status, std::uint32_t first, std::uint32_t second)
{
    return status | (first & 0x7F) << 8 | (second & 0x7F) << 16;
}
// A short message's bytes (at most three, status first, from anything with size() and
// operator[]) as one word.
template <typename Bytes>
constexpr std::uint32_t packedWord(const Bytes& bytes)
{
    std::uint32_t packed = 0;
    for (std::size_t i = 0; i < bytes.size() && i < 3; ++i)
        packed |= std::uint32_t(bytes[i]) << (8 * i);
    return packed;
}
// The data bytes of a word.
constexpr std::uint8_t firstData(std::uint32_t word) { return static_cast<std::uint8_t>(word >> 8 & 0x7F); }
constexpr std::uint8_t secondData(std::uint32_t word) { return static_cast<std::uint8_t>(word >> 16 & 0x7F); }

// Bytes on the wire of the short message that starts with this status; 0 when the byte
// cannot start one (a data byte, or the start or end of a system-exclusive message).
constexpr int shortMessageLength(std::uint32_t status)
{
    status &= 0xFF;
    if (status < 0x80 || status == 0xF0 || status == 0xF7)
        return 0;
    if (status < 0xF0)
        return (status & 0xE0) == 0xC0 ? 2 : 3; // program change and channel pressure carry one byte
    if (status == 0xF1 || status == 0xF3)
        return 2;
    return status == 0xF2 ? 3 : 1;
}
// A short message's bytes on the wire, without allocating: as many as shortMessageLength
// says (none for a word that starts no short message).
struct WireBytes {
    std::array<std::uint8_t, 3> bytes{};
    std::size_t length = 0;
    std::span<const std::uint8_t> view() const { return {bytes.data(), length}; }
};
constexpr WireBytes wireBytes(std::uint32_t message)
{
    WireBytes wire;
    wire.length = std::size_t(shortMessageLength(message));
    for (std::size_t i = 0; i < wire.length; ++i)
        wire.bytes[i] = std::uint8_t((message >> (8 * i)) & (i == 0 ? 0xFF : 0x7F));
    return wire;
}

// Controller numbers.
namespace cc {
constexpr std::uint8_t Volume = 7;
constexpr std::uint8_t Pan = 10;
constexpr std::uint8_t AllSoundOff = 120;
constexpr std::uint8_t ResetAllControllers = 121;
constexpr std::uint8_t AllNotesOff = 123;
} // namespace cc

} // namespace lumisona::midi
