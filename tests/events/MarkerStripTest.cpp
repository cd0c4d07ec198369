/*
 * Tests markerstrip::render, which draws each event of a SpecialEventList as a coloured vertical
 * line in a strip image, at the event's column minus the scroll position. Each test fills a list,
 * renders into a 724-wide strip and reads pixels back, where markedColumns counts any top-row
 * pixel that is not silver as a marker.
 */
#include "events/MarkerStrip.h"
#include "events/SpecialEventList.h"

#include <gtest/gtest.h>

namespace lumisona::events {

namespace {

// The image is left unfilled, so these tests pass only if render paints every column.
QImage strip() { return QImage(724, markerstrip::Height, QImage::Format_RGB32); }

std::vector<int> markedColumns(const QImage& img)
{
    std::vector<int> xs;
    for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, 0) != qRgb(192, 192, 192))
            xs.push_back(x);
    return xs;
}

} // namespace

TEST(MarkerStrip, EventsAfterTheScrollPositionAreMarkedAtTheirOffset)
{
    SpecialEventList l;
    // With scroll 100 and width 724, columns 101, 150 and 823 land at 1, 50 and 723, while 100,
    // 824 and 90 fall outside.
    for (int column : {100, 101, 150, 100 + 723, 100 + 724, 90})
        l.insert(eventkind::Controller, 0xB0 | 7 << 8, column, {}, true);
    QImage img = strip();
    markerstrip::render(img, l, 100, 724);
    EXPECT_EQ(markedColumns(img), std::vector<int>({1, 50, 723}))
        << "the event at the scroll position itself and those past the view are not marked";
    EXPECT_EQ(img.pixel(1, markerstrip::Height - 1), qRgb(255, 0, 0)) << "the line runs the strip's height";
}

TEST(MarkerStrip, EachKindHasItsColour)
{
    struct Case {
        std::uint8_t kind;
        QRgb colour;
    };
    const Case cases[] = {
        {eventkind::PolyAfterTouch, qRgb(0, 0, 0)}, {eventkind::Controller, qRgb(255, 0, 0)},
        {eventkind::ProgramChange, qRgb(0, 0, 0)},  {eventkind::ChannelAfterTouch, qRgb(0, 0, 0)},
        {eventkind::PitchWheel, qRgb(255, 255, 0)}, {eventkind::Audio, qRgb(0, 0, 255)},
        {eventkind::Video, qRgb(0, 128, 0)},
    };
    SpecialEventList l;
    for (const Case& c : cases)
        l.insert(c.kind, 0xA0u + c.kind, 10 + c.kind, QStringLiteral("f"), true);
    QImage img = strip();
    markerstrip::render(img, l, 0, 724);
    for (const Case& c : cases)
        EXPECT_EQ(img.pixel(10 + c.kind, 5), c.colour) << "kind " << int(c.kind);
}

TEST(MarkerStrip, AnEmptyListIsPlainSilver)
{
    SpecialEventList l;
    l.insert(eventkind::Controller, 0xB0, 5, {}, false);
    l.remove(0);
    QImage img = strip();
    // The white fill shows that render repaints the whole strip silver even when the list is
    // empty.
    img.fill(Qt::white);
    markerstrip::render(img, l, 0, 724);
    EXPECT_TRUE(markedColumns(img).empty());
}

} // namespace lumisona::events
