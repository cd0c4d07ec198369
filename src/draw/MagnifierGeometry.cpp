/*
 * Keeps the magnifier's zoom frame and its two enlargement ratios consistent with the picture size
 * and the canvas. Every change goes through frameFor, which sizes the frame as the picture divided
 * by the ratios, around the current frame's centre. The ratio setters then search upward from the
 * asked ratio for one whose frame fits on the canvas.
 */
#include "draw/MagnifierGeometry.h"

#include <algorithm>
#include <cmath>

namespace lumisona::draw {

QRect MagnifierGeometry::frameFor(int horizontal, int vertical) const
{
    const int width = m_picture.width() / horizontal;
    const int height = m_picture.height() / vertical;
    // Example: with the default 345 x 311 picture and frame 0,0,172,155, ratio 3 gives a width of
    // 115 and left = nearbyint(28.5) = 28, since halves round to even under the default mode.
    const int left = int(std::nearbyint(m_frame.left() + (m_frame.width() - width) * 0.5));
    const int top = int(std::nearbyint(m_frame.top() + (m_frame.height() - height) * 0.5));
    return {left, top, width, height};
}

namespace {

bool fitsBetween(int start, int length, int limit) { return start >= 0 && start + length <= limit; }

} // namespace

void MagnifierGeometry::aim(const QRect& dragged, QSize canvas)
{
    const QRect d = dragged.normalized();
    if (d.width() <= 0 || d.height() <= 0)
        return;
    m_frame = d;
    // Integer ratios: a 100 x 50 drag on a 345 x 311 picture gives 3 and 6, and the frame becomes
    // 115 x 51 before it is fitted to the canvas.
    m_horizontal = std::clamp(m_picture.width() / d.width(), MinRatio, MaxRatio);
    m_vertical = std::clamp(m_picture.height() / d.height(), MinRatio, MaxRatio);
    m_frame = frameFor(m_horizontal, m_vertical);
    setHorizontalRatio(m_horizontal, canvas);
    setVerticalRatio(m_vertical, canvas);
}

void MagnifierGeometry::setHorizontalRatio(int ratio, QSize canvas)
{
    // When no ratio up to MaxRatio fits, the loop ends with the ratio and frame unchanged.
    for (int r = std::clamp(ratio, MinRatio, MaxRatio); r <= MaxRatio; ++r) {
        const QRect frame = frameFor(r, m_vertical);
        if (fitsBetween(frame.left(), frame.width(), canvas.width())) {
            m_horizontal = r;
            // setLeft keeps the right edge and so changes the width; setWidth after it sets the
            // width again from the new left.
            m_frame.setLeft(frame.left());
            m_frame.setWidth(frame.width());
            return;
        }
    }
}

void MagnifierGeometry::setVerticalRatio(int ratio, QSize canvas)
{
    for (int r = std::clamp(ratio, MinRatio, MaxRatio); r <= MaxRatio; ++r) {
        const QRect frame = frameFor(m_horizontal, r);
        if (fitsBetween(frame.top(), frame.height(), canvas.height())) {
            m_vertical = r;
            m_frame.setTop(frame.top());
            m_frame.setHeight(frame.height());
            return;
        }
    }
}

void MagnifierGeometry::setPictureSize(QSize picture, QSize canvas)
{
    m_picture = picture;
    setHorizontalRatio(m_horizontal, canvas);
    setVerticalRatio(m_vertical, canvas);
}

void MagnifierGeometry::moveTo(QPoint topLeft, QSize canvas)
{
    // The max(0, ...) keeps the clamp's upper bound from falling below 0 when the frame is wider
    // or taller than the canvas.
    m_frame.moveTo(std::clamp(topLeft.x(), 0, std::max(0, canvas.width() - m_frame.width())),
                   std::clamp(topLeft.y(), 0, std::max(0, canvas.height() - m_frame.height())));
}

QPoint MagnifierGeometry::toCanvas(QPoint p) const
{
    // Example: picture point (7,4) with ratios 3 and 2 and the frame at (100,50) gives canvas
    // point (102,52).
    return {p.x() / m_horizontal + m_frame.left(), p.y() / m_vertical + m_frame.top()};
}

QString MagnifierGeometry::caption() const
{
    return m_horizontal == m_vertical ? QStringLiteral("Lupa - Proporcional")
                                      : QStringLiteral("Lupa - Desproporcionada");
}

QString MagnifierGeometry::ratioText() const { return QStringLiteral("%1,%2").arg(m_horizontal).arg(m_vertical); }

} // namespace lumisona::draw
