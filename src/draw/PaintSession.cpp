/*
 * Turns the canvas's mouse events into drawing steps, previews and MIDI notes for the chosen tool.
 * press, move and release drive a small stroke state: Idle, Sizing while a shape's size is dragged
 * with the right button, and Repeating while right clicks stamp copies of that size. step sends
 * one drawing step either to the transparent overlay as a preview, or into the canvas picture.
 * Notes go out through the channel setup as the pointer moves. rainbowStep and fadeStep ask for a
 * new channel or velocity through signals.
 */
#include "draw/PaintSession.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "core/ColourValue.h"
#include "core/MidiVocabulary.h"
#include "draw/ToolStep.h"
#include "midi/ChannelSetup.h"
#include "midi/MidiPortBank.h"

#include <QPainter>

#include <algorithm>

namespace lumisona::draw {

namespace {

// While a shape is repeating, all notes stop once this single-shot timer runs out after the last
// move.
constexpr int SilenceAfterMs = 500;
constexpr QRgb SelectionFrameColour = 0xffff0000;
constexpr QRgb MagnifierFrameColour = 0xffc0c0c0;

// This relies on the enum's order: Rectangle through Spray are the numbers 1 to 6.
bool sounds(Tool tool) { return tool >= Tool::Rectangle && tool <= Tool::Spray; }

// The frame between two corners of a drag: its right and bottom edges are the far corner's,
// not part of it.
QRect spanned(QPoint a, QPoint b)
{
    // Example: corners (10,5) and (4,8) give the rectangle at (4,5) sized 6 x 3, covering columns
    // 4..9 and rows 5..7.
    return {QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
            QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()))};
}

} // namespace

PaintSession::PaintSession(canvas::ScoreCanvas& canvas, midi::ChannelSetup& channels, midi::MidiPortBank& ports,
                           QObject* parent)
    : QObject(parent), m_canvas(canvas), m_channels(channels), m_ports(ports)
{
    canvasResized();
    m_silenceTimer.setSingleShot(true);
    m_silenceTimer.setInterval(SilenceAfterMs);
    connect(&m_silenceTimer, &QTimer::timeout, this, [this] { m_ports.allNotesOff(); });
}

// The overlay is as wide as the canvas's memory: a canvas growing a little at a time
// (drawing past its end) does not make it again at every step.
void PaintSession::canvasResized()
{
    const int width = m_canvas.width();
    // Example: a canvas 1000 wide keeps an overlay 1500 wide of the same height, but rebuilds one
    // that is 2500 wide.
    if (m_overlay.height() == m_canvas.height() && m_overlay.width() >= width && m_overlay.width() <= 2 * width)
        return;
    m_overlay = QImage(std::max(width, m_canvas.capacity()), m_canvas.height(), QImage::Format_ARGB32_Premultiplied);
    m_overlay.fill(Qt::transparent);
    m_previewRect = {};
}

void PaintSession::setTool(Tool tool)
{
    // The preview is cleared and the state reset first, so a shape being sized or repeated with
    // the old tool does not carry over.
    clearPreview();
    m_tool = tool;
    m_state = StrokeState::Idle;
    emit toolChanged(tool);
}

void PaintSession::setColour(std::uint32_t colour, int channel, int velocity, int velocityPosition)
{
    m_colour = colour;
    m_channel = channel;
    m_velocity = velocity;
    m_velocityPosition = velocityPosition;
}

ToolStepInput PaintSession::stepInput(QPoint a, QPoint b) const
{
    return {
        m_tool, m_options, core::colourvalue::toRgb(m_colour), core::colourvalue::toRgb(m_canvas.backgroundColour()),
        a,      b};
}

void PaintSession::limit(QPoint& at) const
{
    if (!staysInNoteRows(m_tool))
        return;
    int x = at.x(), y = at.y();
    canvas::canvasgeometry::keepInNoteRows(x, y, m_canvas.height());
    at = {x, y};
}

// ---- Drawing ----------------------------------------------------------------------------

void PaintSession::clearPreview()
{
    if (m_previewRect.isEmpty())
        return;
    QPainter p(&m_overlay);
    // Source mode writes the transparent pixels as they are; the default blending would leave the
    // preview in place.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(m_previewRect, Qt::transparent);
    p.end();
    const QRect cleared = m_previewRect;
    m_previewRect = {};
    emit overlayChanged(cleared);
}

