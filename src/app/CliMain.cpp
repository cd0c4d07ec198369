// lumisona-cli: the command line's work (a conversion into MIDI or a picture, the help),
// with the model only. A command line that asks for the windows, the synthesizer (a
// conversion into sound) or the ports (the listing) goes on to lumisona-window, beside this
// program, which does everything.

#include "app/CommandLineWork.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace lumisona::app {
namespace {

// lumisona-window, beside this program, takes the command line.
int handOverToWholeProgram(char** argv)
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // From the system, or else (no /proc) from the name it was started by.
    std::string window = n > 0 ? std::string(path, std::size_t(n)) : std::string(argv[0] ? argv[0] : "");
    window = window.substr(0, window.rfind('/') + 1) + "lumisona-window";
    execv(window.c_str(), argv);
    std::fprintf(stderr, "No se pudo poner en marcha %s: %s\n", window.c_str(), std::strerror(errno));
    return 127;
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
