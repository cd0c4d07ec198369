/*
 * Keeps the three slider positions consistent and derives the current colour, channel and velocity
 * from them. Each apply function adjusts one slider against the other, rebuilds the colour through
 * HlsToColour, then reads channel and velocity back from that colour under the score's rules (or
 * the defaults when rules is null). Labels take their numbers from the same pass.
 */
#include "canvas/ColourSelection.h"

#include "colour/ColourModel.h"

#include <algorithm>

namespace lumisona::canvas {

int ColourSelection::clampSaturation(int s) const { return std::clamp(s, saturationMinimum, SaturationMax); }

void ColourSelection::startUp()
{
    applyVelocity();
    applySaturation();
    // Starting from velocity 100 and saturation 100, the first pass raises saturation to 120. The
    // saturation pass then raises velocity to 120. The last pass finds the sum at 240 and changes
    // nothing.
    applyVelocity();
}

void ColourSelection::updateColour()
{
    currentColour =
        colour::HlsToColour(velocityPosition, std::uint8_t(channelPosition + 1), std::uint8_t(saturationPosition));
}

void ColourSelection::applyChannel()
{
    currentChannel = std::uint8_t(channelPosition);
    updateColour();
    currentVelocity = std::uint8_t(velocityPosition / 2);
    // The velocity set just above is replaced by the one decoded from the colour, and so is the
    // channel.
    const colour::NoteColour decoded = colour::DecodeNote(currentColour, colour::rulesOr(rules));
    currentVelocity = decoded.velocity;
    currentChannel = decoded.channel;
    channelNumber = currentChannel + 1;
}

void ColourSelection::applyVelocity()
{
    const int v = velocityPosition;
    int& s = saturationPosition;
    // Saturation is pulled toward 240 minus velocity, clamped to the floor and 120; for example,
    // velocity 200 with saturation 100 gives 40. The checks run in turn, so a later one can
    // override an earlier one.
    if (v + s > 240)
        s = clampSaturation(240 - v);
    if (v - s < 0)
        s = clampSaturation(v);
    if (v + s < 240)
        s = clampSaturation(240 - v);
    currentVelocity = std::uint8_t(v / 2);
    velocityNumber = currentVelocity;
    saturationNumber = s;
    updateColour();
    applyChannel();
}

void ColourSelection::applySaturation()
{
    int& v = velocityPosition;
    const int s = saturationPosition;
    if (v + s > 240)
        v = std::clamp(240 - s, 0, VelocityMax);
    if (v - s < 0)
        v = std::clamp(s, 0, VelocityMax);
    currentVelocity = std::uint8_t(v / 2);
    velocityNumber = currentVelocity;
    saturationNumber = s;
    updateColour();
    applyChannel();
}

void ColourSelection::pickColour(std::uint32_t colour)
{
    const colour::NoteColour note = colour::DecodeNote(colour, colour::rulesOr(rules));
    currentColour = colour;
    currentChannel = note.channel;
    currentVelocity = note.velocity;
    channelPosition = note.channel;
    velocityPosition = 2 * note.velocity;
    applyVelocity();
    // Saturation is set only after applyVelocity, which would otherwise have moved it again.
    saturationPosition = clampSaturation(note.saturation);
    applySaturation();
    updateColour();
}

void ColourSelection::setSaturationMinimum(int minimum)
{
    saturationMinimum = minimum;
    saturationPosition = std::max(saturationPosition, minimum);
}

} // namespace lumisona::canvas
