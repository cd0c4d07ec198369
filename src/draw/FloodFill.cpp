#include "draw/FloodFill.h"

#include <vector>

namespace {

struct Span {
    int y;
    int left;
    int right; // inclusive
};

} // namespace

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
    // Fills the run of the target colour through (x, y) and schedules the rows above and
    // below it.
    auto fillRun = [&](int x, int y) {
        QRgb* row = line(y);
        int left = x;
        while (left > 0 && row[left - 1] == target)
            --left;
        int right = x;
        while (right + 1 < width && row[right + 1] == target)
            ++right;
        std::fill(row + left, row + right + 1, newColour);
        minX = std::min(minX, left);
        maxX = std::max(maxX, right);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        if (y > 0)
            pending.push_back({y - 1, left, right});
        if (y + 1 < height)
            pending.push_back({y + 1, left, right});
    };

    fillRun(seed.x(), seed.y());
    while (!pending.empty()) {
        const Span span = pending.back();
        pending.pop_back();
        const QRgb* row = line(span.y);
        for (int x = span.left; x <= span.right; ++x) {
            if (row[x] != target)
                continue;
            fillRun(x, span.y);
            // fillRun painted the whole run through x: skip past it.
            while (x <= span.right && row[x] == newColour)
                ++x;
        }
    }
    return QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}
