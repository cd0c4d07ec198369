// lumisona-cli: the command line's work (a conversion into MIDI or a picture, the help),
// with the model only. A command line that asks for the windows, the synthesizer (a
// conversion into sound) or the ports (the listing) goes on to lumisona-window, beside this
// program, which does everything.

#include "app/CommandLineWork.h"
#include "app/HandOver.h"

#include <climits>
#include <cstdio>

namespace lumisona::app {
namespace {

// lumisona-window, beside this program, takes the command line.
int handOverToWholeProgram(char** argv)
{
    char folder[PATH_MAX];
    folderOfThisProgram(argv[0], folder, sizeof folder);
    char window[PATH_MAX + 32];
    std::snprintf(window, sizeof window, "%s/lumisona-window", folder);
    return handOverTo(window, argv);
}

} // namespace
} // namespace lumisona::app

int main(int argc, char** argv)
{
    // No synthesizer and no ports here: a conversion into sound and the listing go on with
    // the whole program too.
    const int rc = lumisona::app::runCommandLineWork(lumisona::app::commandLineOf(argc, argv), argc, argv, nullptr);
    return rc < 0 ? lumisona::app::handOverToWholeProgram(argv) : rc;
}
