// The program's entry: it decides which of the program's two executables does the work and
// hands over to it, before any library is loaded. A conversion, a listing or the help
// (lumisona-cli) needs only the model and the offline renderer; everything else opens the
// windows (lumisona-window). Both sit beside this one in the build tree, and in
// ../lib/lumisona when installed. The command line the user types is theirs as it is.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

std::string folderOfThisProgram()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string folder(path);
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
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
    const std::string folder = folderOfThisProgram();
    for (const std::string& candidate : {folder + "/" + name, folder + "/../lib/lumisona/" + name}) {
        if (access(candidate.c_str(), X_OK) != 0)
            continue;
        execv(candidate.c_str(), argv);
        std::fprintf(stderr, "No se pudo poner en marcha %s: %s\n", candidate.c_str(), std::strerror(errno));
        return 127;
    }
    std::fprintf(stderr, "No se encuentra %s junto a %s/: la instalación de Lumisona está incompleta.\n", name,
                 folder.c_str());
    return 127;
}
