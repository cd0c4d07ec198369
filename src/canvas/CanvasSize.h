#pragma once

#include <QString>

#include <functional>

namespace lumisona::canvas {

class ScoreCanvas;

// The canvas's size edits: growth when drawing or reading runs past the end, "Agrandar",
// "Disminuir" and "Insertar espacio". The height never changes.
namespace canvassize {

constexpr int MinimumWidth = 725;
// Growing past this many columns needs the user's word.
constexpr int SoftLimit = 20000;
constexpr int Step = 100; // "Agrandar" and "Disminuir"

enum class Growth { Grown, Declined, OutOfMemory };

// Grows the canvas by n columns of colour 0 (black, whatever the background). Past the
// soft limit, confirm() is asked first (limitQuestion()).
Growth enlarge(ScoreCanvas& canvas, int n, const std::function<bool()>& confirm);
// "Disminuir": 100 columns less, never below 725; the cut columns are lost.
void shrink(ScoreCanvas& canvas);
// "Insertar espacio": n black columns at column p, everything from p on moves right (the
// score moves its special events along). Declined or out of memory, nothing changes: no
// column is ever pushed off the end. n <= 0 or p outside the canvas changes nothing either.
Growth insertColumns(ScoreCanvas& canvas, int p, int n, const std::function<bool()>& confirm);

// The width field as the user types it: anything but a whole number 0..10000 becomes "10".
QString correctedWidthText(const QString& text);

QString limitQuestion();
QString outOfMemoryTitle();
QString outOfMemoryText();

} // namespace canvassize

} // namespace lumisona::canvas
