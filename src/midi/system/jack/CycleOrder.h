#pragma once

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace lumisona::midi {
namespace jack {

// In every period JACK runs the clients of its graph one after another, and a port's buffer
// passes from the client that writes it to those that read it (with one connection, the
// reader is handed the writer's own buffer). The server keeps that order through shared
// memory that ThreadSanitizer does not see; a process callback tells it with these, at the
// start and at the end of its work on a buffer. Nothing in other builds.
inline void bufferTaken([[maybe_unused]] void* buffer) noexcept
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(buffer);
#endif
}

inline void bufferDone([[maybe_unused]] void* buffer) noexcept
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(buffer);
#endif
}

} // namespace jack
} // namespace lumisona::midi
