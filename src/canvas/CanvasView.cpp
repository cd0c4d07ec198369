/*
 * Shows the score canvas's image at one screen pixel per canvas pixel, with an optional overlay on
 * top, and turns mouse presses, moves, releases and leaving into signals carrying the pixel under
 * the pointer. The widget's size is fixed to the canvas's, so syncSize must run again after the
 * canvas changes size.
 */
#include "canvas/CanvasView.h"

#include "canvas/ScoreCanvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

CanvasView::CanvasView(ScoreCanvas& canvas, QWidget* parent) : QWidget(parent), m_canvas(canvas)
{
    setObjectName(QStringLiteral("canvasView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves arrive even with no button held, so moved also fires while the pointer only hovers.
    setMouseTracking(true);
    syncSize();
}

void CanvasView::syncSize()
{
    setFixedSize(m_canvas.width(), m_canvas.height());
    update();
}

QSize CanvasView::sizeHint() const { return {m_canvas.width(), m_canvas.height()}; }

void CanvasView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.drawImage(event->rect(), m_canvas.image(), event->rect());
    // The overlay is drawn only when it matches the image size exactly.
    if (m_overlay && m_overlay->size() == m_canvas.image().size())
        p.drawImage(event->rect(), *m_overlay, event->rect());
}

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    emit pressed(event->position().toPoint(), event->button(), event->buttons());
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) { emit moved(event->position().toPoint(), event->buttons()); }

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    emit released(event->position().toPoint(), event->button(), event->buttons());
}

void CanvasView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit left();
}
