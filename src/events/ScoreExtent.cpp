#include "events/ScoreExtent.h"

#include "canvas/ScoreCanvas.h"
#include "core/ColourValue.h"
#include "events/SpecialEventList.h"

#include <algorithm>
#include <cstdint>

namespace lumisona::events {

int lastUsedColumn(const canvas::ScoreCanvas& canvas, const SpecialEventList& events, int previous)
{
    constexpr std::uint32_t RgbMask = 0x00FFFFFFu;
    const QImage& image = canvas.image();
    const std::uint32_t background = core::colourvalue::toRgb(canvas.backgroundColour()) & RgbMask;
    int last = previous;
    bool found = false;
    // Row by row from the right: the first differing pixel of a row bounds the rest. Only the
    // note rows: the settings row below them is no music (and stays black on any background).
    int bound = -1;
    for (int row = 0; row < std::min(image.height(), canvas::ScoreCanvas::NoteRows); ++row) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(row));
        for (int x = image.width() - 1; x > bound; --x) {
            if ((line[x] & RgbMask) != background) {
                bound = x;
                found = true;
                break;
            }
        }
    }
    if (found)
        last = bound;
    if (const int count = events.count(); count > 0)
        last = std::max(last, events.at(count - 1).column);
    return last;
}

} // namespace lumisona::events
