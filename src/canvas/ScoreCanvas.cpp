#include "canvas/ScoreCanvas.h"

#include <QPainter>

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

namespace lumisona::canvas {

// The memory of a picture of the canvas's height. A long score is many megabytes of pixels,
// and on many machines touching them page by page for the first time cost more than
// anything else done with them (reading a long MIDI file was mostly that): a large block
// gets memory the system may back with huge pages.
struct ScoreCanvas::Pixels {
    explicit Pixels(std::size_t bytes)
    {
        constexpr std::size_t HugePage = std::size_t(2) << 20;
        if (bytes < 4 * HugePage) {
            memory = std::malloc(bytes);
            return;
        }
        const std::size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
        memory = std::aligned_alloc(HugePage, rounded);
        if (memory)
            madvise(memory, rounded, MADV_HUGEPAGE); // only advice: without it the pages are small
    }
    ~Pixels() { std::free(memory); }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    void* memory = nullptr;
};

namespace {

// Each picture over the memory holds it; the last one to go frees it.
void releasePixels(void* holder) { delete static_cast<std::shared_ptr<void>*>(holder); }

} // namespace

// The picture becomes `width` columns of the memory, whose rows are `capacity` columns apart.
void ScoreCanvas::adopt(int width, int capacity, std::shared_ptr<Pixels> pixels)
{
    auto* holder = new std::shared_ptr<void>(pixels);
    m_image = QImage(static_cast<uchar*>(pixels->memory), width, Height, qsizetype(capacity) * qsizetype(sizeof(QRgb)),
                     QImage::Format_RGB32, releasePixels, holder);
    m_pixels = pixels;
    m_capacity = capacity;
}

// The picture may take `width` columns of the memory it lies in: that memory is the canvas's
// own and no other picture (an undo step, a copy) shares it.
bool ScoreCanvas::growsInPlace(int width) const
{
    const std::shared_ptr<Pixels> pixels = m_pixels.lock();
    return pixels && width <= m_capacity && m_image.isDetached() && m_image.constBits() == pixels->memory &&
           pixels.use_count() == 2; // the picture's own hold and this one
}

ScoreCanvas::ScoreCanvas(int width)
{
    width = std::max(width, 1);
    auto pixels = std::make_shared<Pixels>(std::size_t(width) * sizeof(QRgb) * Height);
    if (pixels->memory)
        adopt(width, width, std::move(pixels));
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
    const int old = m_image.width();
    if (width == old)
        return true;
    const QRgb fresh = core::colourvalue::toRgb(newColumns);
    const auto fillNewColumns = [&] {
        for (int row = 0; row < Height && width > old; ++row) {
            auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(row));
            std::fill(line + old, line + width, fresh);
        }
    };
    if (growsInPlace(width)) {
        adopt(width, m_capacity, m_pixels.lock());
        fillNewColumns();
        return true;
    }
    // Growing a little at a time (drawing past the end), the new memory is half as large
    // again, so that the next steps grow in it; a large step gets what it asks.
    const int capacity = width > old ? std::max(width, old + old / 2) : width;
    auto pixels = std::make_shared<Pixels>(std::size_t(capacity) * sizeof(QRgb) * Height);
    if (!pixels->memory)
        return false;
    const QImage previous = m_image;
    adopt(width, capacity, std::move(pixels));
    const int kept = std::min(width, old);
    for (int row = 0; row < Height; ++row)
        std::copy_n(reinterpret_cast<const QRgb*>(previous.constScanLine(row)), kept,
                    reinterpret_cast<QRgb*>(m_image.scanLine(row)));
    fillNewColumns();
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
    m_pixels.reset();
    m_capacity = m_image.width();
}

} // namespace lumisona::canvas
