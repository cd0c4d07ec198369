#include "app/PalettePlacement.h"

#include <algorithm>

namespace lumisona::app {

namespace {

bool fits(const QRect& room, const QPoint& at, const QSize& size) { return room.contains(QRect(at, size)); }

// Beside the window's right edge, as high as its top, lifted as far as needed to stay on
// the screen.
QPoint besideRight(const QRect& main, const QRect& room, const QSize& size)
{
    const int top = std::max(room.top(), std::min(main.top(), room.bottom() + 1 - size.height()));
    return {main.right() + 1, top};
}

} // namespace

PalettePlace placePalette(const QRect& mainFrame, const QRect& room, const QSize& stripFrame, const QSize& columnFrame,
                          int minimumMainWidth, int menuBottom)
{
    PalettePlace place;
    place.mainWindow = mainFrame;
    if (const QPoint at(mainFrame.right() + 1, mainFrame.top()); fits(room, at, stripFrame)) {
        place.palette = at;
        return place;
    }
    if (const QPoint at(mainFrame.left(), mainFrame.bottom() + 1); fits(room, at, stripFrame)) {
        place.palette = at;
        return place;
    }
    place.column = true;
    if (const QPoint at = besideRight(mainFrame, room, columnFrame); fits(room, at, columnFrame)) {
        place.palette = at;
        return place;
    }
    const int top = std::max(room.top(), std::min(mainFrame.top(), room.bottom() + 1 - columnFrame.height()));
    if (const QPoint at(mainFrame.left() - columnFrame.width(), top); fits(room, at, columnFrame)) {
        place.palette = at;
        return place;
    }
    // No room on either side: the window moves to the screen's left edge, and narrows when
    // even that leaves too little.
    QRect main = mainFrame;
    main.moveLeft(room.left());
    if (main.right() + columnFrame.width() > room.right())
        main.setRight(room.right() - columnFrame.width());
    if (main.width() < minimumMainWidth) {
        // A screen too small for both: the strip over the window's top right, below the
        // menus, where it hides the least of the controls.
        place.column = false;
        place.palette =
            QPoint(std::max(room.left(), room.right() - stripFrame.width() + 1), mainFrame.top() + menuBottom);
        return place;
    }
    place.mainWindow = main;
    place.palette = besideRight(main, room, columnFrame);
    return place;
}

} // namespace lumisona::app