void PaintSession::showPreview(QPoint a, QPoint b)
{
    clearPreview();
    QRect drawn;
    if (m_tool == Tool::Selection || m_tool == Tool::Magnifier) {
        const QRect frame = QRect(a, b).normalized();
        // Frames only one pixel wide or tall are not drawn. The rectangle is shrunk by one because
        // a one-pixel pen draws one pixel past the right and bottom edges.
        if (frame.width() > 1 && frame.height() > 1) {
            QPainter p(&m_overlay);
            p.setPen(QPen(QColor::fromRgb(m_tool == Tool::Selection ? SelectionFrameColour : MagnifierFrameColour), 1,
                          m_tool == Tool::Selection ? Qt::DashLine : Qt::DotLine));
            p.drawRect(frame.adjusted(0, 0, -1, -1));
            drawn = frame;
        }
    } else {
        drawn = drawToolStep(m_overlay, stepInput(a, b), m_random);
    }
    // The drawn area is widened by the line width, so the edges of thick strokes are cleared later
    // too. With width 3, a drawn (10,10) 20 x 20 becomes (7,7) 26 x 26, then it is clipped to the
    // overlay.
    m_previewRect =
        drawn.adjusted(-m_options.lineWidth, -m_options.lineWidth, m_options.lineWidth, m_options.lineWidth) &
        m_overlay.rect();
    if (!m_previewRect.isEmpty())
        emit overlayChanged(m_previewRect);
}

// One drawing step between A and B. Shapes are previews until final; points, spray, fill
// and the eraser draw into the picture at every step.
void PaintSession::step(QPoint a, QPoint b, bool final)
{
    switch (m_tool) {
    case Tool::None:
        return;
    case Tool::Listen:
        listen(b.x());
        break;
    case Tool::PickColour:
        // Off the picture there is no colour to pick.
        if (const std::uint32_t colour = m_canvas.GetPixel(b.x(), b.y()); colour != canvas::ScoreCanvas::InvalidColour)
            emit colourPicked(colour);
        break;
    case Tool::Magnifier:
    case Tool::Selection:
        // The frame is only a preview; release reports the chosen rectangle.
        if (final)
            clearPreview();
        else
            showPreview(a, b);
        break;
    default:
        if (isShapeTool(m_tool) && !final) {
            showPreview(a, b);
            break;
        }
        if (isShapeTool(m_tool))
            clearPreview();
        // Tools that are not shapes draw at every step, so each move adds to the picture.
        const QRect changed = drawToolStep(m_canvas.image(), stepInput(a, b), m_random) & m_canvas.image().rect();
        if (!changed.isEmpty())
            emit canvasChanged(changed);
        break;
    }
    // This is emitted for every tool but None, whether or not anything was drawn.
    emit painted();
}

// ---- Pointer ----------------------------------------------------------------------------

void PaintSession::press(QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    limit(at);
    const Qt::MouseButtons others = held & ~Qt::MouseButtons(button);
    const bool middle = button == Qt::MiddleButton || (held & Qt::MiddleButton);
    // The middle button, or any second button, moves the play position to the pressed column.
    if (middle || others != Qt::NoButton)
        emit playPositionChosen(at.x());
    if (middle || m_tool == Tool::None)
        return;
    // Left pressed while the right is down: the right button's stroke ends and the left acts as
    // one click here. The buttons are then marked crossed, so moves and releases are ignored until
    // every button is up.
    if (button == Qt::LeftButton && (others & Qt::RightButton)) {
        release(at, Qt::RightButton, Qt::LeftButton);
        press(at, Qt::LeftButton, Qt::LeftButton);
        release(at, Qt::LeftButton, Qt::NoButton);
        m_buttonsCrossed = true;
        return;
    }
    if (button == Qt::RightButton && (others & Qt::LeftButton)) {
        // Right pressed during a left drag makes one last preview step to here, once per crossing,
        // and a shape being sized is dropped.
        if (!m_buttonsCrossed) {
            step(m_start, at, false);
            // A shape that was being dragged is cancelled: only its preview was drawn.
            clearPreview();
            if (m_state == StrokeState::Sizing)
                m_state = StrokeState::Idle;
        }
        m_buttonsCrossed = true;
        return;
    }
    // While repeating, the start point of the sized shape stays as it is.
    if (m_state != StrokeState::Repeating)
        m_start = at;
    if (button == Qt::LeftButton) {
        if (m_state != StrokeState::Repeating) {
            if (soundsWhileDrawing())
                playNote(at.y());
            step(at, at, false);
            m_last = at;
        }
        return;
    }
    // Sine, Point and Spray have no right-button action.
    if (button != Qt::RightButton || m_tool == Tool::Sine || m_tool == Tool::Point || m_tool == Tool::Spray)
        return;
    m_last = at;
    if (m_tool == Tool::Fill || m_tool == Tool::Magnifier || m_tool == Tool::Selection || m_tool == Tool::Eraser)
        return;
    if (m_state == StrokeState::Idle) {
        // The first right press starts sizing a shape from here. Later presses stamp a copy and
        // show where the next one would go.
        m_state = StrokeState::Sizing;
        step(at, at, false);
    } else {
        step(at, repeatEnd(at), true); // stamps a copy where the pointer is
        showPreview(at, repeatEnd(at));
    }
}

