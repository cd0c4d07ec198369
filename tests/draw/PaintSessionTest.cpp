/*
 * Tests PaintSession, which turns pointer presses, moves and releases into points on a
 * ScoreCanvas, a preview overlay and MIDI notes sent through ChannelSetup to a test MIDI system.
 * The Painting fixture opens the single output, initialises the channels, then clears the
 * messages, so sent() holds only what painting produced. It also sets the start-up colour, seeds
 * the random choices, counts finished strokes and records each channel the session chooses. drag,
 * painted, overlayEmpty and sent are what the tests use to drive the session and look at its
 * results.
 */
#include "draw/PaintSession.h"
#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "midi/ChannelSetup.h"
#include "midi/MidiPortBank.h"
#include "midi/system/test/TestMidiSystem.h"

#include <gtest/gtest.h>

namespace lumisona::draw {

namespace {

constexpr std::uint32_t Orange = 0x00005AF0; // (240, 90, 0): channel 1 at velocity 60

// A canvas, the channel setup on one open device, and a paint session on them, with the
// start-up colour.
struct Painting : ::testing::Test {
    // One output device and no input devices.
    midi::TestMidiSystem system{{QStringLiteral("Salida A")}, {}};
    midi::MidiPortBank ports{system};
    midi::ChannelValues channelValues = midi::defaultChannelValues();
    midi::ChannelSetup channels{ports, channelValues};
    canvas::ScoreCanvas canvas;
    PaintSession session{canvas, channels, ports};
    int strokes = 0;
    QList<int> channelSteps;

    Painting()
    {
        ports.setSelected(midi::MidiPortBank::Side::Output, 0, true);
        ports.useDevice(midi::MidiPortBank::Side::Output, 0, true);
        channels.initialise();
        // Cleared after initialise, so the channel set-up messages never appear in sent().
        system.clearMessages();
        session.setColour(Orange, 0, 60, 120);
        // A fixed seed makes any random choice by the session repeat from run to run.
        session.seedRandom(1);
        QObject::connect(&session, &PaintSession::strokeFinished, [this] { ++strokes; });
        QObject::connect(&session, &PaintSession::channelChosen, [this](int c) { channelSteps << c; });
    }

    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        // The third argument is the set of buttons held after the event, so a release passes
        // Qt::NoButton.
        session.press(from, button, button);
        session.move((from + to) / 2, button);
        session.move(to, button);
        session.release(to, button, Qt::NoButton);
    }

    int painted() const
    {
        int n = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                n += canvas.GetPixel(x, y) == Orange;
        return n;
    }

    bool overlayEmpty() const
    {
        const QImage& o = session.overlay();
        for (int y = 0; y < o.height(); ++y)
            for (int x = 0; x < o.width(); ++x)
                if (qAlpha(o.pixel(x, y)) != 0)
                    return false;
        return true;
    }

    QList<QByteArray> sent() const
    {
        QList<QByteArray> out;
        for (const auto& m : system.messages(0))
            out << m.bytes;
        return out;
    }
};

// Builds a three-byte MIDI message such as a note-on or note-off.
QByteArray msg(int a, int b, int c)
{
    const char bytes[] = {char(a), char(b), char(c)};
    return QByteArray(bytes, 3);
}

} // namespace

TEST_F(Painting, ADraggedRectangleLeavesOnlyTheFinalShape)
{
    session.setTool(Tool::Rectangle);
    session.press({10, 10}, Qt::LeftButton, Qt::LeftButton);
    session.move({30, 40}, Qt::LeftButton);
    EXPECT_EQ(painted(), 0) << "while dragging the shape is only a preview";
    EXPECT_FALSE(overlayEmpty());
    session.move({20, 20}, Qt::LeftButton);
    session.release({20, 20}, Qt::LeftButton, Qt::NoButton);
    // The final box spans 10 to 19 on each axis: 10 points on the top and bottom rows and 8 more
    // on each side.
    EXPECT_EQ(painted(), 2 * 10 + 2 * 8) << "the 10 x 10 box outlined, nothing of the larger preview";
    EXPECT_TRUE(overlayEmpty());
    EXPECT_EQ(strokes, 1);
}

