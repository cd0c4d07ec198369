#pragma once

// How one of the program's executables hands its command line over to another beside it:
// with the C library alone, so that the entry loads nothing else.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace lumisona::app {

// The folder this program is in, without its last slash: from the system, or else (no
// /proc) from the name it was started by.
inline void folderOfThisProgram(const char* startedAs, char* folder, std::size_t size)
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

// Runs `path` with the same command line; returns only when it could not (127, said).
inline int handOverTo(const char* path, char** argv)
{
    execv(path, argv);
    std::fprintf(stderr, "No se pudo poner en marcha %s: %s\n", path, std::strerror(errno));
    return 127;
}

} // namespace lumisona::app