void PaintSession::move(QPoint at, Qt::MouseButtons held)
{
    if (m_buttonsCrossed)
        return;
    // A move with no button down while sizing drops the shape and its preview.
    if (held == Qt::NoButton && m_state == StrokeState::Sizing) {
        clearPreview();
        m_state = StrokeState::Idle;
        return;
    }
    const bool left = held & Qt::LeftButton, right = held & Qt::RightButton;
    if ((left && right) || m_tool == Tool::None)
        return;
    limit(at);
    const bool repeating = m_state == StrokeState::Repeating;
    // Rainbow and fade advance on each move of a left drag with Fill, Point or Spray. While
    // repeating, they advance on each move with one button down.
    if ((left || (right && repeating)) &&
        (m_tool == Tool::Fill || m_tool == Tool::Point || m_tool == Tool::Spray || repeating)) {
        if (m_options.rainbow)
            rainbowStep();
        if (m_options.autofade)
            fadeStep();
    }
    const bool rightOnlyTool =
        m_tool == Tool::Fill || m_tool == Tool::Magnifier || m_tool == Tool::Selection || m_tool == Tool::Eraser;
    if (right && rightOnlyTool)
        return;

    if ((left || m_state == StrokeState::Sizing) && !repeating) {
        // The note from the last point is stopped on the channel it had before the latest rainbow
        // change.
        if (m_options.rainbow)
            stopNote(m_last.y(), m_channelBeforeRainbow);
        if (soundsWhileDrawing() && m_tool != Tool::Listen)
            playNote(at.y());
        // Joined points are drawn as a final line from the last point. step reads m_tool, so the
        // tool is Line just for that call.
        if (m_tool == Tool::Point && m_options.joinPoints) {
            m_tool = Tool::Line;
            step(m_last, at, true);
            m_tool = Tool::Point;
        } else {
            if (!isShapeTool(m_tool) && m_tool != Tool::Selection && m_tool != Tool::Magnifier)
                step(m_start, m_last, false); // points, spray and fill repeat their last step
            // Shapes, the selection and the magnifier redraw their preview from the start to here,
            // which replaces the previous preview.
            step(m_start, at, false);
        }
    } else if (repeating && m_tool != Tool::Sine && m_tool != Tool::Point && m_tool != Tool::Spray) {
        if (m_options.rainbow)
            stopNote(m_last.y(), m_channelBeforeRainbow);
        // Each move restarts the silence timer, so notes end half a second after the pointer
        // stops.
        m_silenceTimer.start();
        if (soundsWhileDrawing())
            playNote(at.y());
        // With the right button held, every move stamps a copy; the preview then follows the
        // pointer.
        if (right)
            step(at, repeatEnd(at), true);
        showPreview(at, repeatEnd(at));
    }
    m_last = at;
}

