#include "canvas/ColourSelection.h"

#include "colour/ColourModel.h"

#include <algorithm>

int ColourSelection::clampSaturation(int s) const { return std::clamp(s, saturationMinimum, SaturationMax); }

void ColourSelection::UpdateColor()
{
    CurrentColour = colour::HlsToColour(velocityPosition, std::uint8_t(channelPosition + 1),
                                        std::uint8_t(saturationPosition));
}

void ColourSelection::ChanneltbChange()
{
    CurrentChannel = std::uint8_t(channelPosition);
    UpdateColor();
    CurrentVelocity = std::uint8_t(velocityPosition / 2);
    const colour::NoteColour decoded = colour::DecodeNote(CurrentColour);
    CurrentVelocity = decoded.velocity;
    CurrentChannel = decoded.channel;
    label2 = CurrentChannel + 1;
}

void ColourSelection::VelocityChange()
{
    const int v = velocityPosition;
    int& s = saturationPosition;
    if (v + s > 240)
        s = clampSaturation(240 - v);
    if (v - s < 0)
        s = clampSaturation(v);
    if (v + s < 240)
        s = clampSaturation(240 - v);
    CurrentVelocity = std::uint8_t(v / 2);
    label6 = CurrentVelocity;
    label13 = s;
    UpdateColor();
    ChanneltbChange();
}

void ColourSelection::SaturationChange()
{
    int& v = velocityPosition;
    const int s = saturationPosition;
    if (v + s > 240)
        v = std::clamp(240 - s, 0, VelocityMax);
    if (v - s < 0)
        v = std::clamp(s, 0, VelocityMax);
    CurrentVelocity = std::uint8_t(v / 2);
    label6 = CurrentVelocity;
    label13 = s;
    UpdateColor();
    ChanneltbChange();
}

void ColourSelection::setSaturationMinimum(int minimum)
{
    saturationMinimum = minimum;
    saturationPosition = std::max(saturationPosition, minimum);
}
