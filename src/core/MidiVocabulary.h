#pragma once

#include <cstdint>

// The MIDI numbers the program speaks, by name. Channel messages take the channel
// (0..15) in their low nibble: midi::status(midi::ProgramChange, channel).
namespace midi {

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

// Controller numbers.
namespace cc {
constexpr std::uint8_t Volume = 7;
constexpr std::uint8_t Pan = 10;
constexpr std::uint8_t AllSoundOff = 120;
constexpr std::uint8_t ResetAllControllers = 121;
constexpr std::uint8_t AllNotesOff = 123;
} // namespace cc

} // namespace midi