void PaintSession::release(QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    // The release column is kept within the canvas's last column.
    at.setX(std::min(at.x(), m_canvas.width() - 1));
    limit(at);
    m_ports.allNotesOff();
    // Every note is silenced and the listened rows are forgotten, so the next Listen stroke starts
    // afresh.
    m_listened.fill({});
    // Crossed buttons end with the last release, whichever button it is (a right button
    // released last left them crossed, and the next stroke was lost).
    if (m_buttonsCrossed) {
        if (held == Qt::NoButton)
            m_buttonsCrossed = false;
        return;
    }
    if ((button == Qt::RightButton && m_state == StrokeState::Idle) || m_tool == Tool::None)
        return;
    if (button == Qt::LeftButton) {
        // Listen returns before finishStroke, so rainbow and fade do not advance.
        if (m_tool == Tool::Listen)
            return;
        if (m_tool == Tool::Magnifier) {
            clearPreview();
            m_state = StrokeState::Idle;
            if (at != m_start)
                emit magnifierAimed(spanned(m_start, at));
            finishStroke();
            return;
        }
        if (m_tool == Tool::Selection) {
            clearPreview();
            m_state = StrokeState::Idle;
            const int x = std::min(at.x(), m_canvas.width());
            // A drag of no width selects nothing. Dragging from (5,10) to (9,10) selects (5,10) 4
            // x 1.
            if (x != m_start.x()) {
                QRect area = spanned(m_start, {x, at.y()});
                if (area.height() == 0) // a drag along one row selects that row
                    area.setHeight(1);
                emit areaSelected(area);
            }
            finishStroke();
            return;
        }
        if (m_state != StrokeState::Repeating && m_start != at)
            step(m_start, m_last, true); // the final shape, to where the pointer last moved
        clearPreview();
        m_state = StrokeState::Idle;
    } else if (button == Qt::RightButton && !(held & Qt::LeftButton) &&
               (m_tool == Tool::Rectangle || m_tool == Tool::Ellipse || m_tool == Tool::Line ||
                m_tool == Tool::Listen || m_tool == Tool::PickColour)) {
        // Releasing the right button after sizing fixes the shape's size at this point and starts
        // repeating. A later right release stamps a copy at the last point.
        if (m_state == StrokeState::Sizing) {
            m_state = StrokeState::Repeating;
            m_end = at;
            showPreview(m_last, repeatEnd(m_last));
        } else {
            step(m_last, repeatEnd(m_last), true);
            showPreview(m_last, repeatEnd(m_last));
        }
    }
    finishStroke();
}

void PaintSession::leave()
{
    if (m_state != StrokeState::Idle)
        clearPreview();
    m_state = StrokeState::Idle;
}

void PaintSession::finishStroke()
{
    emit strokeFinished();
    // Rainbow and fade also advance once at the end of each stroke that reaches here.
    if (m_options.rainbow)
        rainbowStep();
    if (m_options.autofade)
        fadeStep();
}

// ---- Sound ------------------------------------------------------------------------------

// A horizontal stroke holds one note: a note sounds only when the row or the velocity
// changed since the last one.
void PaintSession::playNote(int row)
{
    if (m_tool == Tool::Listen)
        return;
    const bool toolSounds = sounds(m_tool) || (m_tool == Tool::Magnifier && m_sound.withMagnifier) ||
                            (m_tool == Tool::Selection && m_sound.whileSelecting);
    // With rainbow on, every tool sounds, and a note is sent even when the row and velocity are
    // unchanged.
    if (!m_options.rainbow && (!toolSounds || (row == m_lastNoteRow && m_velocity == m_lastNoteVelocity)))
        return;
    // Notes outside the keyboard are never sent, rainbow or not: they would not be MIDI.
    if (row < 0 || row >= midi::Notes || m_channel < 0 || m_channel >= midi::Channels)
        return;
    // Painting with the background colour (or black) erases: the note painted last ends and
    // nothing sounds.
    if (m_colour == m_canvas.backgroundColour() || m_colour == 0) {
        if (m_lastNoteRow >= 0 && m_lastNoteRow < midi::Notes)
            m_channels.sendOnChannelDevice(m_lastNoteChannel, midi::status(midi::NoteOff, m_lastNoteChannel),
                                           std::uint8_t(127 - m_lastNoteRow), 0);
        m_lastNoteRow = -1;
        return;
    }
    const auto velocity = std::uint8_t(std::clamp(m_velocity, 0, 127));
    // The previous note ends before the new one starts, with the new velocity as its release
    // velocity.
    if (m_lastNoteRow >= 0)
        m_channels.sendOnChannelDevice(m_lastNoteChannel, midi::status(midi::NoteOff, m_lastNoteChannel),
                                       std::uint8_t(127 - m_lastNoteRow), velocity);
    m_channels.sendOnChannelDevice(m_channel, midi::status(midi::NoteOn, m_channel), std::uint8_t(127 - row), velocity);
    m_lastNoteRow = row;
    m_lastNoteChannel = m_channel;
    m_lastNoteVelocity = m_velocity;
}