// The right button pressed while a shape is dragged with the left one cancels the shape: no
// preview stays on screen, nothing is drawn into the picture.
TEST_F(Painting, CrossingTheButtonsCancelsAShapeAndItsPreview)
{
    for (const Tool tool : {Tool::Line, Tool::Rectangle, Tool::Ellipse}) {
        session.setTool(tool);
        session.press({10, 10}, Qt::LeftButton, Qt::LeftButton);
        session.move({40, 30}, Qt::LeftButton);
        ASSERT_FALSE(overlayEmpty()) << int(tool);
        // The right press comes while the left button is still held, so both buttons are down.
        session.press({40, 30}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
        session.move({50, 35}, Qt::LeftButton | Qt::RightButton);
        session.release({50, 35}, Qt::LeftButton, Qt::RightButton);
        session.release({50, 35}, Qt::RightButton, Qt::NoButton);
        EXPECT_TRUE(overlayEmpty()) << int(tool);
        EXPECT_EQ(painted(), 0) << int(tool);
    }
}

TEST_F(Painting, AClickWithThePointToolPaintsOneSquareAndSoundsItsNote)
{
    session.setTool(Tool::Point);
    // A width of 3 paints a 3 x 3 square centred on the click, from 9,19 to 11,21.
    session.options().lineWidth = 3;
    session.press({10, 20}, Qt::LeftButton, Qt::LeftButton);
    session.release({10, 20}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(painted(), 9);
    EXPECT_EQ(canvas.GetPixel(9, 19), Orange);
    EXPECT_EQ(canvas.GetPixel(11, 21), Orange);
    // Note 127 - 20 = 107 on channel 1, after the note-off of the last note (row 0 at start).
    EXPECT_EQ(sent().mid(0, 2), (QList<QByteArray>{msg(0x80, 127, 60), msg(0x90, 107, 60)}));
    // After the note-off and note-on, the release sends one message per channel, 16 in all.
    EXPECT_EQ(sent().size(), 2 + 16) << "the release silences every channel";
}

// Painting with the background colour erases: on a white canvas a white pen sounds no note
// of white's own channel; it only ends the note painted before it.
TEST_F(Painting, PaintingWithTheBackgroundColourSoundsNothing)
{
    const std::uint32_t white = 0xFFFFFF;
    canvas.setBackgroundColour(white);
    // The white pen is now the canvas background colour.
    canvas.fill(white);
    session.setTool(Tool::Point);
    session.press({10, 20}, Qt::LeftButton, Qt::LeftButton);
    session.release({10, 20}, Qt::LeftButton, Qt::NoButton);
    system.clearMessages();
    // The white colour is decoded to get the channel and velocity it stands for, so the pen is set
    // as the picker would set it.
    const colour::NoteColour decoded = colour::DecodeNote(white, colour::ColourRules{});
    session.setColour(white, decoded.channel, decoded.velocity, 120);
    session.press({10, 40}, Qt::LeftButton, Qt::LeftButton);
    session.move({10, 41}, Qt::LeftButton);
    session.release({10, 41}, Qt::LeftButton, Qt::NoButton);
    for (const QByteArray& m : sent())
        EXPECT_FALSE((quint8(m.at(0)) & 0xF0) == 0x90 && quint8(m.at(2)) > 0) << m.toHex(' ').toStdString();
    // The first message ends note 107, the row-20 note painted before.
    EXPECT_EQ(sent().value(0), msg(0x80, 107, 0)) << "the note painted before it ends";
}

TEST_F(Painting, AHorizontalStrokeHoldsOneNote)
{
    session.setTool(Tool::Point);
    session.press({10, 50}, Qt::LeftButton, Qt::LeftButton);
    for (int x = 11; x < 20; ++x)
        session.move({x, 50}, Qt::LeftButton);
    session.move({20, 51}, Qt::LeftButton);
    int noteOns = 0;
    for (const QByteArray& m : sent())
        noteOns += quint8(m[0]) == 0x90;
    EXPECT_EQ(noteOns, 2) << "one for row 50, one when the row changed";
    // Columns 10 to 19 on row 50 plus 20,51 make 11 points.
    EXPECT_EQ(painted(), 11);
}

TEST_F(Painting, ASineDraggedRightToLeftDrawsNothing)
{
    session.setTool(Tool::Sine);
    // The sine is dragged right to left, which leaves no preview and no points.
    drag({40, 60}, {10, 70});
    EXPECT_EQ(painted(), 0);
    EXPECT_TRUE(overlayEmpty());
}

TEST_F(Painting, RightDragSizesAShapeThatRightClicksStampAndALeftClickEnds)
{
    session.setTool(Tool::Rectangle);
    session.press({10, 10}, Qt::RightButton, Qt::RightButton);
    session.move({14, 14}, Qt::RightButton);
    session.release({14, 14}, Qt::RightButton, Qt::NoButton);
    // Releasing the right button ends the sizing and leaves the 4 x 4 shape following the pointer,
    // with nothing painted yet.
    EXPECT_EQ(session.strokeState(), PaintSession::StrokeState::Repeating);
    EXPECT_EQ(painted(), 0);

    session.move({50, 50}, Qt::NoButton);
    EXPECT_FALSE(overlayEmpty()) << "the shape follows the pointer";
    session.press({50, 50}, Qt::RightButton, Qt::RightButton);
    session.release({50, 50}, Qt::RightButton, Qt::NoButton);
    // A 4 x 4 outline has 4 + 4 + 2 + 2 = 12 points.
    EXPECT_EQ(painted(), 4 * 3) << "one 4 x 4 box stamped";
    session.move({80, 50}, Qt::NoButton);
    session.press({80, 50}, Qt::RightButton, Qt::RightButton);
    session.release({80, 50}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(painted(), 2 * 4 * 3);

    // The left click ends the repeating without stamping at 90,50.
    session.press({90, 50}, Qt::LeftButton, Qt::LeftButton);
    session.release({90, 50}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(session.strokeState(), PaintSession::StrokeState::Idle);
    EXPECT_TRUE(overlayEmpty());
    EXPECT_EQ(painted(), 2 * 4 * 3);
}

TEST_F(Painting, FillAndEraser)
{
    session.setTool(Tool::Fill);
    session.press({5, 5}, Qt::LeftButton, Qt::LeftButton);
    session.release({5, 5}, Qt::LeftButton, Qt::NoButton);
    // On the empty canvas the fill reaches every point.
    EXPECT_EQ(painted(), canvas.width() * canvas.height());

    session.setTool(Tool::Eraser);
    session.options().lineWidth = 2;
    session.press({100, 60}, Qt::LeftButton, Qt::LeftButton);
    session.release({100, 60}, Qt::LeftButton, Qt::NoButton);
    // The width-2 eraser square reaches 99,59 but not 101,61.
    EXPECT_EQ(canvas.GetPixel(99, 59), 0u) << "the background";
    EXPECT_EQ(canvas.GetPixel(101, 61), Orange);
}

TEST_F(Painting, ListeningSoundsARowOnlyWhenItsChannelChanges)
{
    const std::uint32_t channel2 = colour::HlsToColour(120, 2, 120);
    canvas.SetPixel(30, 10, Orange);   // channel 1
    canvas.SetPixel(30, 20, channel2); // channel 2
    session.setTool(Tool::Listen);
    session.press({30, 5}, Qt::LeftButton, Qt::LeftButton);
    QList<QByteArray> ons;
    for (const QByteArray& m : sent())
        if ((quint8(m[0]) & 0xF0) == 0x90)
            ons << m;
    // Note 107 is row 20 (127 - 20), sent with status 0x91, the second channel.
    EXPECT_EQ(ons, QList<QByteArray>{msg(0x91, 107, 60)}) << "channel 1 was already remembered for its row";
}

TEST_F(Painting, PickColourAndPlayPosition)
{
    canvas.SetPixel(7, 8, 0x00123456);
    std::uint32_t picked = 0;
    int column = -1;
    QObject::connect(&session, &PaintSession::colourPicked, [&](std::uint32_t c) { picked = c; });
    QObject::connect(&session, &PaintSession::playPositionChosen, [&](int c) { column = c; });
    session.setTool(Tool::PickColour);
    session.press({7, 8}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(picked, 0x00123456u);
    // The middle button chooses the play column even with the pick tool active.
    session.press({300, 8}, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(column, 300);
    // Off the picture nothing is picked (a point outside it has no colour).
    picked = 0;
    // Row 500 is below the picture.
    session.press({7, 500}, Qt::LeftButton, Qt::LeftButton);
    session.release({7, 500}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(picked, 0u);
}

TEST_F(Painting, TheRainbowStepsTheChannelAtItsInterval)
{
    session.setTool(Tool::Point);
    session.options().rainbow = true;
    session.options().rainbowInterval = 2;
    session.setRainbowMode(PaintSession::RainbowMode::Sequential);
    session.press({10, 10}, Qt::LeftButton, Qt::LeftButton);
    for (int x = 11; x <= 14; ++x)
        session.move({x, 10}, Qt::LeftButton);
    EXPECT_EQ(channelSteps, (QList<int>{1, 1})) << "the first step changes at once, then every second step";
}

TEST_F(Painting, NoToolPaintsNothing)
{
    // No tool was set, so the drag paints nothing and finishes no stroke.
    drag({10, 10}, {40, 40});
    EXPECT_EQ(painted(), 0);
    EXPECT_EQ(strokes, 0);
}

// The line, the magnifier and the selection stop at the note rows: a line dragged past the
// bottom never reaches the settings row.
TEST_F(Painting, ALineDraggedPastTheNoteRowsStopsAtTheLastOne)
{
    // staysInNoteRows is checked at compile time, which requires it to be constexpr.
    static_assert(staysInNoteRows(Tool::Line) && staysInNoteRows(Tool::Selection) && staysInNoteRows(Tool::Magnifier) &&
                  !staysInNoteRows(Tool::Point));
    session.setTool(Tool::Line);
    // The line is dragged from row 100 to row 200, far past the note rows, and is clamped.
    drag({10, 100}, {10, 200});
    // It ends at row 127, the last note row; like every line it leaves out its end point.
    for (int y = 100; y < canvas::ScoreCanvas::NoteRows - 1; ++y)
        EXPECT_EQ(canvas.GetPixel(10, y), Orange) << y;
    // The settings row lies below the note rows and must stay untouched.
    EXPECT_NE(canvas.GetPixel(10, canvas::ScoreCanvas::SettingsRow), Orange) << "the settings row is left alone";
}

} // namespace lumisona::draw
