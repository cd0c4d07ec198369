#pragma once

#include <cstdint>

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

    std::uint32_t CurrentColour = 0;
    std::uint8_t CurrentChannel = 0;
    std::uint8_t CurrentVelocity = 0;

    // Label texts: Label2 (channel + 1), Label6 (velocity), Label13 (saturation).
    int label2 = 1;
    int label6 = 0;
    int label13 = 0;

    void UpdateColor();
    void ChanneltbChange();
    void VelocityChange();
    void SaturationChange();

    // The saturation floor preference; a position below the new minimum moves up to it.
    void setSaturationMinimum(int minimum);

private:
    int clampSaturation(int s) const;
};
