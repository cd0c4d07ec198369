/*
 * Paints the marker strip's off-screen picture. render() clears it to silver, copies the event
 * list once, and walks it in column order. It draws one full-height, one-pixel vertical line per
 * visible event, in the colour colourOf() gives its kind.
 */
#include "events/MarkerStrip.h"

#include "events/SpecialEventList.h"

#include <QPainter>

namespace lumisona::events {

QColor markerstrip::colourOf(std::uint8_t kind)
{
    switch (kind) {
    case eventkind::Controller:
        return QColor(255, 0, 0);
    case eventkind::PitchWheel:
        return QColor(255, 255, 0);
    case eventkind::Audio:
        return QColor(0, 0, 255);
    case eventkind::Video:
        return QColor(0, 128, 0);
    // Kinds without a colour of their own, such as program change or after touch, are drawn black.
    default:
        return QColor(0, 0, 0);
    }
}

void markerstrip::render(QImage& picture, const SpecialEventList& list, int scrollPosition, int visibleColumns,
                         int zoom)
{
    picture.fill(QColor(192, 192, 192));
    // The copy is taken under the list's lock, so painting does not hold that lock.
    const std::vector<SpecialEvent> events = list.events();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const SpecialEvent& e : events) {
        // The list is in column order, so events at or before scrollPosition are skipped and the
        // first one past the visible range ends the loop.
        if (e.column <= scrollPosition)
            continue;
        if (e.column >= scrollPosition + visibleColumns)
            break;
        p.setPen(colourOf(e.kindNumber()));
        // With scrollPosition 100 and zoom 2, column 101 lands at x 2 and column 110 at x 20.
        const int x = (e.column - scrollPosition) * zoom;
        p.drawLine(x, 0, x, picture.height() - 1);
    }
}

} // namespace lumisona::events
