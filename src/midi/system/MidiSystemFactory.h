#pragma once

#include "midi/system/MidiSystem.h"

#include <memory>

// The one place that decides which MIDI system the program runs on: the built-in
// synthesizer and the system's ports. Tests make their own TestMidiSystem instead.
std::unique_ptr<MidiSystem> createMidiSystem();
