#pragma once

#include "app/CommandLine.h"
#include "midi/system/OfflineRenderer.h"

#include <functional>
#include <memory>

namespace lumisona::midi {
class MidiSystem;
} // namespace lumisona::midi

namespace lumisona::app {

// What the command line's work needs of the MIDI backends: a conversion into sound a
// renderer, the listing the system's devices.
struct CommandLineBackends {
    midi::OfflineRendererFactory renderers;
    std::function<std::unique_ptr<midi::MidiSystem>()> midiSystem;
};

// What the command line does without any window: the help, the version, a wrong command
// line, a conversion and the listing of the MIDI devices. Returns the exit code, or -1
// when the command asks for the windows, or for the backends and `backends` is null (the
// program that has them does that work).
int runCommandLineWork(const CommandLine& cmd, int argc, char** argv, const CommandLineBackends* backends);

// The command line as the program was given it, without the program's name.
CommandLine commandLineOf(int argc, char** argv);

} // namespace lumisona::app
