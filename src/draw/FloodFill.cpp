#include "draw/FloodFill.h"

#include <algorithm>
#include <vector>

namespace lumisona::draw {

namespace {

// A run of pixels still to look at on row y, found from the row y - dy.
struct Span {
    int y;
    int left;
    int right; // inclusive
    int dy;
};

} // namespace

// Each run of the target colour is filled once; from it only the row ahead is searched
// in full, and of the row it came from only what lies beyond the parent run, so no row
// is read over and over.
QRect floodFill(QImage& image, QPoint seed, QRgb newColour)
{
    if (!image.rect().contains(seed))
        return {};
    const int width = image.width();
    const int height = image.height();
    auto line = [&](int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)); };
    const QRgb target = line(seed.y())[seed.x()];
    if (target == newColour)
        return {};

    int minX = seed.x(), maxX = seed.x(), minY = seed.y(), maxY = seed.y();
    std::vector<Span> pending;
    auto push = [&](int y, int left, int right, int dy) {
        if (y >= 0 && y < height && left <= right)
            pending.push_back({y, left, right, dy});
    };
    // The seed row is searched as if found from the row below, the row below as if found
    // from the seed row: between them every direction from the seed is covered.
    push(seed.y(), seed.x(), seed.x(), -1);
    push(seed.y() + 1, seed.x(), seed.x(), 1);
    while (!pending.empty()) {
        const Span span = pending.back();
        pending.pop_back();
        QRgb* row = line(span.y);
        for (int x = span.left; x <= span.right; ++x) {
            if (row[x] != target)
                continue;
            int left = x;
            while (left > 0 && row[left - 1] == target)
                --left;
            int right = x;
            while (right + 1 < width && row[right + 1] == target)
                ++right;
            std::fill(row + left, row + right + 1, newColour);
            minX = std::min(minX, left);
            maxX = std::max(maxX, right);
            minY = std::min(minY, span.y);
            maxY = std::max(maxY, span.y);
            push(span.y + span.dy, left, right, span.dy);
            push(span.y - span.dy, left, span.left - 1, -span.dy);
            push(span.y - span.dy, span.right + 1, right, -span.dy);
            x = right + 1;
        }
    }
    return QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}

} // namespace lumisona::draw
