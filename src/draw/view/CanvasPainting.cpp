#include "draw/view/CanvasPainting.h"

#include "canvas/CanvasSize.h"
#include "canvas/ScoreCanvas.h"
#include "canvas/view/CanvasScrollBox.h"
#include "canvas/view/CanvasView.h"
#include "colour/ColourModel.h"
#include "draw/PaintSession.h"
#include "score/Score.h"
#include "score/view/SizeControls.h"

#include <algorithm>

namespace lumisona::draw {

CanvasPainting::CanvasPainting(score::Score& score, PaintSession& paint, canvas::CanvasScrollBox& box, QObject* parent)
    : QObject(parent), m_score(score), m_paint(paint), m_box(box)
{
    canvas::CanvasView* view = &box.view();
    view->setOverlay(&m_paint.overlay());
    connect(&m_paint, &PaintSession::toolChanged, this, &CanvasPainting::showToolCursor);
    connect(view, &canvas::CanvasView::pressed, this, &CanvasPainting::pointerPressed);
    connect(view, &canvas::CanvasView::moved, this, &CanvasPainting::pointerMoved);
    connect(view, &canvas::CanvasView::released, this, &CanvasPainting::pointerReleased);
    connect(view, &canvas::CanvasView::released, this, &CanvasPainting::strokeReleased);
    connect(view, &canvas::CanvasView::left, this, [this] {
        m_box.hideReadout();
        m_box.hideBrushOutline();
        m_paint.leave();
    });
    connect(&m_paint, &PaintSession::canvasChanged, view, &canvas::CanvasView::updateCanvas);
    connect(&m_paint, &PaintSession::overlayChanged, view, &canvas::CanvasView::updateCanvas);
    connect(&m_paint, &PaintSession::painted, &m_score, [this] { m_score.edited(); });
    connect(&m_paint, &PaintSession::strokeFinished, &m_score, &score::Score::takeSnapshot);
}

namespace {

bool snapsToBeats(Tool tool)
{
    return tool == Tool::Line || tool == Tool::Rectangle || tool == Tool::Ellipse || tool == Tool::Selection;
}

} // namespace

QPoint CanvasPainting::snappedStart(QPoint at)
{
    m_snappedStart = -1;
    if (m_box.snapParts() == 0 || !snapsToBeats(m_paint.tool()))
        return at;
    m_snappedStart = m_box.snapColumn(at.x());
    m_snappedRow = at.y();
    return {m_snappedStart, at.y()};
}

QPoint CanvasPainting::snappedEnd(QPoint at)
{
    if (m_snappedStart < 0)
        return at;
    // A rectangle, an ellipse and a selection end where a boundary is (their last column is
    // the one before it); a line one column sooner, so that a line drawn next on its row is
    // another note, a silent column apart (lines are drawn without their end point).
    const bool line = m_paint.tool() == Tool::Line;
    const int last = line ? 1 : 0;
    const int boundary = m_box.snapColumn(at.x());
    if (boundary < m_snappedStart) {
        if (!line)
            return {boundary, at.y()};
        // Drawn backwards, a line is the one drawn forwards between the same boundaries.
        m_paint.moveShapeStart({boundary, at.y()});
        return {m_snappedStart - last, m_snappedRow};
    }
    if (line)
        m_paint.moveShapeStart({m_snappedStart, m_snappedRow});
    if (boundary > m_snappedStart)
        return {boundary - last, at.y()};
    // Not past a boundary yet: one part long, the way the mouse goes (a line at least a column).
    const core::BeatGrid& grid = m_box.beatGrid();
    const long part = grid.beatAt(m_snappedStart, m_box.snapParts());
    const int length = grid.columnOf(part + 1, m_box.snapParts()) - grid.columnOf(part, m_box.snapParts());
    return {at.x() >= m_snappedStart ? m_snappedStart + std::max(length, 1 + last) - last : m_snappedStart, at.y()};
}

void CanvasPainting::pointerPressed(QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    // A second button during a shape keeps the snapped start.
    m_paint.press(held == button ? snappedStart(at) : snappedEnd(at), button, held);
}

void CanvasPainting::pointerMoved(QPoint at, Qt::MouseButtons held)
{
    showBrushOutline(at);
    const QPoint to = held == Qt::NoButton ? at : snappedEnd(at);
    growWhileDrawing(to, held);
    m_paint.move(to, held);
    showNoteReadout(at);
}

void CanvasPainting::pointerReleased(QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    m_paint.release(snappedEnd(at), button, held);
    if (held == Qt::NoButton)
        m_snappedStart = -1;
}

// The tool in use shows in the pointer over the canvas.
void CanvasPainting::showToolCursor(Tool tool)
{
    canvas::CanvasView& view = m_box.view();
    view.setToolTip(toolHint(tool));
    switch (tool) {
    case Tool::None:
        view.unsetCursor();
        break;
    case Tool::Fill:
        view.setCursor(Qt::PointingHandCursor);
        break;
    case Tool::Listen:
        view.setCursor(Qt::WhatsThisCursor);
        break;
    case Tool::PickColour:
        view.setCursor(Qt::UpArrowCursor);
        break;
    case Tool::Eraser:
        view.setCursor(Qt::OpenHandCursor);
        break;
    default: // the magnifier, the selection and the pens and shapes
        view.setCursor(Qt::CrossCursor);
        break;
    }
}

// The brush outline: where the point and eraser tools will paint, centred on the pointer.
void CanvasPainting::showBrushOutline(QPoint at)
{
    const Tool tool = m_paint.tool();
    if (tool != Tool::Point && tool != Tool::Eraser) {
        m_box.hideBrushOutline();
        return;
    }
    const int w = m_paint.options().lineWidth;
    m_box.showBrushOutline(QRect(at.x() - w / 2, at.y() - w / 2, w, w), !m_paint.options().squarePoints && w > 2);
}

// Drawing past the visible right edge scrolls the canvas along, and past its end grows it.
void CanvasPainting::growWhileDrawing(QPoint at, Qt::MouseButtons held)
{
    const Tool tool = m_paint.tool();
    const bool scrollingTool =
        (tool >= Tool::Rectangle && tool <= Tool::Spray) || tool == Tool::Selection || tool == Tool::Listen;
    if (held == Qt::NoButton || !m_view.scrollWhenDrawing || !scrollingTool)
        return;
    const int reach = at.x() + m_paint.options().lineWidth / 2 + 1;
    const int width = m_score.canvas().width();
    if (reach > canvas::canvassize::SoftLimit && reach > width) {
        // Past the size limit the question waits for the end of the stroke (a box opened in
        // the middle of a drag took the button's release, and the stroke was lost): the
        // stroke stops at the limit and the question comes when it is finished.
        m_wantedPastLimit = std::max(m_wantedPastLimit, reach - std::max(width, canvas::canvassize::SoftLimit));
        if (width < canvas::canvassize::SoftLimit)
            score::growCanvas(m_score, canvas::canvassize::SoftLimit - width);
        m_box.keepInSight(at.x(), m_score.canvas().width());
        return;
    }
    if (reach > width && !score::growCanvas(m_score, reach - width))
        return;
    m_box.keepInSight(at.x(), reach);
}

// The stroke is finished (drawn, snapshotted, its notes ended): a wish to go past the size
// limit is asked about now.
void CanvasPainting::strokeReleased(QPoint, Qt::MouseButton, Qt::MouseButtons held)
{
    if (held != Qt::NoButton || m_wantedPastLimit == 0)
        return;
    const int columns = m_wantedPastLimit;
    m_wantedPastLimit = 0;
    score::growCanvas(m_score, columns);
}

void CanvasPainting::showNoteReadout(QPoint at)
{
    if (!m_view.showNote || at.y() < 0 || at.y() >= canvas::ScoreCanvas::NoteRows) {
        m_box.hideReadout();
        return;
    }
    QString text = colour::NoteName(std::uint8_t(canvas::ScoreCanvas::noteOfRow(at.y())), std::uint8_t(m_channel),
                                    m_view.channel10Drum, m_view.channel16Drum);
    if (m_view.showColumnPosition) {
        text += QLatin1Char(' ') + QString::number(at.x());
        if (m_box.beatGridShown()) // bar:beat:column
            text += QStringLiteral(" · ") + m_box.beatGrid().placeText(at.x());
    }
    m_box.showReadout(at, text);
}

} // namespace lumisona::draw
