#pragma once

#include <QString>

#include <cstdint>

namespace lumisona::draw {

// The drawing tools by their numbers; None disables painting.
enum class Tool : std::uint8_t {
    Fill = 0,
    Rectangle = 1,
    Ellipse = 2,
    Sine = 3,
    Line = 4,
    Point = 5,
    Spray = 6,
    Magnifier = 7,
    Selection = 8,
    Eraser = 9,
    Listen = 10,
    PickColour = 11,
    None = 255,
};

constexpr int ToolCount = 12;

// The tool's Spanish name, as its button's tooltip shows it.
QString toolName(Tool tool);
// What the mouse buttons do with the tool, as the canvas tells it.
QString toolHint(Tool tool);
// The line, the magnifier and the selection never reach past the note rows or the left
// edge; the other tools are clipped by the canvas itself.
constexpr bool staysInNoteRows(Tool tool)
{
    return tool == Tool::Line || tool == Tool::Magnifier || tool == Tool::Selection;
}

enum class LineStyle { Solid, Dash, Dot, DashDot, DashDotDot };

// How the tools draw: what the tools palette sets and the painting reads.
struct DrawingOptions {
    int lineWidth = 1; // 1..40
    LineStyle lineStyle = LineStyle::Solid;
    bool squarePoints = true; // point shape: square, else round
    bool fill = false;        // shapes filled with the colour, else outlined
    bool joinPoints = false;  // freehand points joined into a line
    bool rainbow = false;     // the channel changes while painting
    int rainbowInterval = 1;  // 1..5 painting steps between channel changes
    bool autofade = false;    // the velocity fades while painting
    int fadeStep = 1;         // 1..10, with the sign the fade gives it
    int sprayDensity = 10;    // 1..40 dots a step
    int sprayDiameter = 15;   // 3..50
    bool pasteOver = true;    // "Pegar encima"

    // The pen width a step draws with: dashed styles are always one pixel wide.
    int penWidth() const { return lineStyle == LineStyle::Solid ? lineWidth : 1; }
};

} // namespace lumisona::draw
