#pragma once

#include "core/MidiVocabulary.h"

#include <array>

namespace lumisona::midi {

// What one of the sixteen colour channels plays on.
struct ChannelState {
    int instrument = 0;     // item of the channel's instrument names (= program), -1: none chosen
    int programChannel = 0; // MIDI channel 0..15 of program changes and test notes
    int device = -1;        // output device 0..7, -1: none
    bool enabled = true;    // off: the channel is silent
    int pan = 64;           // 0..127
    int volume = 100;       // 0..127

    bool operator==(const ChannelState&) const = default;
};

inline constexpr int ChannelCount = midi::Channels;
using ChannelValues = std::array<ChannelState, ChannelCount>;

// The channels as a new score has them: each channel's default instrument, its program
// changes on its own MIDI channel; the devices are chosen once the outputs are open.
ChannelValues defaultChannelValues();

} // namespace lumisona::midi
