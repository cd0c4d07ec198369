/*
 * Shows a pasted picture as a child widget of the canvas view, scaled by the canvas zoom, and
 * turns mouse presses and moves into stamp requests, moves and resizes. m_area is the one record
 * of where the stamp is, in canvas pixels. place() derives the widget geometry from it and the two
 * zooms, so every change of area or zoom goes through place(). A press records a grab point and a
 * start area that later moves measure from, and the release clears the drag and resize modes.
 */
#include "draw/view/StampView.h"

#include "ui/Accessible.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lumisona::draw {

namespace {

constexpr int EdgeReach = 5; // how near an edge a press resizes

} // namespace

StampView::StampView(QWidget* canvasView) : QWidget(canvasView)
{
    setObjectName(QStringLiteral("stamp"));
    setToolTip(QStringLiteral("Aprete el boton derecho, para estampar."));
    ui::accessible::describe(this, QStringLiteral("Área pegada"));
    setMouseTracking(true);
    hide();
}

void StampView::place()
{
    // Columns scale by the time zoom, rows by the zoom: an area at (10, 4) sized 20×8, with time
    // zoom 3 and zoom 2, becomes the widget rectangle (30, 8, 60, 16).
    setGeometry(m_area.x() * m_timeZoom, m_area.y() * m_zoom, m_area.width() * m_timeZoom, m_area.height() * m_zoom);
    update();
}

void StampView::moveTo(QPoint canvasTopLeft)
{
    m_area.moveTopLeft(canvasTopLeft);
    place();
}

void StampView::setZoom(int zoom, int timeZoom)
{
    m_zoom = std::max(1, zoom);
    m_timeZoom = std::max(1, timeZoom);
    place();
}

void StampView::showPicture(const QImage& picture, QPoint topLeft)
{
    // Converting to RGB32 makes every pixel opaque.
    m_picture = picture.convertToFormat(QImage::Format_RGB32);
    m_area = QRect(topLeft, m_picture.size());
    place();
    refreshShown();
    setEnabled(true);
    show();
    raise();
}

void StampView::setTransparency(bool transparent, QRgb transparentColour)
{
    m_transparent = transparent;
    m_transparentColour = transparentColour;
    refreshShown();
}

void StampView::hideStamp()
{
    hide();
    setEnabled(false);
    m_dragging = m_resizingWidth = m_resizingHeight = false;
}

void StampView::refreshShown()
{
    // Rebuilt from the untouched picture each time, so turning transparency off brings the keyed
    // pixels back.
    m_shown = m_picture.convertToFormat(QImage::Format_ARGB32);
    if (m_transparent) {
        // The alpha byte is forced to opaque to match the opaque converted pixels; a matching
        // pixel is cleared to fully transparent.
        const QRgb key = m_transparentColour | 0xff000000u;
        for (int y = 0; y < m_shown.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_shown.scanLine(y));
            for (int x = 0; x < m_shown.width(); ++x)
                if (line[x] == key)
                    line[x] = 0;
        }
    }
    update();
}

void StampView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The image is stretched over the whole widget, so after a resize the picture fills the new
    // area instead of keeping its own size.
    p.drawImage(rect(), m_shown);
    p.setPen(QPen(Qt::red, 1, Qt::DashLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void StampView::showCursorFor(QPoint at)
{
    const bool right = at.x() >= width() - EdgeReach, bottom = at.y() >= height() - EdgeReach;
    setCursor(right && bottom ? Qt::SizeFDiagCursor
              : right         ? Qt::SizeHorCursor
              : bottom        ? Qt::SizeVerCursor
                              : Qt::ArrowCursor);
}

void StampView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    m_grab = at;
    m_startArea = m_area;
    // Tested with buttons(), so any press while the right button is held stamps at the current
    // area and starts a drag.
    if (event->buttons() & Qt::RightButton) {
        m_dragging = true;
        emit stampRequested(m_area);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_resizingWidth = at.x() >= width() - EdgeReach;
        m_resizingHeight = at.y() >= height() - EdgeReach;
        m_dragging = !m_resizingWidth && !m_resizingHeight;
    }
}

void StampView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->buttons() == Qt::NoButton) {
        showCursorFor(at);
        return;
    }
    // Integer division truncates toward zero: 7 widget pixels right of the grab at time zoom 3 is
    // 2 columns.
    const QPoint delta((at.x() - m_grab.x()) / m_timeZoom, (at.y() - m_grab.y()) / m_zoom); // in canvas pixels
    if ((m_resizingWidth || m_resizingHeight) && (event->buttons() & Qt::LeftButton)) {
        // Measured from the start area, so the size follows the pointer's total travel instead of
        // adding up move by move.
        QRect a = m_startArea;
        if (m_resizingWidth && m_resizingHeight) {
            // A corner drag grows width and height alike by the vertical movement.
            a.setWidth(std::max(1, a.width() + delta.y()));
            a.setHeight(std::max(1, a.height() + delta.y()));
        } else if (m_resizingWidth) {
            a.setWidth(std::max(1, a.width() + delta.x()));
        } else {
            a.setHeight(std::max(1, a.height() + delta.y()));
        }
        m_area = a;
        place();
        return;
    }
    // Where the stamp would be with the grab point under the pointer, in the canvas view's
    // pixels (which move with it when it scrolls along).
    const QPoint pointer = mapToParent(at) - m_grab;
    // floor keeps negative positions right: -1 pixel at time zoom 3 is column -1, where truncation
    // would give 0.
    const QPoint free(int(std::floor(double(pointer.x()) / m_timeZoom)), int(std::floor(double(pointer.y()) / m_zoom)));
    // Snapping is asked only while dragging; when the snap function returns nothing, the plain
    // drag below runs instead.
    if (const std::optional<int> snapped = m_dragging && m_snap ? m_snap(free.x()) : std::nullopt) {
        // The left edge on the boundary nearest to where the drag would put it.
        const QPoint to(std::max(*snapped, 1 - m_area.width()), std::max(free.y(), 1 - m_area.height()));
        if (to != m_area.topLeft()) {
            moveTo(to);
            if (event->buttons() & Qt::RightButton)
                emit stampRequested(m_area);
            emit dragged(m_area);
        }
        return;
    }
    // The widget moves by whole canvas pixels, so the rest of the travel stays between pointer and
    // grab point: 7 pixels at time zoom 3 moves 2 columns and leaves 1 for the next move.
    if (m_dragging && !delta.isNull()) {
        // The grab point stays under the pointer; some of the stamp always stays on the
        // canvas's side of its left and top edges.
        QPoint to = m_area.topLeft() + delta;
        // A 20-wide stamp can go no further left than column -19, leaving one column at 0.
        to.setX(std::max(to.x(), 1 - m_area.width()));
        to.setY(std::max(to.y(), 1 - m_area.height()));
        moveTo(to);
        // Holding the right button while dragging stamps again at every new place.
        if (event->buttons() & Qt::RightButton)
            emit stampRequested(m_area);
        emit dragged(m_area);
    }
}

void StampView::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = m_resizingWidth = m_resizingHeight = false;
    emit released();
}

} // namespace lumisona::draw
