#pragma once

#include "colour/ColourModel.h"
#include "draw/DrawingTool.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QTimer>

#include <array>
#include <cstdint>
#include <random>

namespace lumisona::canvas {
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::midi {
class ChannelSetup;
class MidiPortBank;
} // namespace lumisona::midi

namespace lumisona::draw {

struct ToolStepInput;

// Turns pointer gestures on the canvas into drawing with the current tool, sounds the
// notes under the pen, and steps the channel (rainbow) and velocity (fade) as the pen
// moves. Points are canvas pixels. Shapes being dragged are previewed on an overlay the
// size of the canvas, never in the picture: the picture and the undo snapshots only see
// final drawing.
//
// A stroke is press -> moves -> release. The left button draws; the right button sizes a
// shape, which then follows the pointer and is stamped by every right click ("repeat"),
// until a left click or leaving the canvas ends it.
//
// Threading: user-interface thread only.
class PaintSession : public QObject {
    Q_OBJECT
public:
    enum class StrokeState { Idle, Sizing, Repeating };
    enum class RainbowMode { Random = 0, Sequential = 1, PingPong = 2 };

    // When notes sound while painting ("Tocar notas cuando...").
    struct SoundRules {
        bool whileDrawing = true;    // "Dibuja"
        bool withMagnifier = false;  // "Usa la lupa"
        bool whileSelecting = false; // "Selecciona un area"
        bool inMagnifier = false;    // "Dibuja con la lupa": painting inside the magnifier
    };

    PaintSession(canvas::ScoreCanvas& canvas, midi::ChannelSetup& channels, midi::MidiPortBank& ports,
                 QObject* parent = nullptr);

    void setTool(Tool tool);
    Tool tool() const { return m_tool; }
    DrawingOptions& options() { return m_options; }
    const DrawingOptions& options() const { return m_options; }
    // The current colour and what it plays: channel 0..15, velocity 0..127, and the
    // velocity slider's position (0..240) that the fade steps from.
    void setColour(std::uint32_t colour, int channel, int velocity, int velocityPosition);
    void setSoundRules(SoundRules rules) { m_sound = rules; }
    void setRainbowMode(RainbowMode mode) { m_rainbowMode = mode; }
    void seedRandom(unsigned seed) { m_random.seed(seed); }
    // Strokes that come through the magnifier sound by "Dibuja con la lupa".
    void setDrawingFromMagnifier(bool on) { m_fromMagnifier = on; }
    // The score's colour rules, which the notes under the pen are sounded with.
    void readColoursWith(const colour::ColourRules* rules) { m_colourRules = rules; }

    void press(QPoint at, Qt::MouseButton button, Qt::MouseButtons held);
    void move(QPoint at, Qt::MouseButtons held);
    void release(QPoint at, Qt::MouseButton button, Qt::MouseButtons held);
    // While a shape is being dragged: it begins at `start` instead (the next move draws it
    // so). A repeating shape keeps its start.
    void moveShapeStart(QPoint start)
    {
        if (m_state != StrokeState::Repeating)
            m_start = start;
    }
    // The pointer left the canvas: a sizing or repeat preview ends.
    void leave();

    StrokeState strokeState() const { return m_state; }
    const QImage& overlay() const { return m_overlay; }
    // The canvas changed width: the overlay follows.
    void canvasResized();

signals:
    void canvasChanged(const QRect& dirty);
    void overlayChanged(const QRect& dirty);
    // Something was drawn: the work is no longer saved.
    void painted();
    // A stroke ended: time for an undo snapshot.
    void strokeFinished();
    // A middle press, or a press with both buttons: the play position moves there.
    void playPositionChosen(int column);
    // Rainbow, fade and the colour pick ask the colour sliders for a new colour.
    void channelChosen(int channel);
    void velocityChosen(int velocityPosition);
    void colourPicked(std::uint32_t colour);
    // The selection tool framed an area (canvas pixels, right and bottom edges excluded).
    void areaSelected(const QRect& area);
    // The magnifier tool framed a rectangle to enlarge.
    void magnifierAimed(const QRect& dragged);
    // Another tool was chosen: the stamp and the selection go.
    void toolChanged(Tool tool);

private:
    void step(QPoint a, QPoint b, bool final);
    ToolStepInput stepInput(QPoint a, QPoint b) const;
    void showPreview(QPoint a, QPoint b);
    void clearPreview();
    void listen(int column);
    void playNote(int row);
    bool soundsWhileDrawing() const { return m_fromMagnifier ? m_sound.inMagnifier : m_sound.whileDrawing; }
    void stopNote(int row, int channel);
    void rainbowStep();
    void fadeStep();
    void finishStroke();
    QPoint repeatEnd(QPoint at) const { return at + (m_start - m_end); }
    void limit(QPoint& at) const;

    canvas::ScoreCanvas& m_canvas;
    midi::ChannelSetup& m_channels;
    midi::MidiPortBank& m_ports;
    const colour::ColourRules* m_colourRules = nullptr;
    QImage m_overlay;
    QRect m_previewRect;
    std::mt19937 m_random{std::random_device{}()};
    QTimer m_silenceTimer;

    Tool m_tool = Tool::None;
    DrawingOptions m_options;
    SoundRules m_sound;
    RainbowMode m_rainbowMode = RainbowMode::Sequential;
    std::uint32_t m_colour = 0;
    int m_channel = 0;
    int m_velocity = 0;
    int m_velocityPosition = 0;

    StrokeState m_state = StrokeState::Idle;
    QPoint m_start;
    QPoint m_last{-1, -1};
    QPoint m_end;
    bool m_buttonsCrossed = false;
    bool m_fromMagnifier = false;
    int m_lastNoteRow = 0; // -1 after erasing: no note to end
    int m_lastNoteChannel = 0;
    int m_lastNoteVelocity = 0;
    int m_channelBeforeRainbow = 0;
    int m_rainbowCountdown = 0;
    int m_rainbowDirection = -1;
    int m_fadeCountdown = 0;
    struct Heard {
        int channel = 0;
        int velocity = 0;
    };
    std::array<Heard, 128> m_listened{};
};

} // namespace lumisona::draw
