// The program's entry: it decides which of the program's two executables does the work and
// hands over to it, before any library is loaded. The command line's own work (a
// conversion, the listing, the help) goes to lumisona-cli, which loads the model alone and
// hands on to lumisona-window what needs the synthesizer or the ports; everything else
// opens the windows (lumisona-window). Both sit beside this one in the build tree, and in
// ../lib/lumisona when installed. The command line the user types is theirs as it is.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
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

// The folder this program is in, without its last slash: from the system, or else (no
// /proc) from the name it was started by.
void folderOfThisProgram(const char* startedAs, char* folder, std::size_t size)
{
    const ssize_t n = readlink("/proc/self/exe", folder, size - 1);
    if (n > 0)
        folder[n] = '\0';
    else
        std::snprintf(folder, size, "%s", startedAs ? startedAs : "");
    char* slash = std::strrchr(folder, '/');
    if (slash)
        *slash = '\0';
    else
        std::snprintf(folder, size, ".");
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
        execv(candidate, argv);
        std::fprintf(stderr, "No se pudo poner en marcha %s: %s\n", candidate, std::strerror(errno));
        return 127;
    }
    std::fprintf(stderr, "No se encuentra %s junto a %s/: la instalación de Lumisona está incompleta.\n", name, folder);
    return 127;
}
