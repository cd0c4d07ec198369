#pragma once

#include "colour/ColourModel.h"

#include <cstdint>

namespace lumisona::canvas {

// The current note colour, set by the main window's three sliders (channel, velocity
// as luminance, saturation). The window keeps the slider positions here, runs the
// change handlers and shows the results; this class holds the rules.
class ColourSelection {
public:
    static constexpr int ChannelMax = 15;
    static constexpr int VelocityMax = 240;
    static constexpr int SaturationMax = 120;

    // Slider positions.
    int channelPosition = 0;
    int velocityPosition = 100;
    int saturationPosition = 100;
    int saturationMinimum = 0; // 6 when saturation 0 is not allowed

    // The score's colour rules, which the current colour is read with (none: the defaults).
    const colour::ColourRules* rules = nullptr;

    std::uint32_t currentColour = 0;
    std::uint8_t currentChannel = 0;
    std::uint8_t currentVelocity = 0;

    // The numbers the labels beside the sliders show: channel 1..16, velocity, saturation.
    int channelNumber = 1;
    int velocityNumber = 0;
    int saturationNumber = 0;

    // The program's start: the velocity and saturation rules applied in turn, which
    // settles the sliders at (240, 90, 0), channel 1, velocity 60.
    void startUp();
    void updateColour();
    void applyChannel();
    void applyVelocity();
    void applySaturation();

    // "Recoger color": the colour becomes current, the sliders follow it (the saturation
    // the largest its velocity allows).
    void pickColour(std::uint32_t colour);

    // The saturation floor preference; a position below the new minimum moves up to it.
    void setSaturationMinimum(int minimum);

private:
    int clampSaturation(int s) const;
};

} // namespace lumisona::canvas
