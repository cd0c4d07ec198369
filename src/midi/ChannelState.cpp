/*
 * Builds the default channel values: each channel gets its table default program and its own MIDI
 * channel number.
 */
#include "midi/ChannelState.h"

#include "midi/InstrumentNames.h"

namespace lumisona::midi {

ChannelValues defaultChannelValues()
{
    ChannelValues values;
    for (int c = 0; c < ChannelCount; ++c) {
        ChannelState& state = values[std::size_t(c)];
        state.instrument = instruments::Defaults[std::size_t(c)];
        state.programChannel = c;
    }
    return values;
}

} // namespace lumisona::midi
