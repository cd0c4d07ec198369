#pragma once

#include "midi/system/MidiSystem.h"
#include "midi/system/OfflineRenderer.h"

#include <memory>

namespace lumisona::midi {

// The one place that decides which MIDI system the program runs on: the built-in
// synthesizer and the system's ports. Tests make their own TestMidiSystem instead.
std::unique_ptr<MidiSystem> createMidiSystem();

// The built-in synthesizer rendering into a file, without opening any live device: what
// a conversion from the command line uses.
std::shared_ptr<OfflineRenderer> createOfflineRenderer(const QString& path, const SynthesizerOptions& options,
                                                       core::Result& failure);

// Audio outputs of systems that went, still being let go on threads of their own (a sound
// server can take a second or two). A program that ends with some left ends at once,
// without tearing down what those threads still use.
bool audioOutputsStillClosing();

} // namespace lumisona::midi
