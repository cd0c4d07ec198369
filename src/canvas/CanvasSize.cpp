/*
 * Grows, shrinks and shifts the score canvas column-wise, and supplies the width-field correction
 * and the dialog texts. insertColumns builds on enlarge and moves pixels only after growth
 * succeeded.
 */
#include "canvas/CanvasSize.h"

#include "canvas/ScoreCanvas.h"

#include <algorithm>
#include <cstring>

namespace lumisona::canvas {

canvassize::Growth canvassize::enlarge(ScoreCanvas& canvas, int n, const std::function<bool()>& confirm)
{
    if (n <= 0)
        return Growth::Grown;
    // Asked only when the new width passes 20000, e.g. 19950 plus 100; an empty confirm counts as
    // a refusal.
    if (canvas.width() + n > SoftLimit && !(confirm && confirm()))
        return Growth::Declined;
    return canvas.setWidth(canvas.width() + n, 0) ? Growth::Grown : Growth::OutOfMemory;
}

void canvassize::shrink(ScoreCanvas& canvas)
{
    // Width 800 is under 825, so it becomes 725; width 900 becomes 800.
    canvas.setWidth(canvas.width() < MinimumWidth + Step ? MinimumWidth : canvas.width() - Step);
}

canvassize::Growth canvassize::insertColumns(ScoreCanvas& canvas, int p, int n, const std::function<bool()>& confirm)
{
    const int oldWidth = canvas.width();
    if (n <= 0 || p < 0 || p >= oldWidth)
        return Growth::Grown;
    const Growth grown = enlarge(canvas, n, confirm);
    if (grown != Growth::Grown)
        return grown;
    QImage& picture = canvas.image();
    for (int row = 0; row < picture.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
        // The ranges overlap, so memmove is needed; the oldWidth - p pixels fit because the row
        // already grew by n.
        std::memmove(line + p + n, line + p, std::size_t(oldWidth - p) * sizeof(QRgb));
        std::fill(line + p, line + p + n, qRgb(0, 0, 0));
    }
    return Growth::Grown;
}

QString canvassize::correctedWidthText(const QString& text)
{
    if (text.isEmpty())
        return text;
    bool ok = false;
    const int value = text.toInt(&ok);
    // "abc", "-5" or "12000" become "10"; empty text stays, so the field can be cleared while
    // typing.
    return ok && value >= 0 && value <= 10000 ? text : QStringLiteral("10");
}

QString canvassize::limitQuestion()
{
    return QStringLiteral("Esta en el límite de tamaño de imagen. Está seguro de que quiere continuar? Le recomiendo "
                          "cancelar, ya que sino el programa se podría colgar.");
}

QString canvassize::outOfMemoryTitle() { return QStringLiteral("I hate it when it happens!"); }

QString canvassize::outOfMemoryText() { return QStringLiteral("Error : No quedan recursos gráficos."); }

} // namespace lumisona::canvas
