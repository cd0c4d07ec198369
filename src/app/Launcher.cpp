// The program's entry: it decides which of the program's two executables does the work and
// hands over to it, before any library is loaded. The command line's own work (a
// conversion, the listing, the help) goes to lumisona-cli, which loads the model alone and
// hands on to lumisona-window what needs the synthesizer or the ports; everything else
// opens the windows (lumisona-window). Both sit beside this one in the build tree, and in
// ../lib/lumisona when installed. The command line the user types is theirs as it is.

#include "app/HandOver.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace lumisona::app {
namespace {

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The arguments of the command line's own work; anything else (a file, Qt's options) is
// the windows'.
bool isCommandLineWork(const char* arg)
{
    for (const char* exact :
         {"-o", "-h", "--help", "--version", "--list-devices", "--output", "--max-columns", "--soundfont"})
        if (std::strcmp(arg, exact) == 0)
            return true;
    for (const char* joined : {"--output=", "--max-columns=", "--soundfont="})
        if (startsWith(arg, joined))
            return true;
    return false;
}

} // namespace
} // namespace lumisona::app

int main(int argc, char** argv)
{
    using namespace lumisona::app;
    bool commandLine = false;
    for (int i = 1; i < argc && !commandLine; ++i)
        commandLine = isCommandLineWork(argv[i]);
    const char* name = commandLine ? "lumisona-cli" : "lumisona-window";
    char folder[PATH_MAX];
    folderOfThisProgram(argv[0], folder, sizeof folder);
    char candidate[PATH_MAX + 64];
    for (const char* place : {"", "/../lib/lumisona"}) {
        std::snprintf(candidate, sizeof candidate, "%s%s/%s", folder, place, name);
        if (access(candidate, X_OK) != 0)
            continue;
        return handOverTo(candidate, argv);
    }
    std::fprintf(stderr, "No se encuentra %s junto a %s/: la instalación de Lumisona está incompleta.\n", name, folder);
    return 127;
}
