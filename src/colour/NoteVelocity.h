#pragma once

namespace lumisona::colour {

// A painted note's velocity is its luminance div 2 (0..120); a MIDI file gets it scaled to
// 0..128, limited to 127 by the writer (which beeps at the limit).
long writtenVelocity(int paintedVelocity);
// The painted velocity whose note is written with this velocity: what the reader draws, so
// that opening and saving a file keeps its velocities. Each velocity the writer can write
// comes back the same; the eight it never writes (8, 24, ..., 120) become the next one up.
int paintedVelocityFor(int velocity);

} // namespace lumisona::colour
