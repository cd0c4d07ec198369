#pragma once

#include "colour/ColourModel.h"

#include <QImage>
#include <QRect>
#include <QStringList>

namespace lumisona::canvas {
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::draw {

// What the tools palette does to a rectangle of the canvas. Areas are canvas pixels;
// copy, cut and mirror take them without their right and bottom edges (a QRect's own
// size), and what they write goes straight into the picture, so no note sounds.
namespace areaedits {

QImage copy(const canvas::ScoreCanvas& canvas, QRect area);
// The area in the background colour.
void cut(canvas::ScoreCanvas& canvas, QRect area);
// Time reversed (horizontal, "Retrogradacion") or pitch reversed (vertical, "Inversion").
// With paste-over the mirrored area replaces the area, otherwise it is ORed onto it.
void mirror(canvas::ScoreCanvas& canvas, QRect area, bool horizontal, bool pasteOver);
void mirrorPicture(QImage& picture, bool horizontal);
// The stamp stretched into target: replacing what is there with paste-over, otherwise
// ANDed with it ("Combinar imagen").
QRect stamp(canvas::ScoreCanvas& canvas, const QImage& picture, QRect target, bool pasteOver);
// "Canal n :p %" for n = 1..16: the share of each channel's points among all the area's
// positions, two decimals in the user's locale. An empty area counts the whole canvas.
QStringList statistics(const canvas::ScoreCanvas& canvas, QRect area, const colour::ColourRules& colours);

} // namespace areaedits

} // namespace lumisona::draw
