#pragma once

#include "colour/ColourModel.h"

#include <QRect>

namespace lumisona::canvas {
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::draw {

// "Cambiar caracteristicas": the points of one channel and/or luminance become points of
// another. Luminances are 0..240, channels 1..16.
struct ColourChangeRule {
    bool matchLuminance = false; // "...con esta luminosidad"
    int luminance = 120;
    bool matchChannel = true; // "...con este tono"
    int channel = 1;
    bool setLuminance = true; // "Luminosidad"
    int newLuminance = 120;
    bool setChannel = true; // "Color"
    int newChannel = 1;
};

// Applies the rule to the area (every column and row of the canvas, the settings row too,
// when the area is empty). Black points never change; points are written straight into
// the picture. Returns how many points changed.
int changeColours(canvas::ScoreCanvas& canvas, const ColourChangeRule& rule, const colour::ColourRules& colours,
                  QRect area = {});

} // namespace lumisona::draw
