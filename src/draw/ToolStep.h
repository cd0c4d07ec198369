#pragma once

#include "draw/DrawingTool.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <random>

namespace lumisona::draw {

// One drawing step of a tool between A and B on a picture: the canvas itself, or the
// overlay above it where shapes are previewed while they are being dragged. Colours are
// the picture's own pixels (QRgb). Antialiasing is off: every pixel is a note.
struct ToolStepInput {
    Tool tool = Tool::None;
    DrawingOptions options;
    QRgb colour = 0;
    QRgb background = 0; // the eraser's colour
    QPoint a;
    QPoint b;
};

// Draws the step and returns the rectangle it may have changed (for the repaint).
// Tools that do not draw (magnifier, selection, listen, pick colour) change nothing.
QRect drawToolStep(QImage& picture, const ToolStepInput& step, std::mt19937& random);

// Whether a tool's steps are previews while the stroke lasts (the shape follows the
// pointer and is drawn for good on release), rather than drawing at every step.
bool isShapeTool(Tool tool);

} // namespace lumisona::draw