void PaintSession::stopNote(int row, int channel)
{
    if (row < 0 || row >= midi::Notes)
        return;
    m_channels.sendOnChannelDevice(channel, midi::status(midi::NoteOff, channel), std::uint8_t(127 - row),
                                   std::uint8_t(std::clamp(m_velocity, 0, 127)));
}

// "Escuchar": the column sounds, each row only when its channel differs from the one
// last heard on that row.
void PaintSession::listen(int column)
{
    const std::uint32_t background = m_canvas.backgroundColour();
    for (int row = 0; row < canvas::ScoreCanvas::NoteRows; ++row) {
        Heard& heard = m_listened[std::size_t(row)];
        std::uint32_t pixel = m_canvas.GetPixel(column, row);
        if (pixel == canvas::ScoreCanvas::InvalidColour)
            continue;
        if (pixel == background)
            pixel = 0; // silence, as black is
        // A silent point on a row that is already silent sends nothing.
        if (pixel == 0 && heard.velocity == 0)
            continue;
        const colour::NoteColour note = colour::DecodeNote(pixel, colour::rulesOr(m_colourRules));
        // Only a change of channel sends anything: the new note starts, then the note last heard
        // on the row ends. A new velocity on the same channel only updates the memory.
        if (note.channel != heard.channel) {
            const auto key = std::uint8_t(127 - row);
            m_channels.sendOnChannelDevice(note.channel, midi::status(midi::NoteOn, note.channel), key, note.velocity);
            m_channels.sendOnChannelDevice(heard.channel, midi::status(midi::NoteOff, heard.channel), key, 0);
        }
        heard = {note.channel, note.velocity};
    }
}

// ---- Rainbow and fade -------------------------------------------------------------------

void PaintSession::rainbowStep()
{
    m_channelBeforeRainbow = m_channel;
    // The channel changes only once every rainbowInterval calls; with an interval of 3, on every
    // third call.
    if (--m_rainbowCountdown > 0)
        return;
    m_rainbowCountdown = std::max(1, m_options.rainbowInterval);
    int channel = m_channel;
    switch (m_rainbowMode) {
    case RainbowMode::Random:
        // The range is 0..14, so channel 15 is never chosen at random.
        channel = std::uniform_int_distribution<int>(0, 14)(m_random);
        break;
    case RainbowMode::Sequential:
        channel = channel >= 15 ? 0 : channel + 1;
        break;
    case RainbowMode::PingPong:
        // The direction flips at either end before moving: channel 15 going up turns around and
        // becomes 14.
        if (channel <= 0 || channel >= 15)
            m_rainbowDirection = -m_rainbowDirection;
        channel += m_rainbowDirection;
        break;
    }
    emit channelChosen(channel);
}

void PaintSession::fadeStep()
{
    if (--m_fadeCountdown > 0)
        return;
    // This is a reference, so a reversed sign stays in the options for later calls.
    int& step = m_options.fadeStep;
    if (step == 0)
        step = 1;
    const int v = m_velocityPosition;
    // The direction reverses near the top (220) or the bottom.
    if (v + 1 >= 240 - 20 || v - 1 <= 0)
        step = -step;
    // Larger steps wait longer: with a step of 4, the velocity moves on every fourth call.
    m_fadeCountdown = std::abs(step);
    const int once = std::clamp(v + 2 * step, 0, 240);
    // The velocity moves by three steps in all, clamped at each stage. Example: v = 100 with step
    // 2 gives 104, then 106. Example: v = 219 reverses the step to -2, giving 215 and then 213.
    emit velocityChosen(std::clamp(once + step, 0, 240));
}

} // namespace lumisona::draw
