#pragma once

#include "app/CommandLine.h"

namespace lumisona::app {

// What the command line does without any window: the help, the version, a wrong command
// line, a conversion and the listing of the MIDI devices. Returns the exit code, or -1
// when the command asks for the windows.
int runCommandLineWork(const CommandLine& cmd, int argc, char** argv);

// The command line as the program was given it, without the program's name.
CommandLine commandLineOf(int argc, char** argv);

} // namespace lumisona::app
