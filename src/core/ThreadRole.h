#pragma once

#include <cassert>
#include <cstdint>

namespace lumisona::core {

// What a thread of the program is for, as the thread itself says. The window's thread (and
// a test's) says nothing; every other thread the program runs code on says what it is the
// first time it comes in. A function that belongs to some threads only checks its caller in
// debug builds, so that a real-time or input thread that strays into window work, or the
// reverse, stops there.
enum class ThreadRole : std::uint8_t {
    Unsaid,      // the window's thread, a test's, or one that has not come in yet
    MidiInput,   // a MIDI input's thread: RtMidi's, JACK's process callback for a JACK port
    Echo,        // the thread that sends the echo of MIDI input
    Scheduler,   // a stream's scheduler thread
    PortOutput,  // JACK's process callback for one of our JACK outputs
    Audio,       // the built-in synthesizer's audio thread
    Synthesizer, // the built-in synthesizer's own thread: loading, starting and letting go
};

// The calling thread's role. Never waits.
ThreadRole threadRole() noexcept;
// The calling thread says what it is, for the rest of its life. Never waits.
void sayThreadRole(ThreadRole role) noexcept;

// Whether the calling thread may do the window's work (nothing real-time or input).
inline bool onWindowThread() noexcept { return threadRole() == ThreadRole::Unsaid; }
// Whether the calling thread is one of `role` or has not said (a test standing in for it).
inline bool onThreadOf(ThreadRole role) noexcept
{
    const ThreadRole here = threadRole();
    return here == role || here == ThreadRole::Unsaid;
}

} // namespace lumisona::core

// Debug builds: the calling thread is the one the function belongs to.
#define LUMISONA_EXPECT_THREAD(condition) assert((condition) && "called from a thread it does not belong to")
