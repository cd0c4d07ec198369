// lumisona-cli: the command line's work (a conversion, the device listing, the help), with
// the model and the offline renderer only. A command line that asks for the windows goes
// on to lumisona-window, beside this program.

#include "app/CommandLineWork.h"
#include "midi/system/MidiSystemFactory.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace lumisona::app {
namespace {

// The windows were asked for: lumisona-window, beside this program, takes the command line.
int handOverToWindows(char** argv)
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string window = n > 0 ? std::string(path, std::size_t(n)) : std::string("./lumisona-cli");
    window = window.substr(0, window.rfind('/') + 1) + "lumisona-window";
    execv(window.c_str(), argv);
    std::fprintf(stderr, "No se pudo poner en marcha %s: %s\n", window.c_str(), std::strerror(errno));
    return 127;
}

} // namespace
} // namespace lumisona::app

int main(int argc, char** argv)
{
    const int rc = lumisona::app::runCommandLineWork(lumisona::app::commandLineOf(argc, argv), argc, argv);
    if (rc < 0)
        return lumisona::app::handOverToWindows(argv);
    // A synthesizer output still being let go on its own thread would meet the libraries'
    // teardown at exit: the program ends here.
    if (lumisona::midi::audioOutputsStillClosing()) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}
