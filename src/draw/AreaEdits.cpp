/*
 * Carries out the tools palette's rectangle edits on the canvas picture: copying, clearing to the
 * background colour, mirroring in place, stamping a picture into a rectangle and counting the
 * channels a rectangle holds. Each edit reads or paints canvas.image() directly. inside() is the
 * shared step that normalizes a dragged rectangle and clips it to the picture.
 */
#include "draw/AreaEdits.h"

#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "core/ColourValue.h"

#include <QLocale>
#include <QPainter>

#include <array>

namespace lumisona::draw {

namespace {

QRect inside(const canvas::ScoreCanvas& canvas, QRect area) { return area.normalized() & canvas.image().rect(); }

} // namespace

QImage areaedits::copy(const canvas::ScoreCanvas& canvas, QRect area) { return canvas.image().copy(area.normalized()); }

void areaedits::cut(canvas::ScoreCanvas& canvas, QRect area)
{
    QPainter p(&canvas.image());
    p.fillRect(inside(canvas, area), QColor(core::colourvalue::toRgb(canvas.backgroundColour())));
}

void areaedits::mirrorPicture(QImage& picture, bool horizontal) { picture = picture.mirrored(horizontal, !horizontal); }

void areaedits::mirror(canvas::ScoreCanvas& canvas, QRect area, bool horizontal, bool pasteOver)
{
    area = inside(canvas, area);
    if (area.isEmpty())
        return;
    // The mirror works on the clipped area, so a rectangle reaching past the canvas is mirrored
    // about the centre of its visible part.
    QImage picture = copy(canvas, area);
    mirrorPicture(picture, horizontal);
    QPainter p(&canvas.image());
    if (!pasteOver)
        p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    p.drawImage(area.topLeft(), picture);
}

QRect areaedits::stamp(canvas::ScoreCanvas& canvas, const QImage& picture, QRect target, bool pasteOver)
{
    target = target.normalized();
    if (picture.isNull() || target.isEmpty())
        return {};
    QPainter p(&canvas.image());
    if (!pasteOver)
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.drawImage(target, picture.convertToFormat(QImage::Format_RGB32));
    // The result is the target clipped to the canvas, and it is empty when the target lies wholly
    // off the canvas.
    return target & canvas.image().rect();
}

QStringList areaedits::statistics(const canvas::ScoreCanvas& canvas, QRect area, const colour::ColourRules& colours)
{
    area = area.isEmpty() ? canvas.image().rect() : inside(canvas, area);
    std::array<long long, 16> counts{};
    const std::uint32_t background = canvas.backgroundColour();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (const std::uint32_t pixel = canvas.GetPixel(x, y); pixel != background)
                if (const int channel = colour::HueChannel(pixel, colours); channel < 16)
                    ++counts[std::size_t(channel)];
    const double positions = double(area.width()) * area.height();
    QStringList texts;
    const QLocale locale;
    for (int n = 0; n < 16; ++n) {
        // Background points and channels of 16 or more are left out of the counts but not out of
        // the positions. Example: a 10 x 10 area with 25 points of channel 0 gives the first line
        // "Canal 1 :25.00 %" in an English locale.
        const double percent = positions > 0 ? double(counts[std::size_t(n)]) * 100.0 / positions : 0.0;
        texts << QStringLiteral("Canal %1 :%2 %").arg(n + 1).arg(locale.toString(percent, 'f', 2));
    }
    return texts;
}

} // namespace lumisona::draw
