#include "pictures/ScorePrinting.h"

#include "core/Layout.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lumisona::pictures {

printing::PageLayout printing::pageLayout(int canvasWidth, QSize page)
{
    PageLayout layout;
    if (page.width() <= 0 || page.height() <= 0)
        return layout;
    layout.scale = double(page.height()) / core::layout::NoteRows;
    layout.columnsPerPage = std::max(1, int(std::floor(page.width() / layout.scale)));
    layout.pages = std::max(1, (std::max(canvasWidth, 1) + layout.columnsPerPage - 1) / layout.columnsPerPage);
    return layout;
}

QImage printing::printablePicture(const QImage& canvas)
{
    QImage picture = canvas.copy(0, 0, canvas.width(), std::min(canvas.height(), int(core::layout::NoteRows)))
                         .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0)
                line[x] = 0x00FFFFFF; // clear, and white where a viewer smooths the edges of notes
    }
    return picture;
}

bool printing::printPages(QPagedPaintDevice& device, const QImage& canvas, int first, int last, int copies)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QSize page(device.width(), device.height());
    const PageLayout layout = pageLayout(canvas.width(), page);
    first = std::clamp(first, 1, layout.pages);
    last = std::clamp(last, first, layout.pages);
    const QImage picture = printablePicture(canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Every colour is a note: a file (PDF) keeps the pictures exact, never as JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    bool blankPage = true;
    for (int copy = 0; copy < std::max(copies, 1); ++copy) {
        for (int number = first; number <= last; ++number) {
            if (!blankPage && !device.newPage())
                return false;
            blankPage = false;
            // Each page gets its own part of the picture, so it holds only what it shows.
            const int left = (number - 1) * layout.columnsPerPage;
            const int columns = std::min(layout.columnsPerPage, picture.width() - left);
            if (columns <= 0)
                continue;
            // With a column of its neighbours on either side, clipped away, so that a viewer
            // smoothing the picture does not fade the page's first and last columns.
            painter.setClipRect(QRectF(0, 0, columns * layout.scale, page.height()));
            QImage part = picture.copy(left - 1, 0, columns + 2, picture.height());
            for (int x : {0, columns + 1}) // past either end of the canvas: blank paper
                if (left - 1 + x < 0 || left - 1 + x >= picture.width())
                    for (int y = 0; y < part.height(); ++y)
                        part.setPixel(x, y, 0x00FFFFFF);
            painter.drawImage(QRectF(-layout.scale, 0, (columns + 2) * layout.scale, page.height()), part);
        }
    }
    return painter.end();
}

} // namespace lumisona::pictures
