#include "app/PalettePlacement.h"

#include <gtest/gtest.h>

namespace lumisona::app {

namespace {

// The main window's first frame as the program takes it: four fifths of the room, centred.
QRect firstMainFrame(const QRect& room)
{
    const QSize share(room.width() * 4 / 5, room.height() * 4 / 5);
    return {room.center() - QPoint(share.width() / 2, share.height() / 2), share};
}

// About the main window's smallest frame.
constexpr int MinimumWidth = 900;
// The menus' lower edge, from the window frame's top.
constexpr int MenuBottom = 50;

} // namespace

// On common laptop and desktop screens with a 40-pixel panel, the palette the first start
// shows covers neither the main window (its menus and canvas) nor leaves the screen. The
// strip is 872 x 136 and the column 236 x 480 as frames (the palette's own sizes with a
// title bar).
TEST(PalettePlacement, ThePaletteCoversNeitherMenusNorCanvasOnCommonScreens)
{
    const QSize strip(872, 136);
    const QSize column(236, 480);
    struct Case {
        const char* name;
        QSize screen;
        bool expectColumn;
    };
    for (const Case& c : {Case{"1280x720", {1280, 720}, true}, Case{"1366x768", {1366, 768}, true},
                          Case{"1600x1000", {1600, 1000}, true}, Case{"1920x1080", {1920, 1080}, true},
                          Case{"2560x1440", {2560, 1440}, false}}) {
        SCOPED_TRACE(c.name);
        const QRect room(0, 0, c.screen.width(), c.screen.height() - 40);
        const PalettePlace place = placePalette(firstMainFrame(room), room, strip, column, MinimumWidth, MenuBottom);
        const QRect palette(place.palette, place.column ? column : strip);
        EXPECT_EQ(place.column, c.expectColumn);
        EXPECT_TRUE(room.contains(palette)) << "on the screen";
        EXPECT_TRUE(room.contains(place.mainWindow)) << "the window on the screen";
        EXPECT_FALSE(palette.intersects(place.mainWindow)) << "beside the window, not over it";
        EXPECT_GE(place.mainWindow.width(), room.width() * 3 / 4) << "the window keeps most of the screen";
    }
}

// The window is only moved or narrowed when there is no room without that.
TEST(PalettePlacement, TheWindowStaysWhereItIsWhenThereIsRoom)
{
    const QRect room(0, 0, 1920, 1040);
    const QRect small(100, 100, 800, 600);
    const PalettePlace beside = placePalette(small, room, {872, 136}, {236, 480}, MinimumWidth, MenuBottom);
    EXPECT_FALSE(beside.column);
    EXPECT_EQ(beside.mainWindow, small);
    EXPECT_EQ(beside.palette, QPoint(900, 100));

    // Too wide for the strip beside and too tall for it below: a column on the right.
    const QRect wide(0, 0, 1600, 1000);
    const PalettePlace column = placePalette(wide, room, {872, 136}, {236, 480}, MinimumWidth, MenuBottom);
    EXPECT_TRUE(column.column);
    EXPECT_EQ(column.mainWindow, wide);
    EXPECT_EQ(column.palette, QPoint(1600, 0));

    // A window as wide as the screen is narrowed to make room.
    const PalettePlace narrowed = placePalette(room, room, {872, 136}, {236, 480}, MinimumWidth, MenuBottom);
    EXPECT_EQ(narrowed.mainWindow.width(), 1920 - 236);
    EXPECT_EQ(narrowed.palette.x(), 1920 - 236);

    // A screen narrower than the window's smallest width and the column: the strip goes over
    // the window's top right, below the menus.
    const QRect tiny(0, 0, 1024, 600);
    const PalettePlace over = placePalette(tiny, tiny, {872, 136}, {236, 480}, MinimumWidth, MenuBottom);
    EXPECT_FALSE(over.column);
    EXPECT_EQ(over.mainWindow, tiny);
    EXPECT_EQ(over.palette, QPoint(1024 - 872, MenuBottom));
}

} // namespace lumisona::app
