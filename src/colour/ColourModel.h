#pragma once

#include "core/ColourValue.h"

#include <QString>

#include <cstdint>

namespace lumisona::colour {

// The colour of a note pixel is its sound: hue picks one of the 16 MIDI channels, luminance the
// velocity, saturation only the look. Everything here converts between colours and notes.
//
// Colour values are 0x00BBGGRR (red in the low byte) throughout this header. Hue, luminance and
// saturation run 0..240 (saturation 0..120 when built here); a decoded colour may give luminance
// up to 255 and saturations outside that range, which is part of how greys and near-whites read.
//
// Threading: every function may be called from any thread. A decode reads only its arguments
// (the colour and the score's colour rules) and gives back everything it computes.
// The score's own colour rules: the channel a colour without a usable hue (a grey) plays on,
// the preference "Canal para anti-colores " (1..16; values outside are taken as the nearest
// end). Each score holds its own, and gives it to whatever reads its colours.
struct ColourRules {
    int antiColourChannel = 1;
    std::uint8_t antiColourHue() const
    {
        return static_cast<std::uint8_t>((antiColourChannel < 1    ? 0
                                          : antiColourChannel > 16 ? 15
                                                                   : antiColourChannel - 1) *
                                         16);
    }
    bool operator==(const ColourRules&) const = default;
};
// The rules a reader was given, or the defaults when it was given none.
inline const ColourRules& rulesOr(const ColourRules* given)
{
    static const ColourRules defaults;
    return given ? *given : defaults;
}

struct HlsColour {
    int hue = 0;
    int luminance = 0;
    int saturation = 0;
};

struct NoteColour {
    std::uint8_t channel = 0; // 0 is MIDI channel 1
    std::uint8_t velocity = 0;
    int luminance = 0;  // not halved
    int saturation = 0; // half the components' spread, clamped as clampSaturation says
};

struct NoteColourHls {
    std::uint8_t luminance = 0;  // not halved
    std::uint8_t saturation = 0; // half the component spread, before any clamp
    std::uint8_t channel = 0;
};

int MaxOf3(std::uint8_t a, std::uint8_t b, std::uint8_t c);
int MinOf3(std::uint8_t a, std::uint8_t b, std::uint8_t c);
int LuminanceOf(std::uint8_t r, std::uint8_t g, std::uint8_t b);
int SaturationOf(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Usually 0..240, but near-whites can give hues below 0 or above 255; greys give the rules'
// anti-colour hue.
int HueOf(std::uint8_t r, std::uint8_t g, std::uint8_t b, const ColourRules& rules);

// One component 0..255 of the colour with these coordinates; any int is accepted.
int HlsRed(int luminance, int hue, int saturation);
int HlsGreen(int luminance, int hue, int saturation);
int HlsBlue(int luminance, int hue, int saturation);

// The colour of channel c is always HlsToColour(luminance, c + 1, saturation): hue = hueIndex * 15.
// Only the low byte of the luminance is used.
std::uint32_t HlsToColour(int luminance, std::uint8_t hueIndex, std::uint8_t saturation);
// The pale colour that marks channel 0..15 in the channel lists and boxes.
inline std::uint32_t channelMarkColour(int channel) { return HlsToColour(168, std::uint8_t(channel + 1), 64); }

// Channel 0..15 and velocity 0..127 of any colour; colours without a usable hue read as the
// anti-colour channel. The caller decides beforehand whether a pixel is silence.
NoteColour DecodeNote(std::uint32_t colour, const ColourRules& rules);
// The same through the hue (HueOf, with the roundings pictures have always been read with):
// the reference DecodeNote is checked against.
NoteColour DecodeNoteExtended(std::uint32_t colour, const ColourRules& rules);
NoteColourHls DecodeNoteHls(std::uint32_t colour, const ColourRules& rules);
// HueOf div 16 as a byte, without the anti-colour fallback for hues past the last channel (may
// be 16 or more).
std::uint8_t HueChannel(std::uint32_t colour, const ColourRules& rules);

// The readout beside the pointer: a pitch and octave ("C# 3"), or on a percussion channel
// (channel 9 or 15 with its drum box checked) the drum's name.
QString NoteName(std::uint8_t note, std::uint8_t channel, bool channel10Drum, bool channel16Drum);

} // namespace lumisona::colour
