#include "canvas/ScoreCanvas.h"

#include <QPainter>

#include <algorithm>

namespace lumisona::canvas {

ScoreCanvas::ScoreCanvas(int width) : m_image(std::max(width, 1), Height, QImage::Format_RGB32)
{
    m_image.fill(core::colourvalue::toRgb(0));
}

std::uint32_t ScoreCanvas::GetPixel(int column, int row) const
{
    if (column < 0 || row < 0 || column >= m_image.width() || row >= m_image.height())
        return InvalidColour;
    auto line = reinterpret_cast<const QRgb*>(m_image.constScanLine(row));
    return core::colourvalue::fromRgb(line[column]);
}

void ScoreCanvas::SetPixel(int column, int row, std::uint32_t colour)
{
    if (column < 0 || row < 0 || column >= m_image.width() || row >= m_image.height())
        return;
    auto line = reinterpret_cast<QRgb*>(m_image.scanLine(row));
    line[column] = core::colourvalue::toRgb(colour);
}

void ScoreCanvas::fill(std::uint32_t colour) { m_image.fill(core::colourvalue::toRgb(colour)); }

bool ScoreCanvas::setWidth(int width, std::uint32_t newColumns)
{
    width = std::max(width, 1);
    if (width == m_image.width())
        return true;
    QImage resized(width, Height, QImage::Format_RGB32);
    if (resized.isNull())
        return false;
    const QRgb fresh = core::colourvalue::toRgb(newColumns);
    const int kept = std::min(width, m_image.width());
    for (int row = 0; row < Height; ++row) {
        auto* line = reinterpret_cast<QRgb*>(resized.scanLine(row));
        std::copy_n(reinterpret_cast<const QRgb*>(m_image.constScanLine(row)), kept, line);
        std::fill(line + kept, line + width, fresh);
    }
    m_image = std::move(resized);
    return true;
}

void ScoreCanvas::assign(const QImage& picture)
{
    QImage converted = picture.convertToFormat(QImage::Format_RGB32);
    if (converted.height() != Height) {
        QImage fitted(std::max(converted.width(), 1), Height, QImage::Format_RGB32);
        fitted.fill(core::colourvalue::toRgb(0));
        QPainter p(&fitted);
        p.drawImage(0, 0, converted);
        converted = fitted;
    }
    m_image = std::move(converted);
}

} // namespace lumisona::canvas
