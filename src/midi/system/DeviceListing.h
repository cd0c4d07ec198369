#pragma once

#include <QString>

namespace lumisona::core {
struct SettingsValues;
} // namespace lumisona::core

namespace lumisona::midi {

class MidiSystem;

// Tells the system what devices 0..7 were when the settings were saved, so that each keeps
// the number it had, as the program and the listing both number them.
void rememberStoredDevices(MidiSystem& system, const core::SettingsValues& values);

// The devices as `lumisona --list-devices` prints them: outputs, then inputs, each with
// the number the program uses for it.
QString deviceListingText(const MidiSystem& system);

} // namespace lumisona::midi
