/*
 * Paints the score canvas magnified by separate time and pitch factors, with an optional overlay,
 * beat and bar lines and a dashed playhead on top, and reports mouse events in canvas pixels.
 * syncSize keeps the widget exactly as large as the canvas times the zooms. toView and toCanvas
 * are the conversions shared by painting, playhead repaints, overlay placement and the mouse
 * signals.
 */
#include "canvas/view/CanvasView.h"

#include "canvas/ScoreCanvas.h"
#include "ui/Accessible.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace lumisona::canvas {

CanvasView::CanvasView(ScoreCanvas& canvas, QWidget* parent) : QWidget(parent), m_canvas(canvas)
{
    setObjectName(QStringLiteral("canvasView"));
    ui::accessible::describe(this, QStringLiteral("Dibujo de la partitura"),
                             QStringLiteral("Pinte las notas con la herramienta elegida (Ctrl + rueda: zoom)"));
    // The widget promises to paint every pixel itself, so Qt skips clearing its background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking sends moved even with no button held, for the key column's pointer row.
    setMouseTracking(true);
    syncSize();
}

void CanvasView::syncSize()
{
    setFixedSize(m_canvas.width() * m_timeZoom, m_canvas.height() * m_zoom);
    update();
}

QSize CanvasView::sizeHint() const { return {m_canvas.width() * m_timeZoom, m_canvas.height() * m_zoom}; }

void CanvasView::setZooms(int pitchZoom, int timeZoom)
{
    // Each zoom is clamped to 1..MaxZoom.
    m_zoom = std::clamp(pitchZoom, 1, MaxZoom);
    m_timeZoom = std::clamp(timeZoom, 1, MaxZoom);
    syncSize();
}

QRect CanvasView::toView(const QRect& canvasRect) const
{
    return {canvasRect.x() * m_timeZoom, canvasRect.y() * m_zoom, canvasRect.width() * m_timeZoom,
            canvasRect.height() * m_zoom};
}

QPoint CanvasView::toCanvas(QPointF viewPoint) const
{
    // Floor keeps points left of or above the view negative: x -1 at time zoom 4 gives column -1,
    // not 0.
    return {int(std::floor(viewPoint.x() / m_timeZoom)), int(std::floor(viewPoint.y() / m_zoom))};
}

void CanvasView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        emit zoomStepRequested(event->angleDelta().y() > 0 ? 1 : -1, event->modifiers() & Qt::ShiftModifier);
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

void CanvasView::paintEvent(QPaintEvent* event)
{
    // Only the canvas pixels under the repainted rectangle, each drawn as a block.
    const QRect dirty = event->rect();
    // Integer division finds the canvas pixels under the dirty area: view x 10 to 25 at time zoom
    // 4 gives columns 2 to 6, kept inside the image.
    const QRect source = QRect(QPoint(dirty.left() / m_timeZoom, dirty.top() / m_zoom),
                               QPoint(dirty.right() / m_timeZoom, dirty.bottom() / m_zoom)) &
                         m_canvas.image().rect();
    const QRect target = toView(source);
    QPainter p(this);
    // With smoothing off, each canvas pixel is scaled as a solid block.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, m_canvas.image(), source);
    // The overlay may be wider than the canvas (room to grow into), never narrower.
    if (m_overlay && m_overlay->height() == m_canvas.height() && m_overlay->width() >= m_canvas.width())
        p.drawImage(target, *m_overlay, source);
    if (m_gridShown) {
        // The lines cover only the note rows, scaled by the pitch zoom.
        const int rows = ScoreCanvas::NoteRows * m_zoom;
        const bool beats = m_grid.columnsPerBeat * m_timeZoom >= BeatLineMinimumGap;
        const long last = m_grid.beatAt(source.right()) + 1;
        for (long beat = m_grid.beatAt(source.left()); beat <= last; ++beat) {
            const bool bar = m_grid.startsBar(beat);
            if (!bar && !beats)
                continue;
            const int x = m_grid.columnOf(beat) * m_timeZoom;
            // Lines outside the dirty rectangle are skipped; they were not erased.
            if (x < dirty.left() || x > dirty.right())
                continue;
            // Bars: black and white dashes of 4; beats: a black and a white dot of 2, apart.
            const int dash = bar ? 4 : 2;
            const auto segment = [&](int y, const QColor& colour) {
                if (y < rows)
                    p.fillRect(QRect(x, y, 1, std::min(dash, rows - y)), colour);
            };
            // Every 8 pixels a black segment starts at y and a white one at y + 4: dashes of 4
            // make a continuous line for bars, while dots of 2 leave gaps for beats.
            for (int y = 0; y < rows; y += 8) {
                segment(y, Qt::black);
                segment(y + 4, Qt::white);
            }
        }
    }
    if (m_playhead >= 0) {
        const QRect line = toView(QRect(m_playhead, 0, 1, ScoreCanvas::NoteRows));
        if (line.intersects(dirty)) {
            constexpr int Dash = 4;
            // The dashes alternate from the line's top, white first, then black.
            for (int y = line.top(); y <= line.bottom(); y += Dash)
                p.fillRect(QRect(line.left(), y, line.width(), std::min(Dash, line.bottom() + 1 - y)),
                           (y - line.top()) / Dash % 2 ? Qt::black : Qt::white);
        }
    }
}

void CanvasView::setBeatGrid(const core::BeatGrid& grid, bool shown)
{
    // Only the shown state and the grid's two fields are compared; an unchanged grid skips the
    // repaint.
    if (shown == m_gridShown && grid.columnsPerBeat == m_grid.columnsPerBeat && grid.beatsPerBar == m_grid.beatsPerBar)
        return;
    m_grid = grid;
    m_gridShown = shown;
    update();
}

void CanvasView::setPlayhead(int column)
{
    if (column == m_playhead)
        return;
    const auto lineAt = [this](int at) { return toView(QRect(at, 0, 1, ScoreCanvas::NoteRows)); };
    // Only the old line's strip and the new one's are repainted.
    if (m_playhead >= 0)
        update(lineAt(m_playhead));
    m_playhead = column;
    if (m_playhead >= 0)
        update(lineAt(m_playhead));
}

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    emit pressed(toCanvas(event->position()), event->button(), event->buttons());
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) { emit moved(toCanvas(event->position()), event->buttons()); }

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    emit released(toCanvas(event->position()), event->button(), event->buttons());
}

void CanvasView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit left();
}

} // namespace lumisona::canvas
