/*
 * Maps a painted velocity to the written one by scaling, and a written velocity back by searching
 * upward for the first painted value that reaches it.
 */
#include "colour/NoteVelocity.h"

#include <cmath>

namespace lumisona::colour {

namespace {

constexpr double VelocityScale = 1.066666;
constexpr int LoudestPainted = 120;

} // namespace

long writtenVelocity(int paintedVelocity) { return std::lround(paintedVelocity * VelocityScale); }

int paintedVelocityFor(int velocity)
{
    // Example: velocity 8 finds painted 8, since painted 7 writes 7 and painted 8 writes 9.
    for (int painted = 0; painted < LoudestPainted; ++painted)
        if (writtenVelocity(painted) >= velocity)
            return painted;
    return LoudestPainted;
}

} // namespace lumisona::colour
