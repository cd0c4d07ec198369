#pragma once

#include <QString>

namespace lumisona::midi {

class MidiSystem;

// The devices as `lumisona --list-devices` prints them: outputs, then inputs, each with
// the number the program uses for it.
QString deviceListingText(const MidiSystem& system);

} // namespace lumisona::midi
