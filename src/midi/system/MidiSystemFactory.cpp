#include "midi/system/MidiSystemFactory.h"

#include "midi/system/platform/PlatformMidiSystem.h"

std::unique_ptr<MidiSystem> createMidiSystem() { return std::make_unique<PlatformMidiSystem>(); }
