#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace lumisona::app {

// Where the tools palette goes the first time it shows, so that it covers neither the main
// window's menus nor its canvas: as a strip beside the window or below it when the screen
// has room, else as a column beside it, moving the window to the screen's left edge (or
// narrowing it, not below its minimum frame width) to make that room. Only a screen too
// small for both gets the strip over the window's top right, below its menus (menuBottom:
// from the frame's top to the menus' lower edge). Sizes are whole frames, decoration
// included.
struct PalettePlace {
    bool column = false; // the palette in its column arrangement
    QPoint palette;      // the palette frame's top left corner
    QRect mainWindow;    // the main window's frame: where it was, or where it goes
};

PalettePlace placePalette(const QRect& mainFrame, const QRect& room, const QSize& stripFrame, const QSize& columnFrame,
                          int minimumMainWidth, int menuBottom);

} // namespace lumisona::app
